#include "StandinCapture.h"

#include "StandinCalls.h"
#include "StandinTrigger.h"

#include "debugging/CaptureConfigDrune.h"
#include "sdf/EncodeRawSamples.h"
#include "sdf/RawCaptureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A run stores at most this much, whatever the capture memory says, so that
// a large request cannot fill the machine that runs the stand-in.
constexpr quint64 MaxRunBytes = quint64(256) * 1024 * 1024;
// How far the unit looks for a trigger before it reports waiting for one
// until it is stopped.
constexpr quint64 TriggerSearchLimit = quint64(1) << 22;
constexpr quint64 DefaultMemoryMBytes = 512;
// The largest capture configuration (document and record) the unit takes.
constexpr qint64 MaxConfigBytes = 4 * 1024 * 1024;

// "cu%1_dg%2.sdf" as the client names it; anything else (a path among it)
// gives the name of data group 0.
QString SamplesFileName(const QString& requested, quint32 index)
{
    static const QRegularExpression pattern(QStringLiteral("^cu\\d{1,4}_dg\\d{1,4}\\.sdf$"));
    return pattern.match(requested).hasMatch() ? requested : QStringLiteral("cu%1_dg0.sdf").arg(index);
}

// Copies a regular file of one open folder into another, under its name;
// false when there is none (a link in its place is none).
bool CopyEntry(int from, const QByteArray& name, int to)
{
    StandinFd source = StandinOpenEntry(from, name, O_RDONLY);
    QFile in;
    // The descriptor stays source's, opened or not.
    if (!source.IsValid() || !in.open(source.Get(), QIODevice::ReadOnly))
        return false;
    StandinSaveFile out(to, name);
    return out.Open() && out.Write(in.readAll()) && out.Commit();
}

}  // namespace

struct StandinCaptures::Unit
{
    Key key;
    bool configured = false;
    QByteArray document;
    dmtGrpc::CaptureConfig config;
    Settings settings;
    dmtGrpc::CaptureStateReply state;
    std::thread run;
    bool running = false;
    bool stopCapture = false;
    bool downloadStart = false;
    bool downloadStop = false;
    bool stopEncoding = false;
    // Its session was released while it ran (Release).
    bool released = false;
    std::shared_ptr<EncodeRawSamples> encoder;
};

// What one run works from: copies of the configuration, the probes'
// mapping, and what it found and wrote.
struct StandinCaptures::RunPlan
{
    RunPlan(const Settings& settings, const dmtGrpc::CaptureConfig& config)
        : settings(settings), config(config), map(config)
    {
    }
    Settings settings;
    dmtGrpc::CaptureConfig config;
    StandinTrigger::ProbeMap map;
    std::vector<quint64> triggers;  // the trigger clock of every capture made
    // The run's output folder, held open from the walk of its unit path, and
    // the unit's own folder in it where the files are made before they are
    // put in place; nothing of the run goes by a name through the folders.
    StandinFd folder;
    std::unique_ptr<StandinWorkFolder> work;
    QString baseName;  // the run's files without their suffix
    QString base;      // the same in the output folder, for the log
    QByteArray FileName(const char* suffix) const { return QFile::encodeName(baseName + QLatin1String(suffix)); }
};

StandinCaptures::StandinCaptures(StandinState& state) : s(state)
{
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        stepMs = std::max(1, s.config.value(QStringLiteral("captureStepMs")).toInt(100));
        seed = quint32(s.config.value(QStringLiteral("captureSeed")).toInt(0));
        ApplyFaults(s.config.value(QStringLiteral("captureFaults")).toObject());
        s.logicalUnitReleased = [this](quint32 logicalUnit) { Release(logicalUnit); };
    }
    LoadStored();
}

StandinCaptures::~StandinCaptures()
{
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.logicalUnitReleased = nullptr;
    }
    std::vector<std::shared_ptr<EncodeRawSamples>> encoders;
    {
        std::lock_guard<std::mutex> lock(m);
        shuttingDown = true;
        for (auto& entry : units)
            if (entry.second->encoder)
                encoders.push_back(entry.second->encoder);
    }
    wake.notify_all();
    for (const auto& encoder : encoders)
        encoder->Cancel();
    for (auto& entry : units)
        if (entry.second->run.joinable())
            entry.second->run.join();
}

bool StandinCaptures::Exists(quint32 logicalUnit, quint32 index, quint64* memoryBytes)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    const dmtGrpc::LogicalUnit* lu = s.FindLogicalUnit(logicalUnit);
    if (!lu)
        return false;
    // A logical unit that lists no capture units has four.
    if (lu->captureunit_size() == 0) {
        if (memoryBytes)
            *memoryBytes = DefaultMemoryMBytes << 20;
        return index < 4;
    }
    for (const dmtGrpc::CaptureUnitInfo& cu : lu->captureunit()) {
        if (cu.index() == index) {
            if (memoryBytes)
                *memoryBytes = quint64(cu.memory() ? cu.memory() : DefaultMemoryMBytes) << 20;
            return true;
        }
    }
    return false;
}

QString StandinCaptures::OutputFolder(quint32 logicalUnit)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    dmtGrpc::SessionInfo* session = nullptr;
    const dmtGrpc::LogicalUnit* lu = s.FindLogicalUnit(logicalUnit, &session);
    const QString project = lu ? QString::fromStdString(lu->projectfilepath()) : QString();
    const QString base = QFileInfo(project).completeBaseName();
    if (!session || base.isEmpty())
        return QStringLiteral("HOME/captures/lu%1").arg(logicalUnit);
    return QStringLiteral("HOME/sessions/session_%1/%2").arg(session->uuid()).arg(base);
}

