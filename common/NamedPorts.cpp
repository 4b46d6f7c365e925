#include "NamedPorts.h"

#include <QRegularExpression>

bool ZarTakeNamedPorts(const QString& text, const QStringList& known, QHash<QString, quint16>* ports)
{
    QHash<QString, quint16> taken;
    const QStringList pairs = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (pairs.isEmpty())
        return false;
    for (const QString& pair : pairs) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(equals);
        bool ok = false;
        const uint port = equals > 0 ? pair.mid(equals + 1).toUInt(&ok, 10) : 0;
        if (!ok || port == 0 || port > 65535 || taken.contains(name) || !known.contains(name))
            return false;
        taken.insert(name, quint16(port));
    }
    *ports = taken;
    return true;
}
