// What the unit reports about the debug IP of a logical unit and about USB
// probes, as values for queued signals; and the check of a reported IP
// against the open project.
#pragma once

#include <QMetaType>
#include <QString>

// The unit read the identification of the debug IP in the FPGA and compared
// it with the project it holds for the logical unit.
struct DcIpInfo
{
    quint32 logicalUnitUuid = 0;
    bool matchingIpUuid = false;
    QString ipUuid;
    bool ecoCompatible = false;
    bool matchingEcoId = false;
    quint16 ecoId = 0;
    QString projectIpUuid;
    quint16 projectEcoId = 0;
};

// A USB probe was attached to or detached from the unit.
struct DcUsbProbeEventInfo
{
    bool attached = false;
    bool detached = false;
    QString name;
    quint32 vendorId = 0;
    quint32 productId = 0;
};

// Whether the IP in the FPGA serves the open project, and what to tell the
// user when it does not.
struct DcIpCheck
{
    bool valid = false;
    // Empty when there is nothing to say.
    QString message;
};

// ecoExpected: the project carries an ECO id (not 0), so the IP must take
// ECO changes and carry the same ECO id.
DcIpCheck CheckIpInfo(const DcIpInfo& info, bool ecoExpected);

// The log line of a USB probe event.
QString UsbProbeEventText(const DcUsbProbeEventInfo& event);

void RegisterDcIpInfoTypes();

Q_DECLARE_METATYPE(DcIpInfo)
Q_DECLARE_METATYPE(DcUsbProbeEventInfo)
