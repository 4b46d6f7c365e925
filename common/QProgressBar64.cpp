#include "QProgressBar64.h"

#include <limits>

namespace {

constexpr qint64 BarLimit = 1000000000;

int ToBar(qint64 value)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), value, std::numeric_limits<int>::max()));
}

}  // namespace

QProgressBar64::QProgressBar64(QWidget* parent)
    : QProgressBar(parent),
      minimum64(QProgressBar::minimum()),
      maximum64(QProgressBar::maximum()),
      value64(QProgressBar::value())
{
}

QProgressBar64::~QProgressBar64() = default;

void QProgressBar64::setMinimum(qint64 minimum)
{
    minimum64 = minimum;
    Rescale();
}

void QProgressBar64::setMaximum(qint64 maximum)
{
    maximum64 = maximum;
    Rescale();
}

void QProgressBar64::setValue(qint64 value)
{
    value64 = value;
    Rescale();
}

void QProgressBar64::Rescale()
{
    divisor = 1;
    if (maximum64 > BarLimit) {
        divisor = 10;
        while (maximum64 / divisor > BarLimit)
            divisor *= 10;
    }
    QProgressBar::setRange(ToBar(minimum64 / divisor), ToBar(maximum64 / divisor));
    QProgressBar::setValue(ToBar(value64 / divisor));
}
