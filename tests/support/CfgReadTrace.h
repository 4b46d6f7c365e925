// One wave configuration read twice, as a text each time: once as the
// viewer reads a file (the plain reader, and the general XML reader for
// what the plain one does not take) and once by the general reader alone
// (a device read in sequence, which cannot be read again from its start).
// The text holds the outcome, the reason, the actions and every element
// handed over with what each attribute of the format reads as: the two
// texts must be equal for every input. Header only: the fuzz targets build
// it too.
#pragma once

#include "sdf/CfgFileReader.h"

#include <QBuffer>
#include <QStringList>

#include <algorithm>
#include <cstring>

class CfgTraceSink : public CfgElementSink
{
public:
    void Start(CfgTag tag, const CfgAttributes& attributes, const CfgWaveNames* names) override
    {
        static const char* const known[] = {
            "Name",         "SdfName",      "SignalId",     "Width",        "Height",      "Expanded",
            "NameColor",    "Radix",        "Analog",       "SwappedBus",   "ValueColor",  "WaveColor",
            "RangeAutomatic", "RangeMinimum", "RangeMaximum", "ShortSignalNames", "FirstSample", "LastSample",
            "ViewerUnit",   "Type",         "SrcId",        "SrcIds",       "DstId",       "DstIds"};
        text += QStringLiteral("<%1").arg(int(tag));
        for (const char* name : known) {
            const QLatin1String key(name);
            if (!attributes.Has(key))
                continue;
            quint32 parsed = 0;
            const bool ok = attributes.ParsedUInt(key, &parsed);
            text += QStringLiteral(" %1=[%2]%3,%4,%5,%6%7")
                        .arg(key, attributes.Text(key))
                        .arg(attributes.UInt(key))
                        .arg(attributes.Int(key))
                        .arg(attributes.UInt64(key))
                        .arg(parsed)
                        .arg(ok ? QStringLiteral("ok") : QString());
        }
        if (names)
            text += QStringLiteral(" names=[%1][%2]").arg(names->name, names->sdfName);
        text += QLatin1Char('>');
    }
    void End() override { text += QLatin1Char('/'); }
    void Restart() override
    {
        text.clear();
        ++restarts;
    }

    QString text;
    int restarts = 0;
};

// Bytes the reader must take as a stream: no size, no going back.
class CfgStreamDevice : public QIODevice
{
public:
    explicit CfgStreamDevice(const QByteArray& bytes) : bytes(bytes) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return bytes.size() - offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 count = std::min<qint64>(size, bytes.size() - offset);
        std::memcpy(data, bytes.constData() + offset, size_t(count));
        offset += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray bytes;
    qint64 offset = 0;
};

struct CfgReadTrace
{
    QString text;
    // The plain reader took the file (it did not hand it on).
    bool plain = false;
};

// The read of bytes, checked against signals when given, by the viewer's
// way (generalOnly false) or by the general reader alone.
inline CfgReadTrace ReadCfgTrace(const QByteArray& bytes, const CfgSignalList* signalList, bool generalOnly)
{
    QByteArray copy = bytes;
    QBuffer plainDevice(&copy);
    CfgStreamDevice generalDevice(bytes);
    QIODevice& device = generalOnly ? static_cast<QIODevice&>(generalDevice) : plainDevice;
    device.open(QIODevice::ReadOnly);
    CfgFileReader reader;
    const qint64 count = signalList ? signalList->size() : 0;
    reader.SetSignalCount([count](bool) { return count; });
    CfgTraceSink sink;
    CfgSignalSource source;
    if (signalList)
        source = CfgFileReader::SourceOf(*signalList);
    const CfgFileReader::Result result =
        reader.Read(signalList ? &source : nullptr, device, QStringLiteral("layout.cfg"), &sink);
    CfgReadTrace trace;
    trace.plain = !generalOnly && sink.restarts == 0;
    trace.text = QStringLiteral("outcome %1 reason [%2]\n").arg(int(result.outcome)).arg(result.reason);
    for (const CfgActionRecord& action : reader.Actions()) {
        QStringList sources, targets;
        for (quint32 id : action.srcIds)
            sources << QString::number(id);
        for (quint32 id : action.dstIds)
            targets << QString::number(id);
        trace.text += QStringLiteral("action %1 [%2] [%3] [%4]\n")
                          .arg(action.kind)
                          .arg(sources.join(QLatin1Char(',')), targets.join(QLatin1Char(',')), action.busName);
    }
    trace.text += sink.text;
    return trace;
}
