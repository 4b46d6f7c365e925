// The fusion tool's records of raw capture files (.rawi, .rawd, .rawt),
// read and written through sdf/RawCaptureFiles, the one place that knows
// their layout, and reported with the tool's own result codes.
#pragma once

#include "common/ZarRes.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QDomDocument;
struct FusionSignal;
namespace RawCaptureFiles {
struct InfoContent;
}
struct FusionCaptureSettings;

// A node of an input's signal tree: a signal, or one bit of a bus.
struct RawSignalItem
{
    RawSignalItem() = default;
    RawSignalItem(const RawSignalItem&) = delete;
    RawSignalItem& operator=(const RawSignalItem&) = delete;
    ~RawSignalItem() { qDeleteAll(members); }

    QString name;
    quint32 width = 0;
    quint32 offset = 0;
    QList<RawSignalItem*> members;  // owned; a bus's bits from the highest down
    RawSignalItem* parent = nullptr;
};

// The capture values of an input, with the user's alignment values (which
// the file does not hold).
struct RawCaptureInfo
{
    quint64 nrOfCaptures = 0;
    quint64 samplesPerCapture = 0;
    quint64 triggerPosition = 0;
    quint32 triggerLatency = 0;
    quint64 samplingFrequency = 0;
    qint64 customOffset = 0;
    QString customOffsetUnit = QStringLiteral("ns");
    quint64 crossTriggerFrequency = 0;
    bool master = false;
    qint64 masterOffset = 0;  // ns versus the cross-triggering master
};

// In a namespace of its own: the raw import of the viewer has a record of
// that name for the same file (sdf/EncodeRawSamples.h), shaped for its use.
namespace Mergent {

class RawDataInfo
{
public:
    RawDataInfo() = default;
    RawDataInfo(const RawDataInfo&) = delete;
    RawDataInfo& operator=(const RawDataInfo&) = delete;
    ~RawDataInfo() { Clear(); }

    // Largest record an input may have; the raw import refuses larger rows
    // too.
    static constexpr quint64 MaxRecordBytes = 1024 * 1024;

    void Clear();
    // Failures: 0x81002001 (cannot open, not XML), 0x81002002 (not a raw
    // data info file, a signal wider than the widest probe, MaxBusBits of
    // common/BusBits.h, or signals that a record of MaxRecordBytes cannot
    // hold; then nothing is taken).
    ZarRes Read(const QString& path);
    ZarRes Parse(const QDomDocument& document);

    QString path;
    QList<RawSignalItem*> signalItems;  // owned
    RawCaptureInfo capture;
    quint64 recordBytes = 0;  // S: whole 16-bit words up to the last signal's end

private:
    ZarRes Take(const RawCaptureFiles::InfoContent& content);
};

}  // namespace Mergent

class RawTiming
{
public:
    // Failures: 0x81002007 (cannot open, empty), 0x81002008 (shorter than 8
    // bytes).
    ZarRes Read(const QString& path);
    ZarRes Parse(const QByteArray& bytes);

    QString path;
    quint64 counter = 0;
};

// The raw data info file of a raw output: one Signal per output signal at
// its offset, and the capture counts of the settings. False when the file
// could not be written whole; why then receives the system's reason.
bool WriteRawDataInfo(const QString& path, const QList<FusionSignal>& outputSignals,
                      const FusionCaptureSettings& settings, QString* why = nullptr);

// Capture values of several inputs by rawi path, in insertion order.
class RawDataInfoList
{
public:
    struct Entry
    {
        QString path;
        RawCaptureInfo info;
    };

    // Null when the path has no entry.
    RawCaptureInfo* Find(const QString& path);
    const RawCaptureInfo* Find(const QString& path) const;
    bool Contains(const QString& path) const { return Find(path) != nullptr; }
    // Removes and returns the entry (a default one when missing).
    RawCaptureInfo Take(const QString& path);
    // Replaces the values under path, or appends a new entry.
    void Upsert(const QString& path, const RawCaptureInfo& info);
    void Clear() { entries.clear(); }
    int Count() const { return entries.size(); }
    const QList<Entry>& Entries() const { return entries; }
    QList<Entry>& Entries() { return entries; }

private:
    QList<Entry> entries;
};
