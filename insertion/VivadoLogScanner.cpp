#include "VivadoLogScanner.h"

#include <QFile>

VivadoLogScanner::VivadoLogScanner()
    : ignoredIds{QStringLiteral("Common 17-354"), QStringLiteral("Common 17-356")}
{
}

int VivadoLogScanner::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return int(0x80030416u);
    log = file.readAll();
    return 0;
}

bool VivadoLogScanner::Scan(QString* errors, QString* ignored) const
{
    errors->clear();
    QStringList errorLines;
    QStringList ignoredLines;
    const QString marker = QStringLiteral("ERROR:");
    for (const QString& line : QString::fromUtf8(log).split(QLatin1Char('\n'))) {
        if (!line.toUpper().contains(marker))
            continue;
        bool harmless = false;
        for (const QString& id : ignoredIds)
            harmless |= line.contains(id, Qt::CaseInsensitive);
        if (harmless) {
            QString text = line;
            text.remove(marker);
            ignoredLines.append(text.simplified());
        } else {
            errorLines.append(line.simplified());
        }
    }
    *errors = errorLines.join(QLatin1Char('\n'));
    if (!ignoredLines.isEmpty()) {
        if (!ignored->isEmpty())
            ignored->append(QLatin1Char('\n'));
        ignored->append(ignoredLines.join(QLatin1Char('\n')));
    }
    return !errorLines.isEmpty();
}
