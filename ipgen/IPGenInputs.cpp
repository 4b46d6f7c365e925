#include "IPGenInputs.h"

#include "config/CfgDBCoreInsertion.h"
#include "config/FpgaFamily.h"

#include <QRegularExpression>

namespace {
constexpr int NoInstanceName = int(0x8003041cu);
constexpr int ConfigurationCheckFailed = int(0x80030504u);
constexpr int PartNotFound = int(0x80010005u);
constexpr int MgtTypeUnknown = int(0x80010601u);
}  // namespace

bool IsIpInstanceName(const QString& name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QStringList KnownMgtTypes()
{
    return {QStringLiteral("GTP"), QStringLiteral("GTX"), QStringLiteral("GTH"),
            QStringLiteral("GTY"), QStringLiteral("GTYP"), QStringLiteral("GTM")};
}

int CheckGenerationInputs(const CfgDBCoreInsertion& coreInsertion, const FpgaFamilyList& database, QString* message)
{
    QString text;
    int code = 0;
    const QString name = coreInsertion.RunInsertion()->IpInstanceName();
    const CfgDBFpga& fpga = coreInsertion.LinkSettings()->Fpga();
    const QString mgtType = coreInsertion.LinkSettings()->Upstream().MGTType();
    const FpgaFamily* family = database.FindFamily(fpga.Family());
    if (name.isEmpty()) {
        code = NoInstanceName;
    } else if (!IsIpInstanceName(name)) {
        code = ConfigurationCheckFailed;
        text = QStringLiteral("The IP instance name \"%1\" is not valid: it must begin with a letter and hold only "
                              "letters, digits and underscores.")
                   .arg(name);
    } else if (fpga.Part().isEmpty() || !family || !family->FindPart(fpga.Part())) {
        code = PartNotFound;
        text = QStringLiteral("The part \"%1\" of the family \"%2\" is not in the device database.")
                   .arg(fpga.Part(), fpga.Family());
    } else if (!KnownMgtTypes().contains(mgtType)) {
        code = MgtTypeUnknown;
        text = QStringLiteral("The transceiver type \"%1\" is not one of %2.")
                   .arg(mgtType, KnownMgtTypes().join(QStringLiteral(", ")));
    }
    if (message)
        *message = text;
    return code;
}
