// The netlist insertion step for the 7-series, UltraScale and UltraScale+
// families: checks inside the design open in Vivado that every probed net
// and capture clock exists and is driven (progress item 10), then inserts
// the synthesized core as a new cell u<n>_<name> (item 21) and connects its
// probes, capture clocks, transceiver, reference clock and I2C pins and ties
// its other inputs to ground (item 22). The Vivado work is done by Tcl
// scripts written into "<work folder>/scripts" and sourced in Vivado.
//
// Names from the project go into the scripts as they are, inside braces:
// before any script is written, the step refuses an instance name that is
// not letters, digits and underscores and a net or clock name holding a
// brace, backslash, double quote, blank or line break (bus bits such as
// data[3] pass).
#pragma once

#include "IPInsert.h"

#include <memory>

class QFile;
class QTextStream;
class VivadoIntf;

class IPInsertXil : public IPInsert
{
    Q_OBJECT
public:
    explicit IPInsertXil(QObject* parent = nullptr);
    ~IPInsertXil() override;

    // The linked Vivado (borrowed); its log lines go out through Log.
    void SetVivado(VivadoIntf* intf);

    // Progress item 10: the common checks and, in the netlist flow,
    // CheckProbe.tcl and the chosen implementation run. 0 also when
    // cancelled.
    quint32 Check() override;
    // Items 21 and 22: InsertIp.tcl with the netlist (the work folder's
    // "<wrapper>.edf" for an empty path), then ConnectProbe.tcl. The cell's
    // index becomes the run insertion's instance number.
    quint32 Insert(const QString& netlistPath) override;
    void Cancel(bool cancel) override { cancelled = cancel; }

    // The names that go into the scripts; the offending ones, described.
    QStringList UnsafeNames() const;
    // Enabled implementation: the chosen run exists in Vivado; 0,
    // 0x8003050c (none chosen), 0x8003050d (not found) or the link's code.
    quint32 CheckImplementationRun();

    // The script texts, as written (public for the tests).
    QString ProbeCheckText() const;
    QString ClockCheckText() const;
    // Empty when the device database has no transmit pin 0 for the part's
    // upstream bank.
    QString InsertIpText(const QString& netlistPath) const;
    QString ProbeConnectionsText() const;
    QString ClockConnectionsText() const;
    // The transceiver section; sharedClockScript is the sharing analysis's
    // script for a shared reference clock, empty when not shared.
    QString TransceiverConnectionsText(bool refClockShared, const QString& sharedClockScript) const;
    QString I2cConnectionsText() const;
    QString TieOffText() const;

    // The first transmit pin (channel 0, P) of the upstream bank; empty
    // when the part or bank is not in the device database.
    QString FirstTxPin() const;
    // Vivado's "a - b - c" report of the check script back on lines.
    static QString ReportLines(const QString& reply);

protected:
    quint32 OpenScript(const QString& name);
    void CloseScript();
    // Flushes and sources the script; on failure Vivado's last reply in
    // *error. The reply, when wanted, in *reply.
    quint32 RunScript(QString* error, QString* reply = nullptr);

    VivadoIntf* vivado = nullptr;
    QString scriptPath;
    QString hierarchySeparator;

private:
    quint32 ConnectProbes();

    std::unique_ptr<QFile> scriptFile;
    std::unique_ptr<QTextStream> scriptStream;
};
