#include "WaveDataBase.h"

#include "SyrinthPersistentSettings.h"
#include "WavePanelTrackProgress.h"
#include "WavesCfgRead.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfResult.h"
#include "sdf/SdfSignal.h"
#include "common/RegularFile.h"
#include "common/ZarFile.h"
#include "common/ZarGuiRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <utility>

#include <sys/stat.h>

int WaveOpenResult(int readerResult, qint64 localFileSize)
{
    switch (readerResult) {
    case SdfResult::Ok:
    case SdfResult::NotSignalDatabase:
    case SdfResult::Corrupt:
    case SdfResult::NewerFormat:
        return readerResult;
    case SdfResult::Failed:
        if (localFileSize == 0)
            return SdfResult::NotSignalDatabase;
        return localFileSize > 0 ? int(SdfResult::Corrupt) : int(SdfResult::Failed);
    case SdfResult::UuidCut:
    case SdfResult::VersionCut:
    case SdfResult::BadInfoOffset:
    case SdfResult::BadHeaderItem:
        return SdfResult::NotSignalDatabase;
    default:
        return SdfResult::Corrupt;
    }
}

int RunOnLoadThread(const std::function<int()>& work)
{
    int result = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
    thread->setObjectName(QStringLiteral("LoadSdfFileWorker"));
    thread->start(QThread::InheritPriority);
    while (!thread->wait(1))
        ZarGuiRequest::ServePending();
    return result;
}

void ApplyWaveDefaults(WavesCfg& cfg, const DefaultWaveSettings& old, const DefaultWaveSettings& now)
{
    for (CfgObject* object : cfg.DisplayList()) {
        if (object->Height() == quint32(qMax(0, old.height))) {
            object->SetHeight(quint32(qMax(0, now.height)));
        } else if (now.spacing != old.spacing) {
            const qint64 height = qint64(object->Height()) + now.spacing - old.spacing;
            object->SetHeight(quint32(qMax<qint64>(0, height)));
        }
        auto* wave = dynamic_cast<WaveCfg*>(object);
        if (wave && object->Type() == CfgObject::Wave && wave->WaveColor() == old.color)
            wave->SetWaveColor(now.color);
    }
}

WaveSampleRange WidenToThreeSamples(WaveSampleRange range, quint64 nrOfSamples)
{
    if (range.first > range.last)
        std::swap(range.first, range.last);
    while (nrOfSamples > 0 && range.last - range.first < 2) {
        bool moved = false;
        if (range.last + 1 < nrOfSamples) {
            ++range.last;
            moved = true;
        }
        if (range.last - range.first < 2 && range.first > 0) {
            --range.first;
            moved = true;
        }
        if (!moved)
            break;
    }
    return range;
}

WaveSampleRange StoredSampleRange(quint64 storedFirst, quint64 storedLast, quint64 nrOfSamples)
{
    if (nrOfSamples == 0)
        return {};
    // A last sample of 0 means no range was stored; a stored pair in the
    // wrong order would otherwise make the range wrap.
    if (storedLast != 0 && storedFirst > storedLast)
        std::swap(storedFirst, storedLast);
    WaveSampleRange range;
    range.first = storedFirst + 2 < nrOfSamples ? storedFirst : 0;
    if (storedLast == 0) {
        range.last = nrOfSamples - 1;
    } else if (storedLast < nrOfSamples) {
        range.last = storedLast;
    } else {
        range.first = 0;
        range.last = nrOfSamples - 1;
    }
    return WidenToThreeSamples(range, nrOfSamples);
}

WaveDataBase::WaveDataBase(const SyrinthPersistentSettings* settings, QObject* parent)
    : QObject(parent), cfg(std::make_unique<WavesCfg>(&sdf, settings))
{
    // The configuration is checked as it is read (ReadWavesCfg): the file
    // is read once.
    sdf.SetWaveConfigCheck(false);
}

WaveDataBase::~WaveDataBase()
{
    cfg->FlushPendingWrite();
}

QString WaveDataBase::FileName() const
{
    return sdf.IsOpen() && sdf.File() ? sdf.File()->FileName() : QString();
}

