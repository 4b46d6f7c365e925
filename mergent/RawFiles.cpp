#include "RawFiles.h"

#include "MgResultCodes.h"
#include "MgTypes.h"
#include "common/BusBits.h"
#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "sdf/RawCaptureFiles.h"

#include <QFile>

#include <limits>

namespace {

ZarRes ReadStatusToRes(const RawCaptureFiles::InfoReadStatus& status, const QString& path)
{
    ZarRes res;
    switch (status.outcome) {
    case RawCaptureFiles::InfoReadStatus::Ok:
        break;
    case RawCaptureFiles::InfoReadStatus::CannotOpen:
        res.AddEntry(MgCode::RawInfoRead, ZarWithReason(QStringLiteral("Failed to read file '%1'.").arg(path), status.reason),
                     ZarRes::SevError);
        break;
    case RawCaptureFiles::InfoReadStatus::NotXml:
        res.AddEntry(MgCode::RawInfoRead,
                     RawCaptureFiles::NotXmlText(
                         QStringLiteral("Failed to read raw data info file '%1'.").arg(path), status),
                     ZarRes::SevError);
        break;
    case RawCaptureFiles::InfoReadStatus::WrongType:
        RegisterMgErrorMessages();
        res.AddErrorCode(MgCode::RawInfoInvalid);
        break;
    }
    return res;
}

}  // namespace

void Mergent::RawDataInfo::Clear()
{
    qDeleteAll(signalItems);
    signalItems.clear();
    capture = RawCaptureInfo();
    recordBytes = 0;
}

ZarRes Mergent::RawDataInfo::Read(const QString& filePath)
{
    Clear();
    path = filePath;
    RawCaptureFiles::InfoContent content;
    const RawCaptureFiles::InfoReadStatus status = RawCaptureFiles::ReadInfoFile(filePath, content);
    if (!status.IsOk())
        return ReadStatusToRes(status, filePath);
    return Take(content);
}

ZarRes Mergent::RawDataInfo::Parse(const QDomDocument& document)
{
    const QString keptPath = path;
    Clear();
    path = keptPath;
    RawCaptureFiles::InfoContent content;
    const RawCaptureFiles::InfoReadStatus status = RawCaptureFiles::ReadInfoDocument(document, content);
    if (!status.IsOk())
        return ReadStatusToRes(status, path);
    return Take(content);
}

ZarRes Mergent::RawDataInfo::Take(const RawCaptureFiles::InfoContent& content)
{
    const auto refused = [](const QString& text) {
        ZarRes res;
        res.AddEntry(MgCode::RawInfoInvalid, text, ZarRes::SevError);
        return res;
    };
    // Every bit of a bus becomes an item of its own: signals beyond what a
    // record can hold are refused before any is made, so that a few bytes
    // of a damaged file cannot ask for millions of items.
    const quint64 recordBits = MaxRecordBytes * 8;
    quint64 bits = 0;
    for (const RawCaptureFiles::SignalField& field : content.signalFields) {
        // No capture unit takes a wider probe.
        if (field.width > quint32(MaxBusBits))
            return refused(QStringLiteral("Raw data info file '%1' describes signal '%2' of %3 bits; a signal has at "
                                          "most %4.")
                               .arg(path, field.name)
                               .arg(field.width)
                               .arg(MaxBusBits));
        bits += field.width;
        if (quint64(field.bitOffset) + field.width > recordBits || bits > recordBits)
            return refused(QStringLiteral("Raw data info file '%1' describes more signal bits than records of %2 "
                                          "bytes hold (signal '%3' of %4 bits at bit %5).")
                               .arg(path)
                               .arg(MaxRecordBytes)
                               .arg(field.name)
                               .arg(field.width)
                               .arg(field.bitOffset));
    }
    // Every sample of the file is numbered in 64 bits: counts whose
    // product does not fit describe no file that can exist, and would wrap
    // to a small number of samples.
    const RawCaptureFiles::CaptureFields& counts = content.capture;
    if (counts.samplesPerCapture != 0 &&
        counts.nrOfCaptures > std::numeric_limits<quint64>::max() / counts.samplesPerCapture)
        return refused(QStringLiteral("Raw data info file '%1' describes %2 captures of %3 samples; so many samples "
                                      "cannot be counted (at most 18446744073709551615).")
                           .arg(path)
                           .arg(counts.nrOfCaptures)
                           .arg(counts.samplesPerCapture));
    // The trigger is a sample of each capture: one beyond them would be
    // written into the output as a time that no sample has.
    if (counts.samplesPerCapture != 0 && counts.triggerPosition >= counts.samplesPerCapture)
        return refused(QStringLiteral("Raw data info file '%1' puts the trigger at sample %2, beyond its captures of "
                                      "%3 samples.")
                           .arg(path)
                           .arg(counts.triggerPosition)
                           .arg(counts.samplesPerCapture));
    for (const RawCaptureFiles::SignalField& field : content.signalFields) {
        auto* item = new RawSignalItem;
        item->name = field.name;
        item->width = field.width;
        item->offset = field.bitOffset;
        if (field.width > 1) {
            for (quint32 bit = field.width; bit-- > 0;) {
                auto* member = new RawSignalItem;
                member->name = QStringLiteral("%1[%2]").arg(field.name).arg(bit);
                member->width = 1;
                member->offset = field.bitOffset + bit;
                member->parent = item;
                item->members.append(member);
            }
        }
        signalItems.append(item);
    }
    const RawCaptureFiles::CaptureFields& c = content.capture;
    capture.nrOfCaptures = c.nrOfCaptures;
    capture.samplesPerCapture = c.samplesPerCapture;
    capture.triggerPosition = c.triggerPosition;
    capture.triggerLatency = c.triggerLatency;
    capture.samplingFrequency = c.samplingFrequency;
    capture.crossTriggerFrequency = c.crossTriggerFrequency;
    recordBytes = RawCaptureFiles::RecordBytes(content.endPosition);
    return ZarRes();
}

