#include "IPGenVio.h"

#include "IPGenShell.h"

namespace {
constexpr int VioFailed = int(0x80030473u);
}

IPGenVio::IPGenVio(QObject* parent) : IpInsertBase(parent)
{
}

void IPGenVio::SetWorkFolder(const QString& workFolder)
{
    sourceFolder = QStringLiteral("%1/src").arg(workFolder);
}

IPGenVioXil::IPGenVioXil(IPGenShell* shellLink, QObject* parent) : IPGenVio(parent), shell(shellLink)
{
}

int IPGenVioXil::Run()
{
    QString reply;
    int result = shell->SendCmd(QStringLiteral("create_ip") + QStringLiteral(" -name vio") +
                                    QStringLiteral(" -vendor ") + VendorId() + QStringLiteral(" -library ip") +
                                    QStringLiteral(" -module_name vio_err_gen"),
                                &reply);
    if (result == 0 && !reply.contains(QLatin1String("vio_err_gen.xci")))
        return VioFailed;
    if (result == 0) {
        QString ignored;
        result = shell->SendCmd(QStringLiteral("set_property -dict") + QStringLiteral(" [list CONFIG.C_NUM_PROBE_IN {0}") +
                                    QStringLiteral(" CONFIG.C_NUM_PROBE_OUT {6}") +
                                    QStringLiteral(" CONFIG.C_PROBE_OUT2_WIDTH {10}") +
                                    QStringLiteral(" CONFIG.C_PROBE_OUT3_WIDTH {2}") +
                                    QStringLiteral(" CONFIG.C_PROBE_OUT4_WIDTH {16}") +
                                    QStringLiteral(" CONFIG.C_PROBE_OUT5_WIDTH {4}") +
                                    QStringLiteral(" CONFIG.C_EN_PROBE_IN_ACTIVITY {0}]") +
                                    QStringLiteral(" [get_ips vio_err_gen]"),
                                &ignored, nullptr, true);
    }
    if (result == 0) {
        result = shell->SendCmd(QStringLiteral("get_property CONFIG.C_NUM_PROBE_OUT [get_ips vio_err_gen]"), &reply);
        bool isNumber = false;
        const int outputs = reply.trimmed().toInt(&isNumber, 10);
        // Whatever went wrong, a VIO without its six outputs is this step's
        // failure.
        result = isNumber && outputs == 6 ? 0 : VioFailed;
    }
    return result;
}
