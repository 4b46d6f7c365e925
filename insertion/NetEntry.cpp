#include "NetEntry.h"

#include "common/BusBits.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>

namespace {

// The net connection dialog's task sets the separator while the GUI thread
// may build names: a QString shared between threads needs the lock.
QMutex& SeparatorMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& SeparatorValue()
{
    static QString separator;
    return separator;
}

// The text between the last "[" and the final "]", or false when the name
// holds no bit select there (no final "]", no "[", or nothing between them).
bool BitSelectOf(const QString& name, QString* select, int* open)
{
    if (!name.endsWith(QLatin1Char(']')))
        return false;
    const int close = name.size() - 1;
    const int start = name.lastIndexOf(QLatin1Char('['));
    if (start < 0 || start == close - 1)
        return false;
    *select = name.mid(start + 1, close - start - 1);
    *open = start;
    return true;
}

}  // namespace

QString NetEntry::FullName() const
{
    if (!parent)
        return QString();
    QString full = parent->FullName();
    if (!full.isEmpty())
        full += Separator();
    return full + name;
}

void NetEntry::SetSeparator(const QString& separator)
{
    QMutexLocker lock(&SeparatorMutex());
    SeparatorValue() = separator;
}

QString NetEntry::Separator()
{
    QMutexLocker lock(&SeparatorMutex());
    return SeparatorValue();
}

Cell::~Cell()
{
    for (QList<Net*>& list : nets)
        qDeleteAll(list);
}

int Cell::FilterKey() const
{
    return (searchSubmodules ? 4 : 0) | (flipFlopsOnly ? 2 : 0) | (markDebugOnly ? 1 : 0);
}

void Cell::AddNet(Net* net)
{
    nets[FilterKey()].append(net);
}

QList<Net*>* Cell::Nets()
{
    const auto it = nets.find(FilterKey());
    return it == nets.end() ? nullptr : &it.value();
}

bool Cell::HasNets() const
{
    return nets.contains(FilterKey());
}

void Cell::SetFilter(bool markDebug, bool flipFlops, bool submodules, bool discard)
{
    if (discard)
        qDeleteAll(nets.take(FilterKey()));
    markDebugOnly = markDebug;
    flipFlopsOnly = flipFlops;
    searchSubmodules = submodules;
}

int BusWidthFromName(const QString& name)
{
    QString select;
    int open = 0;
    if (!BitSelectOf(name, &select, &open))
        return 1;
    const QStringList parts = select.split(QStringLiteral(".."));
    if (parts.size() == 1)
        return 1;
    if (parts.size() == 2) {
        // In 64 bits: the bounds may lie as far apart as ints go.
        const qint64 width = qint64(parts.at(0).toInt()) - parts.at(1).toInt() + 1;
        return int(std::clamp<qint64>(width, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return 0;
}

bool ExpandBusName(const QString& name, QStringList& indices, QString& baseName)
{
    indices.clear();
    QString select;
    int open = 0;
    if (!BitSelectOf(name, &select, &open))
        return false;
    const QStringList parts = select.split(QStringLiteral(".."));
    if (parts.size() == 1) {
        indices << parts.at(0);
    } else if (parts.size() == 2) {
        const int high = parts.at(0).toInt();
        const int low = parts.at(1).toInt();
        if (low <= high)
            for (int index : BusBitIndices(low, high))
                indices << QString::number(index);
    }
    baseName = name.left(open);
    return indices.size() > 1;
}

void RegisterNetEntryMetaTypes()
{
    qRegisterMetaType<Net*>("Net*");
    qRegisterMetaType<Cell*>("Cell*");
}