ZarRes RawTiming::Read(const QString& filePath)
{
    path = filePath;
    ZarRes res;
    // Only a regular file: a device in its place would be read without
    // end, and a pipe would hold the open until a writer came. The counter
    // is in its first bytes, which are all that is read.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, filePath, QIODevice::NotOpen, &why)) {
        res.AddEntry(MgCode::RawTimingRead, ZarWithReason(QStringLiteral("Failed to read file '%1'.").arg(filePath), why),
                     ZarRes::SevError);
        return res;
    }
    const QByteArray bytes = file.read(4096);
    if (file.error() != QFileDevice::NoError) {
        res.AddEntry(MgCode::RawTimingRead,
                     ZarWithReason(QStringLiteral("Failed to read file '%1'.").arg(filePath), file.errorString()),
                     ZarRes::SevError);
        return res;
    }
    return Parse(bytes);
}

ZarRes RawTiming::Parse(const QByteArray& bytes)
{
    ZarRes res;
    if (bytes.isEmpty())
        res.AddEntry(MgCode::RawTimingRead, QStringLiteral("File '%1' seems to be empty.").arg(path), ZarRes::SevError);
    else if (!RawCaptureFiles::ParseTiming(bytes, counter))
        res.AddEntry(MgCode::RawTimingNoCounter,
                     QStringLiteral("Raw timing file '%1' has no cross-triggering information.").arg(path),
                     ZarRes::SevError);
    return res;
}

bool WriteRawDataInfo(const QString& path, const QList<FusionSignal>& outputSignals,
                      const FusionCaptureSettings& settings, QString* why)
{
    QList<RawCaptureFiles::SignalField> fields;
    for (const FusionSignal& s : outputSignals) {
        RawCaptureFiles::SignalField f;
        f.name = s.name;
        f.width = quint32(s.width);
        f.bitOffset = quint32(s.offset);
        fields.append(f);
    }
    RawCaptureFiles::CaptureFields capture;
    capture.nrOfCaptures = settings.nrOfCaptures;
    capture.samplesPerCapture = settings.samplesPerCapture;
    capture.triggerPosition = settings.triggerPosition;
    return RawCaptureFiles::WriteInfoFile(path, fields, capture, why);
}

RawCaptureInfo* RawDataInfoList::Find(const QString& path)
{
    for (Entry& e : entries)
        if (e.path == path)
            return &e.info;
    return nullptr;
}

const RawCaptureInfo* RawDataInfoList::Find(const QString& path) const
{
    for (const Entry& e : entries)
        if (e.path == path)
            return &e.info;
    return nullptr;
}

RawCaptureInfo RawDataInfoList::Take(const QString& path)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).path == path)
            return entries.takeAt(i).info;
    return RawCaptureInfo();
}

void RawDataInfoList::Upsert(const QString& path, const RawCaptureInfo& info)
{
    if (RawCaptureInfo* existing = Find(path))
        *existing = info;
    else
        entries.append(Entry{path, info});
}
