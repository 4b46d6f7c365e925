#include "ByteCountText.h"

QString ByteCountText(qint64 bytes, bool terabytes)
{
    struct Unit
    {
        qint64 size;
        const char* label;
    };
    static const Unit units[] = {
        {qint64(1) << 40, "TB"},
        {qint64(1) << 30, "GB"},
        {qint64(1) << 20, "MB"},
        {qint64(1) << 10, "KB"},
    };
    for (const Unit& unit : units) {
        if (unit.size == (qint64(1) << 40) && !terabytes)
            continue;
        if (bytes >= unit.size)
            return QStringLiteral("%1 %2").arg(double(bytes) / double(unit.size), 0, 'f', 3).arg(QLatin1String(unit.label));
    }
    return QStringLiteral("%1 B").arg(bytes);
}
