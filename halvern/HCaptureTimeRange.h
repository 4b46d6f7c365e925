// The capture length every capture unit of a capture can honour, as a time
// range in nanoseconds with texts in a readable unit ("ns", "us", "ms",
// "s"), and the range of trigger positions inside it. Each Update narrows
// the ranges further from their current values.
#pragma once

#include "common/ZarRes.h"

#include <QString>
#include <QStringList>

struct CaptureRangeInfo;
class HSessions;

// Moves a trailing "s" and then one of "n", "u", "m" from the text into the
// unit; true when a letter was moved.
bool SplitTimeUnit(QString& text, QString& unit);

class HCaptureTimeRange
{
public:
    explicit HCaptureTimeRange(const HSessions* sessions);

    ZarRes Update();

    double LengthMin() const { return lengthMin; }
    double LengthDefault() const { return lengthDefault; }
    double LengthMax() const { return lengthMax; }
    double TriggerPositionMin() const { return triggerMin; }
    double TriggerPositionMax() const { return triggerMax; }

    QString MinText(bool withUnit = true) const;
    QString MaxText(bool withUnit = true) const;
    QString DefaultText(bool withUnit = true) const;

    // True when the text carries a unit and lies within the length range.
    bool InRange(const QString& text) const;
    // The value in nanoseconds; an unknown unit gives +infinity.
    double ParseWithUnit(const QString& text, bool* hadUnit = nullptr) const;
    void ConvertToUnit(QString& text) const;
    void ToRangeUnit(const QString& unit, double& value) const;
    void FromRangeUnit(const QString& unit, double& value) const;
    quint64 ParseTime(const QString& text) const;
    static QString FormatValue(double value, bool round);

    QString Unit() const { return unit; }
    void SetUnit(const QString& value) { unit = value; }

    // One capture unit's limits (frequency in Hz); a unit without a
    // frequency cannot be converted and is left out.
    void AddCaptureUnit(quint64 samplingFrequency, const CaptureRangeInfo& range);
    void UpdateTexts();

private:
    int Position(const QString& unitText) const { return units.indexOf(unitText); }
    static QString StripUnit(const QString& text);

    const HSessions* sessions;
    double lengthMin = 0;
    double lengthDefault = 0;
    double lengthMax;
    QString minText;
    QString defaultText;
    QString maxText;
    QStringList units;
    QString unit;
    double triggerMin = 0;
    double triggerMax;
};
