// Whether the reference clock pin chosen for the debug core's transceivers
// already carries a port of the user design open in the user's Vivado, which
// timing clock sits on it and with what period, and the Tcl text that finds
// the user's clock buffer outputs so that the core shares them instead of
// buffering the pins itself.
//
// Built for one question on the thread that asks (the insertion run's
// worker, or the GUI thread for the link configuration page); all Vivado
// traffic goes through the Vivado interface's mutex.
#pragma once

#include "ipgen/IPGenUserDesign.h"

#include <QObject>
#include <QString>

class CfgDBLinkSettings;
class CfgDBRunInsertion;
class FpgaFamilyList;
class VivadoIntf;

class RefClockSharing : public QObject
{
    Q_OBJECT
public:
    // All borrowed. The pin queries need only the Vivado interface.
    RefClockSharing(const CfgDBLinkSettings* linkSettings, const CfgDBRunInsertion* runInsertion,
                    FpgaFamilyList* fpgaDb, VivadoIntf* intf, QObject* parent = nullptr);

    // The package pin (P leg) of the selected reference clock; empty when the
    // device database has no such family, part, bank or pin.
    QString RefClockPin() const;
    // The top-level port placed on the pin, or "-" (empty when Vivado could
    // not be asked). Always 0.
    int PortOfPin(const QString& pin, QString* port);
    // The first timing clock, in Vivado's order, whose net reaches a port on
    // the pin, or "-". Always 0.
    int ClockOfPin(const QString& pin, QString* clock);
    // The clock's PERIOD in ns, as Vivado writes it. Always 0.
    int ClockPeriod(const QString& clock, QString* period);
    // True when the pin already carries a port of the user design. False
    // without asking when Vivado is not linked, has no synthesized design
    // open, or the pin is unknown.
    bool IsShared();
    // Appends the Tcl that finds the user's buffer outputs: run inside the
    // probe connection script, it leaves their nets in buf_net and
    // odiv2_net, or returns a text starting "ERROR" at a dead end.
    void WriteSharedClockScript(QString& script) const;

    // The scripts that PortOfPin and ClockOfPin source.
    static QString PortOfPinScript(const QString& pin);
    static QString ClockOfPinScript(const QString& pin);

Q_SIGNALS:
    void Log(QString text, quint32 type, bool msgBox = false);

private:
    // Sources the script from a temporary file without time-out. A reply
    // that Vivado marks as an error or a warning carries its message before
    // the result ("WARNING: ... No package_pins matched 'AB19'.-"): it names
    // nothing, so it reads "-".
    QString SourceQuery(const QString& script);

    const CfgDBLinkSettings* linkSettings;
    const CfgDBRunInsertion* runInsertion;
    FpgaFamilyList* fpgaDb;
    VivadoIntf* intf;
};

// What the IP generation asks of the user's design, answered from the user's
// Vivado through RefClockSharing.
class VivadoUserDesign : public IPGenUserDesign
{
public:
    // Both borrowed; a null database means the process's FpgaDb.
    explicit VivadoUserDesign(VivadoIntf* intf, FpgaFamilyList* fpgaDb = nullptr);

    bool RefClockShared(const CfgDBLinkSettings& linkSettings, const QString& ipInstanceName) override;

private:
    VivadoIntf* intf;
    FpgaFamilyList* fpgaDb;
};
