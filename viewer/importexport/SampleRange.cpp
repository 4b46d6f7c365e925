#include "SampleRange.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

QString ReadSampleRangeText(const QString& text, QList<SampleRangeEntry>* entries)
{
    static const QRegularExpression entry(QStringLiteral("^\\s*([0-9]+)\\s*(?:-\\s*([0-9]+)\\s*)?$"));
    if (text.trimmed().isEmpty())
        return QStringLiteral("the range text is empty");
    QList<SampleRangeEntry> read;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = entry.match(piece);
        bool ok = match.hasMatch();
        SampleRangeEntry one;
        if (ok)
            one.first = match.captured(1).toLongLong(&ok);
        one.single = match.capturedLength(2) <= 0;
        if (ok)
            one.last = one.single ? one.first : match.captured(2).toLongLong(&ok);
        if (!ok) {
            const QString shown = piece.size() > 32 ? piece.left(32) + QStringLiteral("...") : piece;
            return QStringLiteral("\"%1\" is no sample number n or range a-b").arg(shown);
        }
        read.append(one);
    }
    if (entries)
        *entries = read;
    return QString();
}

void SampleRangeList::Parse(const QString& text)
{
    clear();
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts) {
        SampleRange range;
        if (!part.contains(QLatin1Char('-'))) {
            range.first = part.trimmed().toLongLong();
            range.last = -1;
        } else {
            const QStringList numbers = part.split(QLatin1Char('-'));
            const qint64 a = numbers.value(0).trimmed().toLongLong();
            const qint64 b = numbers.value(1).trimmed().toLongLong();
            range.first = qMin(a, b);
            range.last = qMax(a, b);
        }
        append(range);
    }
    if (scale != -1)
        ScaleToSamples();
    Sort();
    Merge();
}

void SampleRangeList::ScaleToSamples()
{
    for (int i = 0; i < size();) {
        SampleRange& range = (*this)[i];
        if (range.IsSingle())
            range.last = range.first;
        range.last = range.last * scale - 1;
        range.first = (range.first - 1) * scale;
        // Captures count from 1: capture 0 (or an empty number) lies before
        // the first sample and is left out; what reaches into it is clipped.
        if (range.last < 0) {
            removeAt(i);
            continue;
        }
        range.first = qMax<qint64>(range.first, 0);
        ++i;
    }
}

void SampleRangeList::Sort()
{
    std::stable_sort(begin(), end(), [](const SampleRange& a, const SampleRange& b) { return a.first < b.first; });
}

void SampleRangeList::Merge()
{
    for (int i = 0; i < size(); ++i) {
        for (int j = i + 1; j < size();) {
            const SampleRange a = at(i);
            SampleRange& b = (*this)[j];
            bool remove = false;
            if (a.IsSingle()) {
                if (b.first > a.first) {
                } else if (!b.IsSingle()) {
                    // Starts at i's sample: one sample later.
                    b.first = a.first + 1;
                    remove = b.first > b.last;
                } else {
                    remove = true;
                }
            } else if (!b.IsSingle()) {
                if (b.first > a.last) {
                } else if (b.last > a.last) {
                    b.first = a.last + 1;
                } else {
                    remove = true;
                }
            } else if (b.first >= a.first && b.first <= a.last) {
                remove = true;
            }
            if (remove)
                removeAt(j);
            else
                ++j;
        }
    }
}

QString SampleRangeList::ToText() const
{
    QStringList parts;
    for (const SampleRange& range : *this)
        parts << (range.IsSingle() ? QStringLiteral("%1").arg(range.first)
                                   : QStringLiteral("%1-%2").arg(range.first).arg(range.last));
    return parts.join(QLatin1Char(','));
}

int CheckSampleRanges(const QList<SampleRange>& ranges, quint64 nrOfSamples, quint64* total)
{
    const qint64 last = qint64(nrOfSamples) - 1;
    int result = 0;
    quint64 sum = 0;
    for (const SampleRange& range : ranges) {
        if (range.first < 0)
            result = -3;
        else if (range.first > last)
            result = -1;
        else if (!range.IsSingle() && range.last > last)
            result = -2;
        sum += quint64(range.End() - range.first + 1);
    }
    if (total)
        *total = sum;
    return result;
}