StandinCaptures::Unit& StandinCaptures::UnitOf(const Key& key)
{
    std::unique_ptr<Unit>& unit = units[key];
    if (!unit) {
        unit = std::make_unique<Unit>();
        unit->key = key;
    }
    return *unit;
}

void StandinCaptures::Release(quint32 logicalUnit)
{
    std::lock_guard<std::mutex> lock(m);
    bool any = false;
    for (auto& entry : units) {
        Unit& unit = *entry.second;
        const quint32 state = unit.state.state();
        if (entry.first.first != logicalUnit || !unit.running || state == 0 || state == 9 || unit.released)
            continue;
        unit.released = true;
        if (state < 4)
            unit.stopCapture = true;
        any = true;
        s.Log(QStringLiteral("Logical unit %1, capture unit %2: the session was released with the capture in "
                             "state %3; %4.")
                  .arg(logicalUnit)
                  .arg(entry.first.second)
                  .arg(state)
                  .arg(state < 4 ? QStringLiteral("stopped, the captures made are kept")
                       : state == 4 ? QStringLiteral("its captures are transferred without a download request")
                                    : QStringLiteral("it runs to its end")));
    }
    if (any)
        wake.notify_all();
}

void StandinCaptures::ReloadFaults()
{
    // Reached from the held storage and never waited on: a pipe in the
    // file's place holds up no call.
    const StandinFd fd = StandinOpenEntry(s.storage.RootFolder(), "capture-faults.json", O_RDONLY);
    struct stat info;
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0)
        return;
    const qint64 changed = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (changed == faultsFileTime)
        return;
    faultsFileTime = changed;
    QFile file;
    if (!file.open(fd.Get(), QIODevice::ReadOnly))
        return;
    ApplyFaults(QJsonDocument::fromJson(file.read(64 * 1024)).object());
}

void StandinCaptures::ApplyFaults(const QJsonObject& faults)
{
    refuseConfig.clear();
    for (const QJsonValue& v : faults.value(QStringLiteral("refuseConfig")).toArray())
        refuseConfig.insert(quint32(v.toInt()));
    failStateReads = faults.value(QStringLiteral("failStateReads")).toInt();
    failStarts = faults.value(QStringLiteral("failStarts")).toInt();
    failDownloads = faults.value(QStringLiteral("failDownloads")).toInt();
    holdInState = quint32(faults.value(QStringLiteral("holdInState")).toInt());
}

void StandinCaptures::Persist(const Unit& unit)
{
    // Written whole under new names of their own (0600) that then take the
    // records' places: the records are the unit's users' alone whatever an
    // earlier release left there.
    const StandinFd folder = s.storage.OwnFolder("captures", true);
    const int folderError = errno;
    const QByteArray base = QStringLiteral("lu%1_cu%2").arg(unit.key.first).arg(unit.key.second).toLatin1();
    const std::string record = unit.config.SerializeAsString();
    const std::pair<QByteArray, QByteArray> files[] = {
        {base + ".xml", unit.document}, {base + ".cfg", QByteArray(record.data(), int(record.size()))}};
    for (const auto& file : files) {
        QString why = folder.IsValid() ? QString() : SystemReason(folderError);
        if (folder.IsValid()) {
            StandinSaveFile out(folder.Get(), file.first);
            if (!out.Open() || !out.Write(file.second))
                why = out.FailureReason();
            else
                out.Commit(&why);
        }
        if (!why.isEmpty())
            s.Log(QStringLiteral("The capture configuration cannot be kept in %1/captures/%2: %3")
                      .arg(s.storage.Root(), QFile::decodeName(file.first), why));
    }
}

void StandinCaptures::LoadStored()
{
    const StandinFd folder = s.storage.OwnFolder("captures", false);
    if (!folder.IsValid())
        return;
    // Read without following a link or waiting on a pipe, and made the
    // unit's users' alone where an earlier release left them wider.
    const auto read = [&folder](const QByteArray& name, QByteArray* bytes) {
        const StandinFd fd = StandinOpenEntry(folder.Get(), name, O_RDONLY);
        QFile file;
        if (!fd.IsValid() || !file.open(fd.Get(), QIODevice::ReadOnly))
            return false;
        ::fchmod(fd.Get(), StandinFileMode);
        *bytes = file.read(MaxConfigBytes);
        return true;
    };
    static const QRegularExpression pattern(QStringLiteral("^lu(\\d+)_cu(\\d+)\\.cfg$"));
    for (const QByteArray& name : StandinFolderEntries(folder.Get())) {
        const QRegularExpressionMatch match = pattern.match(QFile::decodeName(name));
        if (!match.hasMatch())
            continue;
        QByteArray bytes;
        QByteArray xml;
        if (!read(name, &bytes) || !read(name.left(name.size() - 4) + ".xml", &xml))
            continue;
        dmtGrpc::CaptureConfig config;
        Settings settings;
        QString error;
        if (!config.ParseFromArray(bytes.constData(), bytes.size()) ||
            !StandinTrigger::ParseDocument(xml, settings, error))
            continue;
        Unit& unit = UnitOf({match.captured(1).toUInt(), match.captured(2).toUInt()});
        unit.configured = true;
        unit.document = xml;
        unit.config = config;
        unit.settings = settings;
    }
}

