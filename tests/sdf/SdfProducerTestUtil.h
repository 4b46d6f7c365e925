// Helpers of the tests of the signal database producers (bus edits, the
// input-signal front end, the raw sample conversion): files made from
// samples with the sample encoder, and a signal's values read back.
#pragma once

#include "SdfTestUtil.h"

#include "sdf/SdfBlockIndex.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseDecoder.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/SignalValue.h"

#include <QByteArray>
#include <QPair>
#include <QRandomGenerator>
#include <QVector>

#include <algorithm>

namespace SdfProducerTestUtil {

// A value change: timestamp and value bytes.
using Change = QPair<quint64, QByteArray>;

struct FixtureSignal
{
    int id;
    int kind;
    const char* name;
    int width;
    int bitOffset;
};

inline void Define(SdfSignalDefinitions& definitions, const QVector<FixtureSignal>& layout)
{
    for (const FixtureSignal& s : layout) {
        SdfSignalDefinition d;
        d.id = s.id;
        d.kind = s.kind;
        d.name = QString::fromLatin1(s.name);
        d.SetWidth(s.width);
        d.SetBitOffset(s.bitOffset);
        definitions.Add(d);
    }
}

// A new file of the samples (sample numbers as timestamps) with the file
// information given (captures, trigger position, unit or time units per
// second; the sample count is the encoder's), fed in runs of `run` samples
// (0: all at once); 0 or the encoder's failure.
inline int EncodeSamples(const QString& path, const QVector<FixtureSignal>& layout, int sampleBytes,
                         const QByteArray& samples, SdfFileInfo info, int run = 0)
{
    SdfSignalDefinitions definitions;
    Define(definitions, layout);
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(sampleBytes);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    if (encoder.Open(false) != 0)
        return -1;
    const int count = samples.size() / sampleBytes;
    const int step = run > 0 ? run : std::max(1, count);
    const auto* bytes = reinterpret_cast<const uchar*>(samples.constData());
    for (int done = 0; done < count; done += step)
        encoder.AddSamples(bytes + qint64(done) * sampleBytes, std::min(step, count - done));
    const int finished = encoder.Finish();
    info.nrOfSamples = encoder.SampleCount();
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    return finished != 0 ? finished : closed;
}

// The same, of the given number of captures and time unit.
inline int EncodeSamples(const QString& path, const QVector<FixtureSignal>& layout, int sampleBytes,
                         const QByteArray& samples, quint64 captures = 1, const QString& unit = QString(),
                         int run = 0)
{
    SdfFileInfo info;
    info.nrOfCaptures = captures;
    info.unit = unit;
    return EncodeSamples(path, layout, sampleBytes, samples, info, run);
}

// The entry counts of the signal's raw blocks, in time order; empty when
// the file cannot be read.
inline QVector<quint32> RawBlockCounts(const QString& path, quint32 id)
{
    SignalDataBaseDecoder decoder;
    SdfFileLocal file(path);
    QVector<quint32> counts;
    if (decoder.Open(&file) != 0)
        return counts;
    if (const SdfBlockList* blocks = decoder.BlockIndex()->Find(id, 0)) {
        for (const SdfBlockEntry& b : *blocks)
            counts.append(b.entryCount);
    }
    return counts;
}

// The file of the bus edit tests: data, 8 bits at 0 (id 1); a, b, c,
// single bits at 8, 9, 10 (ids 2-4); nib, 4 bits at 11 (id 5), counting up
// every third sample. Two bytes a sample.
inline const QVector<FixtureSignal> BusFixtureSignals = {{1, 2, "data", 8, 0},
                                                    {2, 1, "a", 1, 8},
                                                    {3, 1, "b", 1, 9},
                                                    {4, 1, "c", 1, 10},
                                                    {5, 2, "nib", 4, 11}};
constexpr int BusFixtureSampleBytes = 2;

// Its samples: data and the single bits change at random (the same each
// time), nib counts.
inline QByteArray BusFixtureSamples(int count)
{
    QRandomGenerator random(11);
    QByteArray samples(count * BusFixtureSampleBytes, '\0');
    quint8 data = 0x5A;
    int bits = 0;
    for (int t = 0; t < count; ++t) {
        if (random.bounded(7) == 0)
            data = quint8(random.generate());
        if (random.bounded(5) == 0)
            bits ^= 1 << random.bounded(3);
        const int nib = (t / 3) % 16;
        const quint16 row = quint16(data | (bits << 8) | (nib << 11));
        samples[2 * t] = char(row & 0xFF);
        samples[2 * t + 1] = char(row >> 8);
    }
    return samples;
}

// Every value of the signal at full resolution, as the access object walks
// them.
inline QVector<Change> Changes(SdfIntf& sdf, quint32 id)
{
    QVector<Change> changes;
    const SdfSignal* signal = sdf.SignalById(id);
    if (!signal)
        return changes;
    sdf.SelectSignal(id);
    sdf.SetFoldingLevel(0);
    for (SignalValue* v = sdf.ValueAt(0); v; v = sdf.NextTransition()) {
        const uchar* data = v->Data(SignalValue::Value);
        changes.append({v->Timestamp(), QByteArray(reinterpret_cast<const char*>(data), signal->valueBytes)});
    }
    return changes;
}

// The changes of a series of values given per sample number.
inline QVector<Change> ChangesOf(const QVector<QByteArray>& perSample)
{
    QVector<Change> changes;
    for (int t = 0; t < perSample.size(); ++t) {
        if (changes.isEmpty() || changes.last().second != perSample[t])
            changes.append({quint64(t), perSample[t]});
    }
    return changes;
}

// Bits [offset, offset + width) of a little-endian bit string, as value
// bytes.
inline QByteArray Bits(const uchar* row, int offset, int width)
{
    QByteArray value((width + 7) / 8, '\0');
    for (int bit = 0; bit < width; ++bit) {
        const int at = offset + bit;
        if ((row[at / 8] >> (at % 8)) & 1)
            value[bit / 8] = char(value[bit / 8] | (1 << (bit % 8)));
    }
    return value;
}

// What a file says of a signal: kind, name, width, related ids, members.
inline QString Describe(const SdfSignal* s)
{
    if (!s)
        return QStringLiteral("none");
    QStringList members;
    for (quint32 id : s->memberOrder)
        members << QString::number(id);
    return QStringLiteral("id %1 kind %2 '%3' width %4 parent %5 source %6 members [%7]")
        .arg(s->id)
        .arg(s->kind)
        .arg(s->name)
        .arg(s->width)
        .arg(s->parentId)
        .arg(s->sourceId)
        .arg(members.join(QLatin1Char(',')));
}

}  // namespace SdfProducerTestUtil
