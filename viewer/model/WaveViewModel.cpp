#include "WaveViewModel.h"

#include "CfgObject.h"

#include <algorithm>

quint8 WaveFoldingLevel(quint64 first, quint64 last, qint32 width, int storedLevels)
{
    const quint64 pixels = width > 0 ? quint64(width) : 1;
    const quint64 difference = last >= first ? last - first : first - last;
    // The count of the whole 64-bit axis does not fit: one less is as good.
    const quint64 count = difference == ~quint64(0) ? difference : difference + 1;
    quint64 samplesPerPixel = count / pixels;
    quint8 level = 0;
    while (samplesPerPixel > 16 && level < storedLevels && level < 255) {
        samplesPerPixel >>= 4;
        ++level;
    }
    return level;
}

WaveHScrollModel WaveHScrollModel::For(quint64 first, quint64 last, quint64 nrOfSamples)
{
    WaveHScrollModel model;
    if (last < first)
        std::swap(first, last);
    const quint64 count = last - first + 1;
    // Fractions of the visible count, at least one sample each.
    model.singleStep = std::max<quint64>(quint64(double(count) * 0.1), 1);
    model.pageStep = std::max<quint64>(quint64(double(count) * 0.9), 1);
    if (nrOfSamples == 0 || (first == 0 && last == nrOfSamples - 1) || last >= nrOfSamples) {
        return WaveHScrollModel{};
    }
    model.halfSpan = count / 2;
    model.scrollMax = (nrOfSamples - 1) - model.halfSpan;
    // The sum of two 64-bit ends may not fit: halve first.
    model.centerSample = first / 2 + last / 2 + (first % 2 + last % 2) / 2;
    return model;
}

WaveSampleRange WaveHScrollModel::RangeAt(quint64 centre, quint64 nrOfSamples) const
{
    WaveSampleRange range;
    if (scrollMax != 0) {
        centre = std::min(std::max(centre, halfSpan), scrollMax);
        range.first = centre - halfSpan;
        range.last = centre + halfSpan;
    } else {
        range.first = 0;
        range.last = nrOfSamples > 0 ? nrOfSamples - 1 : 0;
    }
    range.last = std::max(range.last, range.first);
    return range;
}

bool WaveHScrollModel::Scroll(bool left, int steps, WaveSampleRange* range)
{
    if (scrollMax == 0)
        return false;
    quint64 centre = centerSample;
    for (int i = 0; i < steps; ++i) {
        if (left)
            centre = centre > halfSpan + singleStep ? centre - singleStep : halfSpan;
        else
            centre = scrollMax - centre > singleStep ? centre + singleStep : scrollMax;
        centre = std::min(std::max(centre, halfSpan), scrollMax);
    }
    centerSample = centre;
    range->first = centre - halfSpan;
    range->last = centre + halfSpan;
    return true;
}

bool WaveHScrollModel::Pan(qint64 samples, WaveSampleRange* range)
{
    if (samples == 0 || centerSample == 0 || halfSpan == 0 || scrollMax == 0)
        return false;
    quint64 centre = centerSample;
    if (samples > 0) {
        const quint64 back = quint64(samples);
        centre = centre > halfSpan + back ? centre - back : halfSpan;
    } else {
        const quint64 ahead = quint64(-(samples + 1)) + 1;
        centre = scrollMax - std::min(centre, scrollMax) > ahead ? centre + ahead : scrollMax;
    }
    centre = std::min(std::max(centre, halfSpan), scrollMax);
    centerSample = centre;
    range->first = centre - halfSpan;
    range->last = centre + halfSpan;
    return true;
}

WaveVScrollModel WaveVScrollModel::For(qint64 rowsHeight, qint32 windowHeight)
{
    WaveVScrollModel model;
    const qint64 total = rowsHeight + 5;
    if (windowHeight >= total)
        return model;
    model.maximum = qint32(std::min<qint64>(total - windowHeight, 0x7FFFFFFF));
    model.pageStep = qint32(double(windowHeight) * 0.9);
    model.singleStep = qint32(double(windowHeight) * 0.1);
    return model;
}

qint32 WaveVScrollModel::Clamp(qint64 offset) const
{
    return qint32(std::min<qint64>(std::max<qint64>(offset, 0), maximum));
}

qint32 WaveOffsetShowingRow(qint32 offset, qint32 windowHeight, qint32 top, qint32 height,
                            const WaveVScrollModel& model, bool toTop)
{
    const qint64 bottom = qint64(top) + height;
    qint64 wanted = offset;
    if (top < offset || height > windowHeight)
        wanted = top;
    else if (bottom > qint64(offset) + windowHeight)
        wanted = toTop ? qint64(top) : bottom - windowHeight;
    return model.Clamp(wanted);
}

int WaveFirstVisibleIndex(const QVector<CfgObject*>& rows, qint32 offset)
{
    const int n = rows.size();
    if (n == 0)
        return -1;
    int lo = 0;
    int hi = n;
    int mid = n / 2;
    for (;;) {
        if (mid == lo || mid == hi)
            break;
        const qint32 y = rows.at(mid)->VerticalOffset();
        if (y == offset)
            break;
        if (y > offset) {
            hi = mid;
            mid = (mid + lo) / 2;
        } else {
            lo = mid;
            mid = (mid + hi) / 2;
        }
    }
    return std::min(mid, n - 1);
}

QVector<CfgObject*> WaveVisibleRows(const QVector<CfgObject*>& rows, qint32 offset, qint32 height)
{
    QVector<CfgObject*> visible;
    const int first = WaveFirstVisibleIndex(rows, offset);
    if (first < 0)
        return visible;
    const qint64 bottom = qint64(offset) + height - 1;
    for (int i = first; i < rows.size() && rows.at(i)->VerticalOffset() <= bottom; ++i)
        visible.append(rows.at(i));
    return visible;
}
