#include "FpgaFamilyRules.h"

#include "common/GigaText.h"

namespace {

bool Contains(const QString& family, const char* text)
{
    return family.contains(QLatin1String(text));
}

}  // namespace

quint64 TransceiverLowRateLimit()
{
    static const quint64 limit = ParseGigaText(QStringLiteral("6.6"));
    return limit;
}

quint64 TransceiverHighRateLimit()
{
    static const quint64 limit = ParseGigaText(QStringLiteral("16.375"));
    return limit;
}

bool IsArtix7Family(const QString& family)
{
    return Contains(family, "Artix-7");
}

bool IsKintex7Family(const QString& family)
{
    return Contains(family, "Kintex-7");
}

bool IsVirtex7Family(const QString& family)
{
    return Contains(family, "Virtex-7");
}

bool IsZynq7000Family(const QString& family)
{
    return family == QLatin1String("Zynq-7000");
}

bool IsUltraScaleFamily(const QString& family)
{
    return Contains(family, "UltraScale") && !Contains(family, "UltraScale+");
}

bool IsUltraScalePlusFamily(const QString& family)
{
    return Contains(family, "UltraScale+");
}

bool IsVersalFamily(const QString& family)
{
    return Contains(family, "Versal");
}

bool Is7SeriesFamily(const QString& family)
{
    return !IsUltraScaleFamily(family) && !IsUltraScalePlusFamily(family) && !IsVersalFamily(family);
}

bool IsLowVoltageFamily(const QString& family, qint32* value)
{
    if (family != QLatin1String("Artix-7 - Low Voltage") && family != QLatin1String("Kintex-7 - Low Voltage") &&
        family != QLatin1String("Kintex-7 - Defense-grade Low Voltage"))
        return false;
    if (value)
        *value = 900;
    return true;
}

QString FpgaSeriesName(const QString& family)
{
    if (Is7SeriesFamily(family))
        return QStringLiteral("7serie");
    if (IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family))
        return QStringLiteral("ultrascale");
    return QStringLiteral("versal");
}

QString VersalSeriesCode(const QString& family)
{
    static const char* const series[][2] = {
        {"Versal AI Core", "VERSAL_AI_CORE"}, {"Versal AI Edge", "VERSAL_AI_EDGE"},
        {"Versal HBM", "VERSAL_HBM"},         {"Versal Premium", "VERSAL_PREMIUM"},
        {"Versal Prime", "VERSAL_PRIME"},
    };
    QString code;
    for (const auto& row : series) {
        if (Contains(family, row[0])) {
            code = QLatin1String(row[1]);
            if (Contains(family, "ES1"))
                code += QLatin1String("_ES1");
            else if (Contains(family, "ES2"))
                code += QLatin1String("_ES2");
            break;
        }
    }
    return QLatin1Char('"') + code + QLatin1Char('"');
}

QString IoStandardName(qint32 index)
{
    static const char* const names[] = {"LVCMOS12", "LVCMOS15", "LVCMOS18", "LVCMOS25", "LVCMOS33"};
    if (index < 0 || index >= qint32(sizeof(names) / sizeof(names[0])))
        return QString();
    return QLatin1String(names[index]);
}

qint32 TransceiverUserDataWidth(quint64 lineRate)
{
    if (lineRate <= TransceiverLowRateLimit())
        return 32;
    if (lineRate > TransceiverHighRateLimit())
        return 128;
    return 64;
}

qint32 TransceiverInternalDataWidth(const QString& mgtType, quint64 lineRate)
{
    if (mgtType == QLatin1String("GTP"))
        return 16;
    if (mgtType == QLatin1String("GTX") || mgtType == QLatin1String("GTH"))
        return 32;
    return lineRate <= TransceiverLowRateLimit() ? 32 : 64;
}