quint32 StandinCaptures::SetConfig(quint32 logicalUnit, quint32 index, const std::string& document,
                                   const dmtGrpc::CaptureConfig& config, QString& detail)
{
    quint64 memory = 0;
    if (!Exists(logicalUnit, index, &memory))
        return DcErr::CaptureUnitUnknown;
    // A name the system would cut at a NUL names no file of the unit's.
    if (config.samplesfile().find('\0') != std::string::npos) {
        detail = QStringLiteral("a NUL character in the samples file name");
        return DcErr::CaptureRefused;
    }
    const QByteArray xml(document.data(), int(document.size()));
    Settings settings;
    if (!StandinTrigger::ParseDocument(xml, settings, detail))
        return DcErr::CaptureRefused;
    const StandinTrigger::ProbeMap map(config);
    const quint64 room = std::min(memory, MaxRunBytes);
    quint64 captureBytes = 0;
    if (map.probes.empty() ||
        !StandinTrigger::CaptureBytesWithin(map, config.datapadding(), settings.samplesPerCapture, room, &captureBytes)) {
        detail =
            map.probes.empty() ? QStringLiteral("no probes") : QStringLiteral("a capture exceeds the capture memory");
        return DcErr::CaptureRefused;
    }
    std::lock_guard<std::mutex> lock(m);
    ReloadFaults();
    if (refuseConfig.count(index)) {
        detail = QStringLiteral("refused on request");
        return DcErr::CaptureRefused;
    }
    Unit& unit = UnitOf({logicalUnit, index});
    if (unit.running && unit.state.state() != 0 && unit.state.state() != 9) {
        detail = QStringLiteral("a capture is running");
        return DcErr::CaptureRefused;
    }
    unit.configured = true;
    unit.document = xml;
    unit.settings = settings;
    unit.config = config;
    unit.config.set_samplesfile(Std(SamplesFileName(QString::fromStdString(config.samplesfile()), index)));
    unit.config.set_transfermode(settings.transferMode);
    unit.config.set_requestednrofcaptures(settings.nrOfCaptures);
    unit.config.set_actualnrofcaptures(std::min(settings.nrOfCaptures, room / captureBytes));
    unit.config.set_samplespercapture(settings.samplesPerCapture);
    unit.config.set_triggerposition(settings.triggerPosition);
    unit.config.set_triggercounter(settings.triggerCounterEnable ? settings.triggerCounterValue : 0);
    unit.config.set_qualificationcounter(settings.qualificationCounterEnable ? settings.qualificationCounterValue
                                                                             : 0);
    Persist(unit);
    s.Log(QStringLiteral("Capture configuration stored for logical unit %1, capture unit %2.")
              .arg(logicalUnit)
              .arg(index));
    return 0;
}

quint32 StandinCaptures::GetConfig(quint32 logicalUnit, quint32 index, dmtGrpc::GetCaptureConfigReply& reply)
{
    if (!Exists(logicalUnit, index, nullptr))
        return DcErr::CaptureUnitUnknown;
    std::lock_guard<std::mutex> lock(m);
    const auto it = units.find({logicalUnit, index});
    const bool found = it != units.end() && it->second->configured;
    reply.set_found(found);
    if (found)
        *reply.mutable_config() = it->second->config;
    return 0;
}

quint32 StandinCaptures::StartStop(quint32 logicalUnit, const std::vector<quint32>& indexes, bool start, bool forced,
                                   bool stop, QString& detail)
{
    for (quint32 index : indexes)
        if (!Exists(logicalUnit, index, nullptr))
            return DcErr::CaptureUnitUnknown;
    std::vector<std::thread> finished;
    const QString outputFolder = OutputFolder(logicalUnit);
    {
        std::lock_guard<std::mutex> lock(m);
        ReloadFaults();
        if (stop) {
            for (quint32 index : indexes) {
                auto it = units.find({logicalUnit, index});
                if (it != units.end())
                    it->second->stopCapture = true;
            }
            wake.notify_all();
            return 0;
        }
        if (!start && !forced)
            return 0;
        if (failStarts > 0) {
            --failStarts;
            detail = QStringLiteral("start failed on request");
            return DcErr::CaptureRefused;
        }
        // All or none: every capture unit must be configured and idle.
        for (quint32 index : indexes) {
            auto it = units.find({logicalUnit, index});
            if (it == units.end() || !it->second->configured)
                return DcErr::CaptureNotConfigured;
            const quint32 st = it->second->state.state();
            if (it->second->running && st != 0 && st != 9) {
                detail = QStringLiteral("a capture is running");
                return DcErr::CaptureRefused;
            }
        }
        for (quint32 index : indexes) {
            Unit* unit = units[{logicalUnit, index}].get();
            if (unit->run.joinable())
                finished.push_back(std::move(unit->run));
            unit->running = true;
            unit->stopCapture = unit->downloadStart = unit->downloadStop = unit->stopEncoding = unit->released = false;
            unit->state = dmtGrpc::CaptureStateReply();
            unit->state.set_success(true);
            unit->state.set_state(1);
            unit->state.set_outputfolder(Std(outputFolder));
        }
    }
    for (std::thread& thread : finished)
        thread.join();
    std::lock_guard<std::mutex> lock(m);
    for (quint32 index : indexes) {
        Unit* unit = units[{logicalUnit, index}].get();
        unit->run = std::thread([this, unit, forced] { Run(unit, forced); });
    }
    s.Log(QStringLiteral("Capture started on logical unit %1 for %2 capture units.")
              .arg(logicalUnit)
              .arg(indexes.size()));
    return 0;
}

