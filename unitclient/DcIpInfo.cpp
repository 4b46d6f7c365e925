#include "DcIpInfo.h"

DcIpCheck CheckIpInfo(const DcIpInfo& info, bool ecoExpected)
{
    DcIpCheck check;
    // The project expects an ECO change but the IP cannot take one.
    const bool notCompatible = ecoExpected && !info.ecoCompatible;
    const bool idsDiffer = ecoExpected && !notCompatible && !info.matchingEcoId;

    check.valid = info.matchingIpUuid;
    if (ecoExpected)
        check.valid = !notCompatible && info.matchingIpUuid && info.matchingEcoId;

    if (info.matchingIpUuid && notCompatible)
        check.message =
            QStringLiteral("The project file expects an ECO modification, but the IP is not ECO compatible.\n"
                           "Please re-run the Zarnith IP generation with the latest Kernwell to enable the ECO "
                           "flow.");
    else if (info.matchingIpUuid && idsDiffer)
        check.message = QStringLiteral("The detected ECO Id doesn't match the ECO Id defined in the project file.\n\n"
                                       "Detected IP ECO Id :\n   %1\nProject file ECO Id :\n   %2\n")
                            .arg(info.ecoId)
                            .arg(info.projectEcoId);
    else if (!info.matchingIpUuid)
        check.message = QStringLiteral("The detected IP doesn't match the IP defined in the project file.\n\n"
                                       "Detected IP UUID :\n   %1\nProject file IP UUID :\n   %2\n")
                            .arg(info.ipUuid, info.projectIpUuid);
    return check;
}

QString UsbProbeEventText(const DcUsbProbeEventInfo& event)
{
    QString text;
    if (event.attached)
        text += QStringLiteral("Attached USB device");
    if (event.detached)
        text += QStringLiteral("Detached USB device");
    text += QStringLiteral(" (name : %1").arg(event.name);
    text += QStringLiteral(", vendorId : 0x%1").arg(event.vendorId, 8, 16, QLatin1Char('0'));
    text += QStringLiteral(", productId : 0x%1)").arg(event.productId, 8, 16, QLatin1Char('0'));
    return text;
}

void RegisterDcIpInfoTypes()
{
    static const bool done = [] {
        qRegisterMetaType<DcIpInfo>("DcIpInfo");
        qRegisterMetaType<DcUsbProbeEventInfo>("DcUsbProbeEventInfo");
        return true;
    }();
    Q_UNUSED(done);
}