int WaveDataBase::Load(SdfFile* file, std::atomic<quint8>* progress)
{
    // The status line tells of the open and of the read of the layout,
    // which for a long list take seconds; it is cleared once they are over.
    const QString shownName = file ? QFileInfo(file->FileName()).fileName() : QString();
    Q_EMIT LoadStatus(tr("Opening %1...").arg(shownName));
    std::atomic<quint8> ownProgress{0};
    if (!progress)
        progress = &ownProgress;
    WavePanelTrackProgress readTracker;
    connect(&readTracker, &WavePanelTrackProgress::UpdateProgress, this,
            [this, shownName](qint8 done) {
                if (done > 0)
                    Q_EMIT LoadStatus(tr("Reading the wave layout of %1: %2%").arg(shownName).arg(int(done)));
            },
            Qt::DirectConnection);
    struct StatusEnd
    {
        WaveDataBase* base;
        WavePanelTrackProgress& tracker;
        ~StatusEnd()
        {
            tracker.Stop();
            Q_EMIT base->LoadStatus(QString());
        }
    } statusEnd{this, readTracker};
    // A local file the reader could not read: empty, or cut short.
    const QFileInfo local(file && dynamic_cast<SdfFileLocal*>(file) ? file->FileName() : QString());
    const qint64 localSize = !local.filePath().isEmpty() && local.isFile() ? local.size() : -1;
    // The open database stays open until the new one has opened: a file
    // that does not open leaves the viewer as it was. The same file loaded
    // again goes first, so two of it are never held at once.
    cfg->FlushPendingWrite();
    if (file && sdf.IsOpen() && FileName() == file->FileName())
        Close();
    // The configuration file is read while the database opens. A link in
    // its place (in a folder others may write, another account's) is
    // neither read nor written through: the layout is made from the
    // database, and the link stays as it is.
    const QString cfgPath = local.filePath().isEmpty() ? QString() : SdfIntf::WaveConfigPath(local.filePath());
    const bool cfgIsLink = !cfgPath.isEmpty() && QFileInfo(cfgPath).isSymLink();
    std::unique_ptr<WavesCfg::FileRead> preread;
    if (!cfgPath.isEmpty() && !cfgIsLink && QFileInfo::exists(cfgPath)) {
        preread = std::make_unique<WavesCfg::FileRead>(*cfg, cfgPath, [this] { return LoadStopped(); }, progress);
        readTracker.Start(progress);
    }
    int result = WaveOpenCancelled;
    if (!LoadStopped()) {
        const int opened = sdf.Open(file);
        // A file that did not open (the user may not read it, it is a pipe
        // or a device) is no damaged database: it says why, and is told as
        // such.
        result = sdf.OpenFailure().isEmpty() ? WaveOpenResult(opened, localSize) : opened;
    }
    if (preread)
        preread->Opened(result == 0 && !LoadStopped());
    if (result != 0) {
        preread.reset();
        if (!sdf.IsOpen())
            cfg->Reset(true);
        return result;
    }
    // The viewer closes: the load ends here, and nothing is written.
    auto cancelled = [this] {
        if (!LoadStopped())
            return false;
        sdf.Close();
        cfg->Reset(true);
        return true;
    };
    if (cancelled())
        return WaveOpenCancelled;
    cfg->HoldWrites(false);
    cfg->Reset(true);
    cfg->SetSdfUnit(sdf.Unit());
    if (cfgIsLink) {
        InitWavesCfgFromSdf();
        CfgFileFate fate;
        fate.outcome = CfgFileReader::Unreadable;
        fate.reason = tr("Could not open file '%1': %2").arg(cfgPath, ZarNotRegularText(S_IFLNK));
        TellCfgFate(fate);
    } else if (cfg->CfgFileExists()) {
        CfgFileFate fate;
        const int read = ReadWavesCfg(progress, &fate, preread.get());
        preread.reset();
        if (cancelled())
            return WaveOpenCancelled;
        if (read != 0)
            InitWavesCfgFromSdf();
        TellCfgFate(fate);
        Q_EMIT ShowProgressBusDialog(QString(), false);
    } else {
        InitWavesCfgFromSdf();
    }
    if (cancelled())
        return WaveOpenCancelled;
    Finish();
    return 0;
}

