#include "HFusionRun.h"

QString ByteSizeText(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    constexpr qint64 mega = kilo * 1024;
    constexpr qint64 giga = mega * 1024;
    constexpr qint64 tera = giga * 1024;
    auto scaled = [bytes](qint64 unit, const char* name) {
        return QStringLiteral("%1 %2").arg(double(bytes) / double(unit), 0, 'f', 3).arg(QLatin1String(name));
    };
    if (bytes >= tera)
        return scaled(tera, "TBytes");
    if (bytes >= giga)
        return scaled(giga, "GBytes");
    if (bytes >= mega)
        return scaled(mega, "MBytes");
    if (bytes < kilo)
        return QStringLiteral("%1 Bytes").arg(bytes);
    return scaled(kilo, "KBytes");
}
