// The synthesis step (item 19): fills the archive's two remaining Tcl
// templates (the cross-trigger PLL script and generate_ip_x.tcl), has
// Vivado source the generation script, and judges the outcome from the
// reply and from the run logs (runme.log) that Vivado names on its output
// while the script runs.
//
// A cancel from the GUI thread does not interrupt the script: it stops the
// collection of run logs and skips their check, and the item ends
// "Cancelled" with 0.
#pragma once

#include "IpInsertBase.h"

#include <QStringList>

#include <atomic>

class CfgDB;
class IPGenShell;

class IPGenRunSynthesis : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenRunSynthesis(QObject* parent = nullptr);

public Q_SLOTS:
    virtual int Run(QString workFolder) = 0;
    // From the GUI thread: no new operation starts once set.
    virtual void Cancel(bool flag) = 0;
};

class IPGenRunSynthesisXil : public IPGenRunSynthesis
{
    Q_OBJECT
public:
    explicit IPGenRunSynthesisXil(IPGenShell* shell, QObject* parent = nullptr);

    void SetConfiguration(CfgDB* configuration);
    // The debug switches file (DiagnosticMode, KeepMarkDebug); the program
    // folder's DbgCfg.ini unless set.
    void SetDebugSwitchesFile(const QString& path) { debugSwitchesFile = path; }
    int Run(QString workFolder) override;
    void Cancel(bool flag) override;

    // The run logs collected during the last run, in order.
    const QStringList& RunLogs() const { return runLogs; }

    // "<CLK_IN_FREQ>": the reference clock in MHz, 5 decimals on Versal,
    // else 6.
    static QString PllInputText(double refClockHz, bool versal);
    // "<gt_refclk_period>": the period in ns, 3 significant digits.
    static QString RefClockPeriodText(double refClockHz);

public Q_SLOTS:
    void VivadoStdOut(QString text);

private:
    int FillPllScript();
    int FillGenerationScript();
    // Reads the template whole, deletes it, replaces and writes the result
    // without "_x"; the codes are logged.
    int FillTemplate(const QString& path, const QList<QPair<QByteArray, QString>>& values, int openCode,
                     int writeCode);
    // After a failed sourcing: every runme.log under the work folder, its
    // ERROR entries logged one by one.
    void ScanRunLogs();
    // After a successful one: the collected logs; 0 or the first failure.
    int CheckRunLogs();
    void Connect();

    IPGenShell* shell;               // not owned
    CfgDB* configuration = nullptr;  // not owned
    QString debugSwitchesFile;
    bool outputConnected = false;
    QStringList runLogs;
    std::atomic<bool> cancelled{false};
};