quint32 StandinCaptures::State(quint32 logicalUnit, quint32 index, dmtGrpc::CaptureStateReply& reply, QString& detail)
{
    if (!Exists(logicalUnit, index, nullptr))
        return DcErr::CaptureUnitUnknown;
    std::shared_ptr<EncodeRawSamples> encoder;
    {
        std::lock_guard<std::mutex> lock(m);
        ReloadFaults();
        if (failStateReads > 0) {
            --failStateReads;
            detail = QStringLiteral("state read failed on request");
            return DcErr::CaptureRefused;
        }
        const auto it = units.find({logicalUnit, index});
        if (it == units.end()) {
            reply.set_state(0);
            return 0;
        }
        reply = it->second->state;
        encoder = it->second->encoder;
    }
    if (encoder && (reply.state() == 7 || reply.state() == 8))
        reply.set_progress(encoder->Run());
    return 0;
}

quint32 StandinCaptures::Ranges(const dmtGrpc::CaptureRangesRequest& request, dmtGrpc::CaptureRangesReply& reply)
{
    quint64 memory = 0;
    if (!Exists(request.logicalunituuid(), request.captureunitindex(), &memory))
        return DcErr::CaptureUnitUnknown;
    reply.set_success(false);
    if (request.samplewidth() <= 0)
        return 0;
    const quint64 rowBytes = 2 * ((quint64(request.samplewidth()) + 15) / 16);
    const quint64 maxSamples = std::min(memory, MaxRunBytes) / rowBytes;
    const quint64 fifo = request.ipmemory() > 0 ? quint64(request.ipmemory()) : 1024;
    if (maxSamples < 32)
        return 0;
    // Burst: powers of two from 32 up to the smaller of the IP's FIFO and
    // the memory. Stream: 32 up to the memory.
    std::vector<quint64> burst;
    for (quint64 n = 32; n <= std::min(fifo, maxSamples); n *= 2)
        burst.push_back(n);
    if (burst.empty())
        burst.push_back(32);
    const bool stream = request.transfertype() == dmtGrpc::CaptureRangesRequest::Stream;
    for (quint64 n : burst)
        reply.add_samplespercapturelist(n);
    reply.mutable_samplespercapturerange()->set_low(32);
    reply.mutable_samplespercapturerange()->set_high(maxSamples);

    quint64 samples = std::max<quint64>(request.samplespercapture(), 32);
    if (stream) {
        samples = std::min(samples, maxSamples);
    } else {
        quint64 pick = burst.front();
        for (quint64 n : burst)
            if (n <= samples)
                pick = n;
        samples = pick;
    }
    // The value the user changed is kept as far as it fits; the others
    // follow it.
    quint64 captures = std::max<quint64>(request.nrofcaptures(), 1);
    quint64 maxCaptures = std::max<quint64>(1, maxSamples / samples);
    if (request.nrofcaptureschanged() && captures > maxCaptures) {
        captures = std::min(captures, maxSamples / 32);
        quint64 fit = maxSamples / captures;
        if (stream) {
            samples = std::max<quint64>(32, fit);
        } else {
            quint64 pick = burst.front();
            for (quint64 n : burst)
                if (n <= fit)
                    pick = n;
            samples = pick;
        }
        maxCaptures = std::max<quint64>(1, maxSamples / samples);
    }
    captures = std::min(captures, maxCaptures);
    reply.mutable_nrofcapturesrange()->set_low(1);
    reply.mutable_nrofcapturesrange()->set_high(maxCaptures);
    reply.set_nrofcaptures(captures);
    reply.set_samplespercapture(samples);
    reply.mutable_triggerpositionrange()->set_low(0);
    reply.mutable_triggerpositionrange()->set_high(samples - 1);
    reply.set_triggerposition(std::min<quint64>(request.triggerposition(), samples - 1));
    reply.set_success(true);
    return 0;
}

quint32 StandinCaptures::Download(quint32 logicalUnit, quint32 index, bool start, bool stop, QString& detail)
{
    if (!Exists(logicalUnit, index, nullptr))
        return DcErr::CaptureUnitUnknown;
    std::lock_guard<std::mutex> lock(m);
    ReloadFaults();
    if (start && failDownloads > 0) {
        --failDownloads;
        detail = QStringLiteral("download failed on request");
        return DcErr::CaptureRefused;
    }
    const auto it = units.find({logicalUnit, index});
    if (it == units.end() || !it->second->running || it->second->state.state() != 4) {
        if (stop)
            return 0;
        detail = QStringLiteral("no capture waits for its download");
        return DcErr::CaptureRefused;
    }
    if (start)
        it->second->downloadStart = true;
    if (stop)
        it->second->downloadStop = true;
    wake.notify_all();
    return 0;
}

