#include "NerithTabNames.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>

NerithTabName SplitTabName(const QString& text)
{
    NerithTabName name;
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        name.base = text.simplified();
        return name;
    }
    name.base = text.left(colon).simplified();
    bool ok = false;
    const int number = text.mid(colon + 1).toInt(&ok);
    name.number = ok ? number : -1;
    return name;
}

QString TabBaseName(const QString& fileName)
{
    if (fileName.isEmpty())
        return QStringLiteral("Empty");
    return QFileInfo(fileName).baseName();
}

QString UniqueTabName(const QString& base, const QStringList& tabTexts)
{
    bool taken = false;
    int highest = -1;
    for (const QString& text : tabTexts) {
        const NerithTabName name = SplitTabName(text);
        if (name.base != base)
            continue;
        taken = true;
        highest = std::max(highest, name.number);
    }
    if (!taken)
        return base;
    // Counted in 64 bits: a tab "foo :2147483647" must not wrap the next.
    const qint64 next = highest == -1 ? 2 : qint64(highest) + 1;
    return QStringLiteral("%1 :%2").arg(base).arg(next);
}

int NextTabId(const QStringList& objectNames)
{
    if (objectNames.isEmpty())
        return 1;
    int highest = 0;
    QSet<int> ids;
    for (const QString& objectName : objectNames) {
        const int id = objectName.toInt();  // 0 when not a number
        ids.insert(id);
        highest = std::max(highest, id);
    }
    if (highest < INT_MAX)
        return highest + 1;
    int id = 1;
    while (ids.contains(id))
        ++id;
    return id;
}
