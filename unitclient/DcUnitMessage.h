// One message that a unit sends to a client outside any request: over the
// message stream, or as an interrupt call to the client's callback server.
#pragma once

#include <QMetaType>
#include <QString>

struct DcUnitMessage
{
    enum Kind { None = 0, Started, Log, IpLinkState, IpInfo, UsbProbeEvent };

    Kind kind = None;
    // The unit asks the client to close its connection (restart, shutdown).
    bool closeClient = false;

    // Log
    QString text;
    int messageType = 0;

    // IpLinkState and IpInfo
    quint32 logicalUnitUuid = 0;
    bool linkUp = false;
    bool matchingIpUuid = false;
    QString ipUuid;
    bool ecoCompatible = false;
    bool matchingEcoId = false;
    quint16 ecoId = 0;
    QString projectIpUuid;
    quint16 projectEcoId = 0;

    // UsbProbeEvent
    bool attached = false;
    bool detached = false;
    QString probeName;
    quint32 vendorId = 0;
    quint32 productId = 0;

    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(DcUnitMessage)