quint32 StandinCaptures::StopEncoding(quint32 logicalUnit, quint32 index)
{
    if (!Exists(logicalUnit, index, nullptr))
        return DcErr::CaptureUnitUnknown;
    std::shared_ptr<EncodeRawSamples> encoder;
    {
        std::lock_guard<std::mutex> lock(m);
        const auto it = units.find({logicalUnit, index});
        if (it == units.end())
            return 0;
        it->second->stopEncoding = true;
        encoder = it->second->encoder;
    }
    wake.notify_all();
    if (encoder)
        encoder->Cancel();
    return 0;
}

quint32 StandinCaptures::Delete(quint32 logicalUnit, quint32 index, bool updateSdf)
{
    if (!Exists(logicalUnit, index, nullptr))
        return DcErr::CaptureUnitUnknown;
    QString base;
    const QString defaultFolder = OutputFolder(logicalUnit);
    {
        std::lock_guard<std::mutex> lock(m);
        const auto it = units.find({logicalUnit, index});
        if (it == units.end())
            return 0;
        const quint32 st = it->second->state.state();
        if (it->second->running && st != 0 && st != 9)
            return DcErr::CaptureRefused;
        const QString name = QString::fromStdString(it->second->config.samplesfile());
        const QString folder = QString::fromStdString(it->second->state.outputfolder());
        base = (folder.isEmpty() ? defaultFolder : folder) + QLatin1Char('/') + QFileInfo(name).completeBaseName();
        it->second->state = dmtGrpc::CaptureStateReply();
        it->second->state.set_success(true);
    }
    // The raw captures go once a database holds them (updateSdf); the
    // database stays: the capture page points the viewer at it right after
    // asking for this. Without one (encoding disabled or aborted) the raw
    // files are the capture: they stay for the fusion tool or a later
    // import. With updateSdf a unit would bring the database up to date
    // here; the stand-in's is complete once encoded.
    // Each found by the walk of its unit path; a folder in a file's place
    // stays.
    if (updateSdf) {
        for (const char* suffix : {".rawd", ".rawi", ".rawt"}) {
            const StandinPlace file = s.storage.Find(base + QLatin1String(suffix), 0, StandinStorage::Access::Remove, nullptr);
            if (file.IsValid() && file.Exists() && !file.IsFolder() && !file.IsFolderItself())
                ::unlinkat(file.Folder(), file.Name().constData(), 0);
        }
    }
    return 0;
}

bool StandinCaptures::Pause(Unit* unit, int ms)
{
    std::unique_lock<std::mutex> lock(m);
    wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return shuttingDown || unit->stopCapture; });
    return !shuttingDown;
}

bool StandinCaptures::HoldIfAsked(Unit* unit, quint32 state)
{
    std::unique_lock<std::mutex> lock(m);
    if (holdInState == 0 || holdInState != state)
        return true;
    wake.wait(lock, [&] { return shuttingDown || unit->stopCapture; });
    return !shuttingDown;
}

void StandinCaptures::SetState(Unit* unit, quint32 state)
{
    std::lock_guard<std::mutex> lock(m);
    unit->state.set_state(state);
}

void StandinCaptures::Run(Unit* unit, bool forced)
{
    std::unique_ptr<RunPlan> plan;
    {
        std::lock_guard<std::mutex> lock(m);
        plan = std::make_unique<RunPlan>(unit->settings, unit->config);
    }
    if (!Capture(unit, *plan, forced) || !WaitForDownload(unit, *plan) || !Transfer(unit, *plan))
        return;
    // Encoding into the signal database, unless the configuration turns it
    // off.
    if (!plan->config.disablewaveencoding() && !Encode(unit, *plan))
        return;
    plan->work.reset();
    std::lock_guard<std::mutex> lock(m);
    unit->state.set_state(9);
    unit->state.set_progress(100);
}

bool StandinCaptures::Capture(Unit* unit, RunPlan& plan, bool forced)
{
    const StandinTrigger::ProbeMap& map = plan.map;
    const Settings& settings = plan.settings;
    const quint64 captures = plan.config.actualnrofcaptures();
    const quint64 samples = settings.samplesPerCapture;
    const quint64 pre = settings.triggerPosition;
    if (!Pause(unit, stepMs))
        return false;
    {
        // More captures than the memory holds: the unit makes those that fit.
        std::lock_guard<std::mutex> lock(m);
        unit->state.set_state(2);
        unit->state.set_overflow(captures < settings.nrOfCaptures);
    }

    // The trigger of every capture: the first sample from the capture's
    // start plus the pre-trigger samples where the trigger equation holds
    // (counted as the trigger counter asks), moved by the trigger delay.
    std::vector<quint64>& triggers = plan.triggers;
    std::vector<quint64> now;
    std::vector<quint64> before;
    quint64 start = 0;
    bool aborted = false;
    for (quint64 c = 0; c < captures && !aborted; ++c) {
        quint64 t = start + pre;
        bool found = forced;
        quint64 count = 0;
        for (quint64 searched = 0; !found && searched < TriggerSearchLimit; ++searched, ++t) {
            map.Values(t, seed, now);
            map.Values(t == 0 ? 0 : t - 1, seed, before);
            if (StandinTrigger::EquationHolds(map, now, before, settings.trigger)) {
                ++count;
                found = !settings.triggerCounterEnable || count >= settings.triggerCounterValue;
                if (found)
                    break;
            } else if (settings.triggerCounterEnable && settings.triggerCounterContiguous) {
                count = 0;
            }
        }
        if (!found) {
            // No trigger in reach: the unit waits until it is stopped.
            while (Pause(unit, stepMs)) {
                std::lock_guard<std::mutex> lock(m);
                if (unit->stopCapture)
                    break;
            }
            aborted = true;
            if (!Pause(unit, 0))
                return false;
            break;
        }
        t += quint64(std::max(0, settings.triggerDelay));
        triggers.push_back(t);
        start = t - pre + samples;
        {
            std::lock_guard<std::mutex> lock(m);
            if (unit->stopCapture || shuttingDown) {
                aborted = true;
                break;
            }
            unit->state.set_state(3);
            unit->state.set_capturenr(c + 1);
            unit->state.set_samplenr((c + 1) * samples);
            unit->state.set_progress(quint32((c + 1) * 100 / captures));
        }
        if (!HoldIfAsked(unit, 3) || !Pause(unit, stepMs))
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        if (unit->stopCapture || aborted) {
            unit->state.set_captureaborted(true);
            if (triggers.empty()) {
                unit->state.set_state(0);
                unit->running = false;
                return false;
            }
        }
        // The captures made so far go on to the transfer.
        unit->stopCapture = false;
        unit->state.set_state(4);
    }
    return true;
}

