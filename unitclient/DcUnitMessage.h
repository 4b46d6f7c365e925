// One message that a unit sends to a client outside any request: over the
// message stream, or as an interrupt call to the client's callback server.
#pragma once

#include "DcIpInfo.h"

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

    // IpLinkState
    quint32 logicalUnitUuid = 0;
    bool linkUp = false;

    DcIpInfo ipInfo;
    DcUsbProbeEventInfo usbProbe;

    static void RegisterMetaType();
};

Q_DECLARE_METATYPE(DcUnitMessage)
