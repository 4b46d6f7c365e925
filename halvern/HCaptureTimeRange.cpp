#include "HCaptureTimeRange.h"

#include "HCaptureCfg.h"
#include "HSession.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

const double twoTo64 = 18446744073709551616.0;

// n samples at f Hz in nanoseconds: (n * 10^12) / f picoseconds, exact and
// truncated, then / 1000. A quotient beyond 64 bits saturates.
double SamplesToNs(quint64 samples, quint64 frequency)
{
    const unsigned __int128 picoseconds = (unsigned __int128)samples * 1000000000000ULL / frequency;
    const quint64 clipped = picoseconds > std::numeric_limits<quint64>::max() ? std::numeric_limits<quint64>::max()
                                                                              : quint64(picoseconds);
    return double(clipped) / 1000.0;
}

}  // namespace

bool SplitTimeUnit(QString& text, QString& unit)
{
    bool moved = false;
    if (text.endsWith(QLatin1Char('s'))) {
        unit.prepend(QLatin1Char('s'));
        text.chop(1);
        moved = true;
    }
    if (text.endsWith(QLatin1Char('n')) || text.endsWith(QLatin1Char('u')) || text.endsWith(QLatin1Char('m'))) {
        unit.prepend(text.right(1));
        text.chop(1);
        moved = true;
    }
    return moved;
}

HCaptureTimeRange::HCaptureTimeRange(const HSessions* sessions)
    : sessions(sessions), lengthMax(twoTo64), units({"ns", "us", "ms", "s"}), triggerMax(twoTo64)
{
}

ZarRes HCaptureTimeRange::Update()
{
    if (sessions) {
        for (const HSession* session : sessions->Items()) {
            for (const HCaptureUnit* captureUnit : session->CaptureUnits())
                AddCaptureUnit(captureUnit->SamplingFrequency(), captureUnit->CaptureRange());
        }
    }
    triggerMin = std::max(triggerMin, 1.05 * lengthMin);
    triggerMax = std::min(triggerMax, 0.95 * lengthMax);
    UpdateTexts();
    return ZarRes();
}

void HCaptureTimeRange::AddCaptureUnit(quint64 samplingFrequency, const CaptureRangeInfo& range)
{
    if (samplingFrequency == 0)
        return;
    lengthMin = std::max(lengthMin, SamplesToNs(range.samplesPerCaptureRange.first, samplingFrequency));
    lengthMax = std::min(lengthMax, SamplesToNs(range.samplesPerCaptureRange.second, samplingFrequency));
    lengthDefault = lengthMin;
    triggerMin = std::max(triggerMin, SamplesToNs(range.triggerPositionRange.first, samplingFrequency));
    triggerMax = std::min(triggerMax, SamplesToNs(range.triggerPositionRange.second, samplingFrequency));
}

void HCaptureTimeRange::UpdateTexts()
{
    double minimum = lengthMin;
    double preset = lengthDefault;
    double maximum = lengthMax;
    int position = 0;
    while (maximum > 1000000.0 && position + 1 < units.size()) {
        minimum /= 1000.0;
        preset /= 1000.0;
        maximum /= 1000.0;
        ++position;
    }
    unit = units.at(position);
    minText = FormatValue(minimum, false) + unit;
    defaultText = FormatValue(preset, false) + unit;
    maxText = FormatValue(maximum, false) + unit;
}

QString HCaptureTimeRange::FormatValue(double value, bool round)
{
    const int decimals = value >= 1000 ? 0 : value >= 100 ? 1 : value >= 10 ? 2 : 3;
    if (round) {
        const double scale = std::pow(10.0, decimals);
        const double scaled = value * scale;
        if (scaled - std::floor(scaled) >= 0.5)
            value = (std::floor(scaled) + 1) / scale;
    }
    QString text = QString::number(value, 'g', 6);
    // Cutting an exponent form would change its magnitude.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && !text.contains(QLatin1Char('e')) && text.size() - dot - 1 >= decimals) {
        text.truncate(dot + 1 + decimals);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString HCaptureTimeRange::StripUnit(const QString& text)
{
    QString number = text;
    QString unitText;
    SplitTimeUnit(number, unitText);
    return number;
}

QString HCaptureTimeRange::MinText(bool withUnit) const
{
    return withUnit ? minText : StripUnit(minText);
}

QString HCaptureTimeRange::MaxText(bool withUnit) const
{
    return withUnit ? maxText : StripUnit(maxText);
}

QString HCaptureTimeRange::DefaultText(bool withUnit) const
{
    return withUnit ? defaultText : StripUnit(defaultText);
}

double HCaptureTimeRange::ParseWithUnit(const QString& text, bool* hadUnit) const
{
    QString number = text;
    QString unitText;
    const bool found = SplitTimeUnit(number, unitText);
    if (hadUnit)
        *hadUnit = found;
    const int position = found ? Position(unitText) : 0;
    if (position < 0)
        return std::numeric_limits<double>::infinity();
    return QLocale::c().toDouble(number.trimmed()) * std::pow(1000.0, position);
}

bool HCaptureTimeRange::InRange(const QString& text) const
{
    bool hadUnit = false;
    const double value = ParseWithUnit(text, &hadUnit);
    return hadUnit && value >= lengthMin && value <= lengthMax;
}

void HCaptureTimeRange::ToRangeUnit(const QString& unitText, double& value) const
{
    value *= std::pow(1000.0, Position(unitText) - Position(unit));
}

void HCaptureTimeRange::FromRangeUnit(const QString& unitText, double& value) const
{
    value *= std::pow(1000.0, Position(unit) - Position(unitText));
}

void HCaptureTimeRange::ConvertToUnit(QString& text) const
{
    QString number = text;
    QString unitText;
    if (!SplitTimeUnit(number, unitText) || Position(unitText) == Position(unit))
        return;
    const double value =
        QLocale::c().toDouble(number.trimmed()) * std::pow(1000.0, Position(unitText) - Position(unit));
    text = QStringLiteral("%1%2").arg(QString::number(value, 'g', 6), unit);
}

quint64 HCaptureTimeRange::ParseTime(const QString& text) const
{
    const double value = QLocale::c().toDouble(text.left(text.size() - unit.size()).trimmed()) * 1000.0;
    if (!(value > 0))
        return 0;
    return value >= twoTo64 ? std::numeric_limits<quint64>::max() : quint64(value);
}
