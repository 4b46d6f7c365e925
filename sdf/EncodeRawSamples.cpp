#include "EncodeRawSamples.h"

#include "RawCaptureFiles.h"
#include "SdfFileWriter.h"
#include "SdfSignalDefinition.h"
#include "SdfTypes.h"
#include "SignalDataBaseEncoderForSamples.h"
#include "common/RegularFile.h"
#include "common/RemoteFileIntf.h"
#include "common/ZarReplaceFiles.h"
#include "common/ZarSaveFile.h"
#include "debugging/CaptureConfigDrune.h"

#include <QDir>
#include <QMetaMethod>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

// The raw sample file is read in whole rows filling this buffer.
constexpr int RawReadBufferBytes = 65536;

}  // namespace

ZarRes RawDataInfo::Read(const QString& path)
{
    signalList.clear();
    nrOfCaptures = samplesPerCapture = triggerPosition = signalPadding = 0;
    samplingFrequency = crossTriggerFrequency = 0;
    triggerLatency = 0;

    ZarRes res;
    RawCaptureFiles::InfoContent content;
    const RawCaptureFiles::InfoReadStatus status = RawCaptureFiles::ReadInfoFile(path, content);
    switch (status.outcome) {
    case RawCaptureFiles::InfoReadStatus::CannotOpen:
        res.AddEntry(RawImportCode::InfoFileRead,
                     ZarWithReason(QStringLiteral("Failed to read raw data info file '%1'.").arg(path), status.reason),
                     ZarRes::SevError);
        return res;
    case RawCaptureFiles::InfoReadStatus::NotXml:
        res.AddEntry(RawImportCode::InfoFileRead,
                     RawCaptureFiles::NotXmlText(QStringLiteral("Failed to read raw data info file '%1'.").arg(path),
                                                 status),
                     ZarRes::SevError);
        return res;
    case RawCaptureFiles::InfoReadStatus::WrongType:
        res.AddErrorCode(RawImportCode::InfoFileInvalid);
        return res;
    case RawCaptureFiles::InfoReadStatus::Ok:
        break;
    }
    for (const RawCaptureFiles::SignalField& field : qAsConst(content.signalFields))
        signalList.append({field.name, field.width, false});
    const RawCaptureFiles::CaptureFields& c = content.capture;
    nrOfCaptures = c.nrOfCaptures;
    samplesPerCapture = c.samplesPerCapture;
    triggerPosition = c.triggerPosition;
    signalPadding = c.signalPadding;
    samplingFrequency = c.samplingFrequency;
    crossTriggerFrequency = c.crossTriggerFrequency;
    triggerLatency = c.triggerLatency;
    return res;
}

// ---------------------------------------------------------------------------

EncodeRawSamples::EncodeRawSamples(QObject* parent) : QObject(parent), readBuffer(RawReadBufferBytes) {}

EncodeRawSamples::~EncodeRawSamples() = default;

quint8 EncodeRawSamples::Run() const
{
    const qint64 size = rawFileSize.load();
    return size > 0 ? quint8(readPosition.load() * 100 / size) : 0;
}

void EncodeRawSamples::Cancel()
{
    QMutexLocker lock(&runMutex);
    if (!running)
        return;
    abort = true;
    while (running)
        stopped.wait(&runMutex);
}

ZarRes EncodeRawSamples::Encode(quint32 value, const CaptureConfigDrune& captureConfig)
{
    {
        QMutexLocker lock(&runMutex);
        running = true;
    }
    config = &captureConfig;
    ZarRes res;
    OpenRawFile(res);
    if (!res.HasError())
        PrepareEncoder(res);
    if (!res.HasError())
        EncodeSamples(res);
    CloseEncoder(res);
    rawFile.close();
    rawFileSize = 0;
    readPosition = 0;
    config = nullptr;

    auto* stop = new CcCmdEncodingStartStop(value, true);
    if (isSignalConnected(QMetaMethod::fromSignal(&EncodeRawSamples::QueueCmdReq)))
        Q_EMIT QueueCmdReq(stop);
    else
        delete stop;

    QMutexLocker lock(&runMutex);
    abort = false;
    running = false;
    stopped.wakeAll();
    return res;
}

void EncodeRawSamples::OpenRawFile(ZarRes& res)
{
    // Its size tells how many rows it holds: a device in its place would
    // hold any number, and a pipe would hold the open until a writer came.
    const QString path = RawdFilePath(config->samplesFile);
    QString why;
    if (!ZarOpenRegularFile(rawFile, path, QIODevice::NotOpen, &why)) {
        res.AddEntry(RawImportCode::RawFileOpen,
                     ZarWithReason(QStringLiteral("Failed to open raw sample file %1.").arg(path), why),
                     ZarRes::SevError);
        return;
    }
    const qint64 size = rawFile.size();
    if (size % 2 != 0) {
        res.AddEntry(RawImportCode::RawFileSize,
                     QStringLiteral("Raw samples file size %1 is not a multiple of 16 bits.").arg(size),
                     ZarRes::SevError);
        return;
    }
    readPosition = 0;
    rawFileSize = size;
}