bool StandinCaptures::WaitForDownload(Unit* unit, const RunPlan& plan)
{
    // Manual data download: the captures wait on the unit until the client
    // asks for them.
    if (!plan.config.manualdatadownload())
        return true;
    while (true) {
        if (!Pause(unit, stepMs))
            return false;
        std::lock_guard<std::mutex> lock(m);
        // A capture stop now ends the run as a download stop does.
        // Nobody will ask for the download of a released session's
        // captures: they are transferred, not thrown away.
        if (unit->downloadStart || unit->released)
            return true;
        if (unit->downloadStop || unit->stopCapture) {
            unit->state.set_transferaborted(true);
            unit->state.set_state(9);
            return false;
        }
    }
}

bool StandinCaptures::Transfer(Unit* unit, RunPlan& plan)
{
    const StandinTrigger::ProbeMap& map = plan.map;
    const Settings& settings = plan.settings;
    const quint64 samples = settings.samplesPerCapture;
    const quint64 pre = settings.triggerPosition;
    std::vector<quint64> now;
    std::vector<quint64> before;
    // Transfer: the raw files, captures back to back.
    SetState(unit, 5);
    if (!HoldIfAsked(unit, 5))
        return false;
    QString unitFolder;
    {
        std::lock_guard<std::mutex> lock(m);
        unitFolder = QString::fromStdString(unit->state.outputfolder());
    }
    // The folder as the walk of its unit path reaches it, in HOME (a user's
    // place: the project's name is the client's), made as needed.
    QString folder;
    int folderError = 0;
    plan.folder = s.storage.MakeFolder(unitFolder, 0, nullptr, &folderError, &folder);
    if (plan.folder.IsValid()) {
        plan.work = std::make_unique<StandinWorkFolder>(plan.folder.Get());
        folderError = plan.work->IsValid() ? 0 : errno;
    }
    plan.baseName = QFileInfo(QString::fromStdString(plan.config.samplesfile())).completeBaseName();
    plan.base = (folder.isEmpty() ? unitFolder : folder) + QLatin1Char('/') + plan.baseName;
    const int work = plan.work ? plan.work->Get() : -1;
    StandinSaveFile rawd(work, plan.FileName(".rawd"));
    StandinSaveFile rawt(work, plan.FileName(".rawt"));
    // The system's reason for the first step that failed, for the log.
    QString why;
    const auto failed = [&why](const QString& reason) {
        if (why.isEmpty())
            why = reason.isEmpty() ? QStringLiteral("unknown reason") : reason;
        return false;
    };
    bool written = plan.work && plan.work->IsValid();
    if (!written)
        failed(QString::fromLocal8Bit(std::strerror(folderError ? folderError : EIO)));
    written = written && (rawd.Open() || failed(rawd.FailureReason())) && (rawt.Open() || failed(rawt.FailureReason()));
    const quint64 rowBytes = RawCaptureFiles::PaddedRowBytes(map.rowBits, plan.config.datapadding());
    QByteArray row(int(rowBytes), '\0');
    const bool qualify = settings.storageQualification;
    for (size_t c = 0; written && c < plan.triggers.size(); ++c) {
        quint64 t = plan.triggers[c] - pre;
        quint64 skipped = 0;
        for (quint64 k = 0; k < samples; ++t) {
            map.Values(t, seed, now);
            // Storage qualification keeps the samples after the trigger
            // where the qualification equation holds.
            // After as many refused samples in a row as a trigger may be
            // looked for, the rest is kept as it comes.
            if (qualify && k > pre && t > 0 && skipped < TriggerSearchLimit) {
                map.Values(t - 1, seed, before);
                if (!StandinTrigger::EquationHolds(map, now, before, settings.qualification)) {
                    ++skipped;
                    continue;
                }
            }
            skipped = 0;
            row.fill('\0');
            int bit = 0;
            for (size_t p = 0; p < map.probes.size(); ++p) {
                for (int b = 0; b < map.probes[p].width; ++b, ++bit)
                    if (b < 64 && ((now[p] >> b) & 1u))
                        row[bit / 8] = char(row[bit / 8] | (1 << (bit % 8)));
            }
            written = rawd.Write(row) || failed(rawd.FailureReason());
            ++k;
        }
        QByteArray timing(8, '\0');
        const quint32 number = quint32(c);
        const quint32 counter = quint32(plan.triggers[c]);
        for (int i = 0; i < 4; ++i) {
            timing[i] = char((number >> (8 * i)) & 0xFF);
            timing[4 + i] = char((counter >> (8 * i)) & 0xFF);
        }
        written = written && (rawt.Write(timing) || failed(rawt.FailureReason()));
        std::lock_guard<std::mutex> lock(m);
        unit->state.set_progress(quint32((c + 1) * 100 / plan.triggers.size()));
    }
    QString commitWhy;
    written = written && (rawd.Commit(&commitWhy) || failed(commitWhy)) && (rawt.Commit(&commitWhy) || failed(commitWhy));
    // The info file: trigger probes first, as in the rows.
    StandinSaveFile rawi(work, plan.FileName(".rawi"));
    if (written && !rawi.Open())
        written = failed(rawi.FailureReason());
    if (written) {
        QByteArray info;
        QXmlStreamWriter xml(&info);
        xml.setAutoFormatting(true);
        xml.writeStartElement(QStringLiteral("RawDataInfo"));
        xml.writeAttribute(QStringLiteral("Uuid"), RawCaptureFiles::InfoFileType.toString(QUuid::WithBraces));
        xml.writeStartElement(QStringLiteral("Signals"));
        for (const bool triggerProbes : {true, false}) {
            for (const dmtGrpc::ProbeInfo& p : plan.config.probe()) {
                if (p.istrigger() != triggerProbes)
                    continue;
                xml.writeEmptyElement(QStringLiteral("Signal"));
                xml.writeAttribute(QStringLiteral("Name"), QString::fromStdString(p.name()));
                xml.writeAttribute(QStringLiteral("Width"), QString::number(p.width()));
            }
        }
        xml.writeEndElement();
        xml.writeEmptyElement(QStringLiteral("Capture"));
        xml.writeAttribute(QStringLiteral("NrOfCaptures"), QString::number(plan.triggers.size()));
        xml.writeAttribute(QStringLiteral("SamplesPerCapture"), QString::number(samples));
        xml.writeAttribute(QStringLiteral("TriggerPosition"), QString::number(pre));
        xml.writeAttribute(QStringLiteral("TriggerLatency"), QString::number(plan.config.triggerlatency()));
        xml.writeAttribute(QStringLiteral("SamplingFrequency"), QString::number(plan.config.samplingfrequency()));
        xml.writeAttribute(QStringLiteral("CrossTriggerFrequency"),
                           QString::number(plan.config.crosstriggerfrequency()));
        xml.writeAttribute(QStringLiteral("SignalPadding"), QString::number(plan.config.datapadding()));
        xml.writeEndElement();
        written = (rawi.Write(info) || failed(rawi.FailureReason())) && (rawi.Commit(&commitWhy) || failed(commitWhy));
    }
    // In place, the info file last: a reader that finds it finds the rest.
    // The names are replaced as they stand, a link among them too.
    for (const char* suffix : {".rawd", ".rawt", ".rawi"})
        written = written
                  && (plan.work->LinkOut(plan.FileName(suffix), plan.folder.Get(), plan.FileName(suffix))
                      || failed(QString::fromLocal8Bit(std::strerror(errno))));
    if (!written) {
        plan.work.reset();
        std::lock_guard<std::mutex> lock(m);
        // Nothing of the run is stored: no capture is counted, so that the
        // client does not take the captures for made and stored.
        unit->state.set_transferaborted(true);
        unit->state.set_capturenr(0);
        unit->state.set_samplenr(0);
        unit->state.set_state(9);
        s.Log(QStringLiteral("Failed to write the raw capture files %1.*: %2").arg(plan.base, why));
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        unit->state.set_state(6);
    }
    return Pause(unit, stepMs);
}

