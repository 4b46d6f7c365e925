// The capture settings of a project (HCaptureCfg, stored in the project file
// as the element "CaptureCfg") and what one capture unit allows
// (CaptureRangeInfo, filled from the unit client).
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QPair>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

class HCaptureCfg
{
public:
    enum CaptureScale : qint32 { Linear = 0, Log = 1 };

    HCaptureCfg() = default;

    // The element with its six attributes; always succeeds.
    ZarRes WriteXml(QXmlStreamWriter& writer) const;
    // Called with the reader on the start element "CaptureCfg"; leaves it on
    // the element's end. Absent attributes keep their fields; never fails.
    ZarRes ReadXml(QXmlStreamReader& reader);

    // The length as written to the file, followed by the unit ("2.5us").
    QString LengthText() const;
    // Takes a length typed with its unit ("12.5us"); text without a number
    // or without a unit changes nothing.
    void SetLength(const QString& text);

    // The length in the file's form: up to six significant digits, the
    // shorter of plain and exponent notation.
    static QString FormatLength(double value);

    qint32 CaptureMode() const { return captureMode; }
    void SetCaptureMode(qint32 value) { captureMode = value; }
    quint64 NrOfCaptures() const { return nrOfCaptures; }
    void SetNrOfCaptures(quint64 value) { nrOfCaptures = value; }
    CaptureScale Scale() const { return captureScale; }
    void SetScale(CaptureScale value) { captureScale = value; }
    double CaptureLength() const { return captureLength; }
    void SetCaptureLength(double value) { captureLength = value; }
    QString CaptureUnit() const { return captureUnit; }
    void SetCaptureUnit(const QString& value) { captureUnit = value; }
    quint8 TriggerPosition() const { return triggerPosition; }
    void SetTriggerPosition(quint8 value) { triggerPosition = value; }

private:
    void ReadAttributes(QXmlStreamReader& reader);

    qint32 captureMode = 0;
    quint64 nrOfCaptures = 1;
    CaptureScale captureScale = Linear;
    double captureLength = 0;
    QString captureUnit;
    quint8 triggerPosition = 5;
};

struct CaptureRangeInfo
{
    using Range = QPair<quint64, quint64>;  // (min, max)

    void Clear() { *this = CaptureRangeInfo(); }

    Range SamplesPerCaptureRange() const { return samplesPerCaptureRange; }
    void SetSamplesPerCaptureRange(const Range& value) { samplesPerCaptureRange = value; }
    Range TriggerPositionRange() const { return triggerPositionRange; }
    void SetTriggerPositionRange(const Range& value) { triggerPositionRange = value; }

    Range nrOfCapturesRange{0, 0};
    quint64 nrOfCaptures = 0;
    Range samplesPerCaptureRange{0, 0};
    QList<quint64> samplesPerCaptureList;
    quint64 samplesPerCapture = 0;
    Range triggerPositionRange{0, 0};
    quint64 triggerPosition = 0;
};