void EncodeRawSamples::AddSdfError(ZarRes& res) const
{
    res.AddEntry(RawImportCode::SdfNotMade,
                 ZarWithReason(QStringLiteral("Failed to write signal database file %1.").arg(tmpName),
                               encoder ? encoder->FailureReason() : QString()),
                 ZarRes::SevError);
}

void EncodeRawSamples::PrepareEncoder(ZarRes& res)
{
    staleWaveConfig.clear();
    tmpName = config->samplesFile + QStringLiteral(".tmp");
    const QString folder = QFileInfo(tmpName).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        res.AddEntry(RawImportCode::OutputFolder, QStringLiteral("Failed to create output folder %1.").arg(folder),
                     ZarRes::SevCritical);
    }

    encoder.reset(new SignalDataBaseEncoderForSamples);
    encoderOpen = false;
    fileInfo.reset(new SdfFileInfo);
    listSection.reset(new SdfListSection);
    encoder->SetFileInfo(fileInfo.get());
    encoder->SetListSection(listSection.get());
    encoder->SetFileName(tmpName);

    // Trigger probes lie first in the row, then the others.
    definitions.reset(new SdfSignalDefinitions);
    CfgSignalList signalList;
    bitTotal = 0;
    for (const bool triggers : {true, false}) {
        for (const ProbeInfo& probe : config->probes) {
            if (probe.isTrigger != triggers)
                continue;
            SdfSignalDefinition d;
            d.kind = probe.width == 1 ? 1 : 2;
            d.name = probe.name;
            d.SetWidth(probe.width);
            d.id = definitions->NextId();
            d.SetBitOffset(int(std::min<qint64>(bitTotal, INT_MAX)));
            bitTotal += probe.width;
            definitions->Add(d);
            signalList.append(CfgSignalEntry(quint32(d.id), d.name, quint32(std::max(0, probe.width))));
        }
    }
    ApplyWaveConfig(signalList);

    // A negative padding or width is damage, not a size.
    const quint64 padding = quint64(quint32(config->dataPadding));
    rowBytes = RawCaptureFiles::PaddedRowBytes(quint64(std::max<qint64>(0, bitTotal)), padding);
    if (rowBytes > MaxRowBytes) {
        res.AddEntry(RawImportCode::SdfNotMade,
                     QStringLiteral("Raw sample rows of %1 bytes are larger than the %2 bytes a signal database "
                                    "can be made from.")
                         .arg(rowBytes)
                         .arg(MaxRowBytes),
                     ZarRes::SevError);
        return;
    }
    encoder->SetSignalDefinitions(definitions.get());
    encoder->SetSampleBytes(int(rowBytes));
    // The writer opens the temporary name and would follow a link there:
    // in a folder that other accounts may write, one may stand there. The
    // name holds a file of this encoding's own first.
    QString why;
    if (!ZarMakeOwnFile(tmpName, &why)) {
        res.AddEntry(RawImportCode::SdfNotMade,
                     ZarWithReason(QStringLiteral("Failed to write signal database file %1.").arg(tmpName), why),
                     ZarRes::SevError);
        return;
    }
    tmpMade = true;
    encoderOpen = encoder->Open(false) == 0;
    // Not made (a probe without width, a folder that could not be made):
    // told, so that the import does not look for the output.
    if (!encoderOpen && !res.HasError())
        AddSdfError(res);
}

