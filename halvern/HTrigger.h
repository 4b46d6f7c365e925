// The trigger condition of one signal and the function that combines the
// conditions, with their elements in the project file.
#pragma once

#include "common/ZarRes.h"

#include <QString>

class HSignal;
class QXmlStreamReader;
class QXmlStreamWriter;

class Trigger
{
public:
    explicit Trigger(HSignal* signal) : signal(signal) {}

    // With the reader on a "Trigger" element: each present attribute is
    // taken ("enabled" only for the exact text "true"), absent ones keep
    // their fields; the reader moves on by one token. Never fails.
    ZarRes Read(QXmlStreamReader& reader);
    ZarRes Write(QXmlStreamWriter& writer) const;

    HSignal* Signal() const { return signal; }
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }
    qint32 Operation() const { return operation; }
    void SetOperation(qint32 value) { operation = value; }
    QString Value1() const { return value1; }
    void SetValue1(const QString& value) { value1 = value; }
    QString Value1Radix() const { return value1Radix; }
    void SetValue1Radix(const QString& value) { value1Radix = value; }
    QString Value2() const { return value2; }
    void SetValue2(const QString& value) { value2 = value; }
    QString Value2Radix() const { return value2Radix; }
    void SetValue2Radix(const QString& value) { value2Radix = value; }
    // The condition in words for the log: "== 5 (hex)", "[...] 1 (dec) to
    // 9 (dec)", with "(disabled)" for a condition that is off.
    QString Text() const;

private:
    HSignal* signal;
    bool enabled = true;
    qint32 operation = 0;
    QString value1;
    QString value1Radix;
    QString value2;
    QString value2Radix;
};

namespace TriggerEquation {
enum Function : quint32 { And = 0, Or = 1 };

// From the reader's position: reads the first "TriggerEquation" element met
// and stops at the first end element after it. A missing attribute leaves
// the value; text that is no number gives 0. Never fails.
ZarRes Read(quint32& value, QXmlStreamReader& reader);
ZarRes ReadElement(quint32& value, QXmlStreamReader& reader);
ZarRes Write(quint32 value, QXmlStreamWriter& writer);
}  // namespace TriggerEquation
