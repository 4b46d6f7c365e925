#include "Scrollbar64.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest int range the bar is given.
constexpr quint64 IntRange = 0x3FFFFFFF;

}  // namespace

Scrollbar64::Scrollbar64(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

qint64 Scrollbar64::Scaled(quint64 value) const
{
    const double scaled = std::floor(double(value) * scale);
    return qint64(std::min(scaled, double(IntRange)));
}

void Scrollbar64::SetRange64(quint64 min, quint64 max)
{
    min64 = min;
    max64 = max;
    scale = max > IntRange ? double(IntRange) / double(max) : 1.0;
    scaledMin = Scaled(min);
    scaledMax = Scaled(max);
    setRange(int(scaledMin), int(scaledMax));
}

void Scrollbar64::SetPageStep64(quint64 step)
{
    scaledPageStep = Scaled(step);
    setPageStep(int(scaledPageStep));
}

void Scrollbar64::SetSingleStep64(quint64 step)
{
    scaledSingleStep = Scaled(step);
    setSingleStep(int(scaledSingleStep));
}

void Scrollbar64::SetValue64(quint64 value)
{
    value64 = value;
    scaledValue = Scaled(value);
    setValue(int(scaledValue));
}

quint64 Scrollbar64::Value64() const
{
    const int v = value();
    if (v == minimum())
        return min64;
    if (v == maximum())
        return max64;
    return quint64(double(v) / scale);
}