bool StandinCaptures::Encode(Unit* unit, RunPlan& plan)
{
    const quint64 pre = plan.settings.triggerPosition;
    {
        auto encoder = std::make_shared<EncodeRawSamples>();
        bool stoppedBefore = false;
        {
            std::lock_guard<std::mutex> lock(m);
            unit->state.set_state(7);
            unit->state.set_progress(0);
            stoppedBefore = unit->stopEncoding || shuttingDown;
            if (!stoppedBefore)
                unit->encoder = encoder;
        }
        if (stoppedBefore) {
            plan.work.reset();
            std::lock_guard<std::mutex> lock(m);
            unit->state.set_encodingaborted(true);
            unit->state.set_state(9);
            return false;
        }
        // The encoder works by name in the run's own folder, on the raw
        // files made there and a copy of the wave configuration beside the
        // database (its bus edits carry over), so that no name another has
        // put in the output folder leads it anywhere.
        const bool hadWaveConfig = CopyEntry(plan.folder.Get(), plan.FileName(".cfg"), plan.work->Get());
        CaptureConfigDrune record;
        for (const dmtGrpc::ProbeInfo& p : plan.config.probe())
            record.probes.append({QString::fromStdString(p.name()), qint32(p.width()), p.istrigger()});
        record.samplesFile = plan.work->ProcPath() + QLatin1Char('/') + plan.baseName + QStringLiteral(".sdf");
        record.dataPadding = qint32(plan.config.datapadding());
        record.nrOfCaptures = plan.triggers.size();
        record.triggerPosition = pre;
        record.samplingFrequency = plan.config.samplingfrequency();
        record.crossTriggerFrequency = plan.config.crosstriggerfrequency();
        record.triggerLatency = plan.config.triggerlatency();
        const ZarRes res = encoder->Encode(0, record);
        bool stopped = false;
        {
            std::lock_guard<std::mutex> lock(m);
            unit->encoder.reset();
            stopped = unit->stopEncoding || shuttingDown;
            unit->state.set_state(8);
        }
        const bool placed = !stopped && !res.HasError()
                            && plan.work->MoveOut(plan.FileName(".sdf.tmp"), plan.folder.Get(), plan.FileName(".sdf"));
        if (!placed) {
            plan.work.reset();
            std::lock_guard<std::mutex> lock(m);
            unit->state.set_encodingaborted(true);
            unit->state.set_state(9);
            if (!stopped) {
                ZarRes reason = res;
                QString text = reason.MessagesText(false).trimmed();
                if (text.isEmpty() && !res.HasError())
                    text = QString::fromLocal8Bit(std::strerror(errno));
                s.Log(QStringLiteral("Encoding of %1.sdf failed: %2").arg(plan.base, text.replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
            return false;
        }
        // A wave configuration that the new signals do not fit goes with
        // the database it belonged to, now that the new one is in place.
        if (hadWaveConfig && !encoder->StaleWaveConfig().isEmpty())
            ::unlinkat(plan.folder.Get(), plan.FileName(".cfg").constData(), 0);
    }
    plan.work.reset();
    return true;
}

// ---------------------------------------------------------------------------
// The management service's capture calls

StandinDmtService::~StandinDmtService() = default;

namespace {

std::vector<quint32> Indexes(const google::protobuf::RepeatedField<google::protobuf::uint32>& list)
{
    return std::vector<quint32>(list.begin(), list.end());
}

}  // namespace

// Each call checks its caller under the state's lock, then leaves the lock
// before the capture units are touched; a refusal goes back under the lock.
#define STANDIN_CAPTURE_REFUSAL(code, detail) \
    if (code != 0) {                          \
        lock.lock();                          \
        SetError(*c, code, detail);           \
        return Ok;                            \
    }

grpc::Status StandinDmtService::SetCaptureConfig(grpc::ServerContext*, const dmtGrpc::SetCaptureConfigRequest* req,
                                                 dmtGrpc::SuccessReply* reply)
{
    if (req->ByteSizeLong() > size_t(MaxConfigBytes))
        return TooLarge();
    STANDIN_CALLER(req->userid())
    if (!HoldsLogicalUnit(s, *c, req->logicalunituuid()))
        return Ok;
    lock.unlock();
    QString detail;
    const quint32 code = captures->SetConfig(req->logicalunituuid(), req->captureunitindex(), req->document(),
                                             req->config(), detail);
    STANDIN_CAPTURE_REFUSAL(code, detail)
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::GetCaptureConfig(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest* req,
                                                 dmtGrpc::GetCaptureConfigReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    const quint32 code = captures->GetConfig(req->logicalunituuid(), req->captureunitindex(), *reply);
    STANDIN_CAPTURE_REFUSAL(code, QString())
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::CaptureStartStop(grpc::ServerContext*, const dmtGrpc::CaptureStartStopRequest* req,
                                                 dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    QString detail;
    const quint32 code = captures->StartStop(req->logicalunituuid(), Indexes(req->captureunitindex()), req->start(),
                                             req->forcedstart(), req->stop(), detail);
    STANDIN_CAPTURE_REFUSAL(code, detail)
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::CaptureState(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest* req,
                                             dmtGrpc::CaptureStateReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    QString detail;
    const quint32 code = captures->State(req->logicalunituuid(), req->captureunitindex(), *reply, detail);
    STANDIN_CAPTURE_REFUSAL(code, detail)
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::GetCaptureRanges(grpc::ServerContext*, const dmtGrpc::CaptureRangesRequest* req,
                                                 dmtGrpc::CaptureRangesReply* reply)
{
    STANDIN_USER(req)
    lock.unlock();
    const quint32 code = captures->Ranges(*req, *reply);
    STANDIN_CAPTURE_REFUSAL(code, QString())
    return Ok;
}

grpc::Status StandinDmtService::CaptureDownload(grpc::ServerContext*, const dmtGrpc::CaptureDownloadRequest* req,
                                                dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    QString detail;
    const quint32 code =
        captures->Download(req->logicalunituuid(), req->captureunitindex(), req->start(), req->stop(), detail);
    STANDIN_CAPTURE_REFUSAL(code, detail)
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::EncodingStop(grpc::ServerContext*, const dmtGrpc::CaptureUnitRequest* req,
                                             dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    const quint32 code = captures->StopEncoding(req->logicalunituuid(), req->captureunitindex());
    STANDIN_CAPTURE_REFUSAL(code, QString())
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::CaptureDelete(grpc::ServerContext*, const dmtGrpc::CaptureDeleteRequest* req,
                                              dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    lock.unlock();
    const quint32 code = captures->Delete(req->logicalunituuid(), req->captureunitindex(), req->updatesdf());
    STANDIN_CAPTURE_REFUSAL(code, QString())
    reply->set_success(true);
    return Ok;
}