void WaveDataBase::CancelLoad()
{
    cancelLoad = true;
}

void WaveDataBase::TellCfgFate(const CfgFileFate& fate)
{
    QString text;
    switch (fate.outcome) {
    case CfgFileReader::Unreadable:
        // Whatever stands there stays: no store writes over it.
        cfg->HoldWrites(true);
        text = tr("The saved wave layout could not be read: %1 It is left as it is, and changes to the layout are "
                  "not saved.")
                   .arg(fate.reason);
        break;
    case CfgFileReader::Refused:
        if (!fate.setAsideAs.isEmpty()) {
            text = tr("The saved wave layout could not be used: %1 It was set aside as %2.")
                       .arg(fate.reason, QDir::toNativeSeparators(fate.setAsideAs));
        } else if (!fate.setAsideFailure.isEmpty()) {
            cfg->HoldWrites(true);
            text = tr("The saved wave layout could not be used: %1 It could not be set aside (%2), so changes to "
                      "the layout are not saved.")
                       .arg(fate.reason, fate.setAsideFailure);
        } else {
            text = tr("The saved wave layout could not be used: %1").arg(fate.reason);
        }
        break;
    default:
        return;
    }
    Q_EMIT CfgNotice(text);
}

void WaveDataBase::Close()
{
    cfg->FlushPendingWrite();
    sdf.Close();
    cfg->Reset(true);
}

int WaveDataBase::ResetCfg()
{
    if (!sdf.IsOpen())
        return 0;
    cfg->FlushPendingWrite();
    if (std::unique_ptr<ZarFile> handle = cfg->OpenCfgFile(nullptr))
        handle->remove();
    const int result = sdf.Reopen();
    if (result != 0) {
        sdf.Close();
        cfg->Reset(true);
        return result;
    }
    InitWavesCfgFromSdf();
    Finish();
    return 0;
}

void WaveDataBase::InitWavesCfgFromSdf()
{
    cfg->Reset(false);
    cfg->SetNrOfSamples(sdf.NrOfSamples());
    cfg->SetNrOfCaptures(sdf.NrOfCaptures());
    cfg->SetSamplesPerCapture(sdf.SamplesPerCapture());
    cfg->SetTriggerPosition(sdf.TriggerPosition());
    cfg->SetSdfUnit(sdf.Unit());
    quint32 objectId = 1;
    for (const SdfSignal* signal : sdf.Signals()) {
        // Definitions derived from another signal are shown through the
        // action that made them, not as rows of their own.
        if (signal->sourceId != 0)
            continue;
        WaveCfg* wave = cfg->NewSignalWave(*signal, objectId++);
        cfg->AddChild(wave);
    }
    cfg->Shared().nextId = objectId;
}

int WaveDataBase::ReadWavesCfg(std::atomic<quint8>* progress, CfgFileFate* fate, WavesCfg::FileRead* preread)
{
    std::atomic<quint8> ownProgress{0};
    if (!progress)
        progress = &ownProgress;
    WavesCfgRead reader(&sdf, sdf.File(), cfg.get());
    connect(&reader, &WavesCfgRead::ShowProgressBusDialog, this, &WaveDataBase::ShowProgressBusDialog);
    WavePanelTrackProgress tracker;
    connect(&tracker, &WavePanelTrackProgress::UpdateProgress, this, &WaveDataBase::UpdateProgress,
            Qt::DirectConnection);
    tracker.Start(progress);
    const int result = reader.Read(progress, true, [this] { return LoadStopped(); }, preread);
    tracker.Stop();
    if (fate)
        *fate = reader.Fate();
    return result;
}

WaveSampleRange WaveDataBase::SampleRange() const
{
    return StoredSampleRange(cfg->FirstSample(), cfg->LastSample(), sdf.NrOfSamples());
}

void WaveDataBase::Finish()
{
    cfg->UpdateDisplayList();
    cfg->UpdateTextWidths();
}
