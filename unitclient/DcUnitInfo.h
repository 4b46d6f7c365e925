// Plain records of what a unit reports about itself: its network cards and
// the USB probe attached to it.
#pragma once

#include <QHostAddress>
#include <QString>

struct DcNicInfo
{
    QString name;
    QHostAddress address;
    QHostAddress subnetMask;
    QHostAddress gateway;
    bool fixedAddress = false;
};

struct DcUsbProbeInfo
{
    QString serialNumber;
    quint32 fpgaRevision = 0;
    quint32 fpgaBuild = 0;
    bool isPageFactory = false;  // the probe runs its factory firmware page
    bool isPageGolden = false;   // the probe runs its golden firmware page

    // Back to a new record: empty serial number, 0, 0, false, false.
    void Clear() { *this = DcUsbProbeInfo(); }
};
