// The common base of the insertion steps: the project sections an insertion
// needs, the configuration checks that must pass before the debug IP is
// generated and inserted, and the list that says which bit of which user
// net drives which probe pin of the inserted core. The netlist insertion
// steps derive from it and add the Vivado work; the RTL wrapper generation
// reuses its individual checks.
//
// Checks run on the insertion run's thread and report through EmitLog (an
// error with a box), except the instance name and output folder checks,
// which only show a box; boxes go through ZarMsgBox, which serves any
// thread. The configuration is read without a lock: the run's page keeps it
// unchanged while a run is active.
#pragma once

#include "ipgen/IpInsertBase.h"

#include <QList>
#include <QString>
#include <QStringList>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBDownstream;
class CfgDBImplementation;
class CfgDBLinkSettings;
class CfgDBRunInsertion;
class CfgDBUpstream;
class VivadoIntf;

// One bit of a user net and the probe pin of the inserted core it drives;
// exactly one of the two pins is set.
// Moves a step's Vivado link from *held to intf: the Tcl console's lines
// (the commands and their replies) reach the step's log as its own.
void AttachVivadoLog(IpInsertBase* step, VivadoIntf** held, VivadoIntf* intf);

struct ProbeNetConnection
{
    QString net;
    QString dataPin;
    QString triggerPin;

    bool operator==(const ProbeNetConnection& other) const
    {
        return net == other.net && dataPin == other.dataPin && triggerPin == other.triggerPin;
    }
};

class IPInsert : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPInsert(QObject* parent = nullptr);
    ~IPInsert() override;

    // Keeps the project and its sections (borrowed).
    virtual void SetConfiguration(CfgDB* cfg);
    // The checks in order; 0 when all passed (or the step was cancelled),
    // else the code of the first that failed.
    virtual quint32 Check();
    virtual quint32 Insert(const QString& netlistPath) = 0;
    virtual void Cancel(bool cancel) = 0;

    quint32 CheckInstanceName();
    // RTL flow only: the output folder is set, and exists or is made (after
    // asking).
    quint32 CheckOutputFolder();
    quint32 CheckUpstreamLink();
    quint32 CheckDownstreamLink();
    // The reference clock within the range of the PLL that the debug IP's
    // transceiver model selects.
    quint32 CheckRefClock();
    quint32 CheckUserClocks();
    // Sampling clocks (netlist flow), the extended sampling frequency mode
    // and empty data groups; with probesOnly only the empty groups.
    quint32 CheckCaptureUnits(bool probesOnly);
    quint32 CheckCrossTrigger();

    // Every connected bit: a group's trigger signals take its trigger pins
    // from 0; its data-only signals fill the trigger pins left free up to
    // the unit's largest trigger width, then the data pins from 0.
    QList<ProbeNetConnection> ProbeConnections() const;
    // The bit names of one probe net, bit 0 first: "data[7..0]" of width 8
    // gives data[0] .. data[7], "sig[0..3]" of width 4 gives sig[3] ..
    // sig[0]; width 1 gives the name itself. A wider probe whose name holds
    // no "[a..b]" range counts its bits from 0 ("data" of width 2 gives
    // data[0], data[1]); a range shorter than the width gives only its own
    // bits. False in those two cases.
    static bool ExpandBus(const QString& name, int width, QStringList& bits);
    // "<core instance>/" and the format ("cu%1_dg%2_Trig[%3]") filled with
    // the unit, group and bit.
    QString ProbePinName(const QString& format, int unit, int group, int bit) const;
    // The catalogue text of the code and Vivado's reply, one message of the
    // reply a line (VivadoReplyLines).
    static QString VivadoErrorText(quint32 code, const QString& reply);
    // The Vivado link joins the lines of a reply: each of Vivado's messages
    // ("ERROR:", "CRITICAL WARNING:", "WARNING:", "INFO:") after the first
    // starts a line of its own again, for people to read.
    static QString VivadoReplyLines(const QString& reply);

protected:
    CfgDB* configuration = nullptr;
    CfgDBLinkSettings* linkSettings = nullptr;
    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBUpstream* upstream = nullptr;
    CfgDBDownstream* downstream = nullptr;
    CfgDBRunInsertion* runInsertion = nullptr;
    CfgDBImplementation* implementation = nullptr;
    // Only ever goes from false to true.
    bool cancelled = false;

private:
    // Logs the collected lines, an empty line and the code's catalogue text
    // as one error with a box; returns the code.
    quint32 Fail(const QString& lines, quint32 code);
};