void EncodeRawSamples::ApplyWaveConfig(const CfgSignalList& signalList)
{
    const QFileInfo samples(config->samplesFile);
    const QString cfgPath = QStringLiteral("%1/%2.cfg").arg(samples.path(), samples.completeBaseName());
    CfgFileReader reader;
    // A configuration that does not fit the new signals belongs to the
    // database this encoding may replace: it is left to go with that
    // database, once the new file has taken its place, so that a failed or
    // cancelled encoding or a failed rename leaves both as they were.
    const CfgSignalSource source = CfgFileReader::SourceOf(signalList);
    const qint64 signalCount = signalList.size();
    reader.SetSignalCount([signalCount](bool) { return signalCount; });
    const CfgFileReader::Result checked = reader.Read(&source, cfgPath);
    if (checked.outcome == CfgFileReader::Refused) {
        staleWaveConfig = cfgPath;
        return;
    }
    // One that could not be read is left as it is, and gives no actions.
    if (!checked.Fits())
        return;
    const SdfSignalDefinitions& defined = *definitions;
    auto free = [&defined](const QVector<quint32>& ids) {
        for (int i = 0; i < ids.size(); ++i) {
            if (ids[i] == 0 || ids[i] > quint32(INT_MAX) || defined.Find(int(ids[i])) ||
                ids.indexOf(ids[i]) != i)
                return false;
        }
        return true;
    };
    // An action that cannot be made from the row bits is left out: the
    // viewer replays it on the new file when it opens it.
    for (const CfgActionRecord& action : reader.Actions()) {
        if (action.kind == CfgActionRecord::CreateBus) {
            // The bus is read as consecutive row bits, which is what the
            // members give only when they are single bits lying in order.
            const SdfSignalDefinition* first = definitions->Find(int(action.srcIds.first()));
            bool rowBits = first != nullptr && free({action.dstIds.first()});
            for (int i = 0; rowBits && i < action.srcIds.size(); ++i) {
                const SdfSignalDefinition* member = definitions->Find(int(action.srcIds[i]));
                rowBits = member && member->Width() == 1 && member->BitOffset() == first->BitOffset() + i;
            }
            if (!rowBits)
                continue;
            SdfSignalDefinition bus;
            bus.kind = 8;
            bus.name = action.busName;
            bus.SetWidth(action.srcIds.size());
            bus.id = int(action.dstIds.first());
            bus.SetBitOffset(first->BitOffset());
            for (quint32 id : action.srcIds)
                bus.AddMember(int(id));
            definitions->Add(bus);
        } else if (action.kind == CfgActionRecord::ExpandBus || action.kind == CfgActionRecord::SplitBus) {
            SdfSignalDefinition* bus = definitions->Edit(int(action.srcIds.first()));
            // A bus that has its members already (a created bus, or one
            // expanded before) is not expanded again.
            if (!bus || !bus->Members().isEmpty() || action.dstIds.size() != bus->Width() || !free(action.dstIds))
                continue;
            for (int i = 0; i < bus->Width(); ++i) {
                SdfSignalDefinition member;
                member.kind = 4;
                // The bits name their bus, as an expansion in the viewer
                // does, so that the viewer sees the bus as expanded.
                member.relatedId = bus->id;
                member.name = QStringLiteral("%1[%2]").arg(bus->name).arg(i);
                member.SetWidth(1);
                member.id = int(action.dstIds[i]);
                member.SetBitOffset(bus->BitOffset() + i);
                definitions->Add(member);
                bus->AddMember(member.id);
            }
        }
    }
}

void EncodeRawSamples::EncodeSamples(ZarRes& res)
{
    if (rowBytes == 0)
        return;
    const qint64 row = qint64(rowBytes);
    if (qint64(readBuffer.size()) < row)
        readBuffer.resize(size_t(row));
    const qint64 chunk = row * (qint64(readBuffer.size()) / row);
    const qint64 size = rawFileSize.load();
    while (!res.HasError() && !abort.load()) {
        const qint64 remainder = size - readPosition.load();
        if (remainder <= 0)
            break;
        const bool last = remainder <= chunk;
        const qint64 wanted = last ? remainder : chunk;
        const qint64 got = rawFile.read(readBuffer.data(), wanted);
        if (got != wanted) {
            res.AddEntry(RawImportCode::RawFileRead,
                         QStringLiteral("Failed to read from raw sample file.\nfile name : %1\nexpected size : "
                                        "%2\nreceived size : %3")
                             .arg(RawdFilePath(config->samplesFile))
                             .arg(wanted)
                             .arg(got),
                         ZarRes::SevError);
            break;
        }
        readPosition += got;
        // A trailing partial row is never passed on.
        const int rows = int(got / row);
        if (rows > 0)
            encoder->AddSamples(reinterpret_cast<const uchar*>(readBuffer.data()), rows);
        if (last)
            break;
    }
    if (encoder->Finish() != 0 && !res.HasError())
        AddSdfError(res);
}

void EncodeRawSamples::CloseEncoder(ZarRes& res)
{
    if (encoder) {
        // An info file without its capture values tells no captures: the
        // samples are then one capture, since a database of none cannot be
        // read.
        const quint64 captures = std::max<quint64>(1, config->nrOfCaptures);
        fileInfo->nrOfSamples = encoder->SampleCount();
        fileInfo->nrOfCaptures = captures;
        fileInfo->triggerPosition = config->triggerPosition;
        fileInfo->timeUnitsPerSecond = config->samplingFrequency;
        if (encoderOpen && !res.HasError() && encoder->SampleCount() <= captures) {
            // No file that the reader would refuse: the import is told.
            res.AddEntry(RawImportCode::SdfNotMade,
                         QStringLiteral("The raw sample file %1 holds %2 samples, too few for %3 captures.")
                             .arg(RawdFilePath(config->samplesFile))
                             .arg(encoder->SampleCount())
                             .arg(captures),
                         ZarRes::SevError);
            encoder.reset();
        } else {
            SdfSectionFlags flags;
            flags.SetDefault();
            const int closed = encoder->WriteAndClose(flags);
            if (closed != 0 && encoderOpen && !res.HasError())
                AddSdfError(res);
            encoder.reset();
        }
    }
    encoderOpen = false;
    definitions.reset();
    fileInfo.reset();
    listSection.reset();
    // A failed encoding leaves no file, as an aborted one.
    if ((abort.load() || (tmpMade && res.HasError())) && !tmpName.isEmpty())
        QFile::remove(tmpName);
    tmpMade = false;
}
