// The stand-in's memory allocation, link diagnostics (IBERT and eye scans)
// and exports of signal databases. The stand-in has no transceivers and
// decodes no databases: its IBERT counts bits while a channel runs, its eye
// scans give a fixed eye shape, and an export writes a file that names what
// was asked. What a client relies on is served as a unit would: rights,
// refusals, progress, abort and the output file.
#include "StandinCalls.h"
#include "StandinLeftovers.h"
#include "StandinSdfExport.h"

#include "config/CfgDBTxDiffCtrl.h"

#include <QFile>
#include <QElapsedTimer>
#include <QSet>
#include <QFileInfo>
#include <QThread>

#include <cmath>

#include <fcntl.h>

namespace {

// A smooth eye: open in the middle, closed at the edges.
double EyeValue(quint32 x, quint32 y, quint32 xSteps, quint32 ySteps)
{
    const double dx = 2.0 * x / qMax(1u, xSteps - 1) - 1.0;
    const double dy = 2.0 * y / qMax(1u, ySteps - 1) - 1.0;
    return std::pow(10.0, -12.0 * qMax(0.0, 1.0 - dx * dx - dy * dy));
}

}  // namespace

// ---------------------------------------------------------------------------
// Memory

grpc::Status StandinDmtService::LinkMemoryAllocation(grpc::ServerContext*,
                                                     const dmtGrpc::LinkMemoryAllocationRequest* req,
                                                     dmtGrpc::LinkMemoryAllocationReply* reply)
{
    // Any logged-in user may divide the memory of a logical unit, but only
    // while holding the session that has it.
    STANDIN_HOLDER(req)
    dmtGrpc::LogicalUnit* unit = s.FindLogicalUnit(req->logicalunituuid());
    qint64 total = 0;
    for (const dmtGrpc::MemorySegment& segment : req->memorysegment()) {
        bool known = false;
        for (const dmtGrpc::CaptureUnitInfo& cu : unit->captureunit())
            known = known || qint64(cu.uuid()) == qint64(segment.uuid());
        if (!known || segment.size() < 0) {
            SetError(*c, DcErr::MemoryAllocation,
                     !known ? QStringLiteral("capture unit %1 is not one of logical unit %2")
                                  .arg(segment.uuid())
                                  .arg(req->logicalunituuid())
                            : QStringLiteral("capture unit %1: %2 MBytes is no size").arg(segment.uuid()).arg(segment.size()),
                     s.name);
            return Ok;
        }
        total += segment.size();
    }
    if (total > qint64(unit->memory())) {
        SetError(*c, DcErr::MemoryAllocation,
                 QStringLiteral("%1 MBytes asked, %2 MBytes available").arg(total).arg(unit->memory()), s.name);
        return Ok;
    }
    for (const dmtGrpc::MemorySegment& segment : req->memorysegment())
        for (dmtGrpc::CaptureUnitInfo& cu : *unit->mutable_captureunit())
            if (qint64(cu.uuid()) == qint64(segment.uuid()))
                cu.set_memory(quint32(segment.size()));
    s.Log(QStringLiteral("Memory of logical unit %1 divided by '%2'.")
              .arg(req->logicalunituuid())
              .arg(StandinState::LogName(c->userName)));
    reply->set_success(true);
    return Ok;
}

// ---------------------------------------------------------------------------
// IBERT and eye scans

namespace {

// Checks the channel indexes of a request against the lanes the logical
// unit uses (channel n is its n-th lane); records the refusal as the
// caller's last error otherwise. Under the unit's lock.
template <typename Indexes>
bool LanesOfLogicalUnit(StandinState& s, StandinConnection& c, quint32 logicalUnitUuid, const Indexes& indexes)
{
    const dmtGrpc::LogicalUnit* unit = s.FindLogicalUnit(logicalUnitUuid);
    const int lanes = unit ? unit->usedlanes_size() : 0;
    for (const auto index : indexes) {
        if (index < 0 || qint64(index) >= lanes) {
            SetError(c, DcErr::Refused,
                     QStringLiteral("channel %1 is not one of the %2 lanes of logical unit %3")
                         .arg(qint64(index))
                         .arg(lanes)
                         .arg(logicalUnitUuid));
            return false;
        }
    }
    return true;
}

// Whether a TX differential swing (mV) is one that a transceiver offers:
// a value of the swing list of a transceiver family and type, which the
// client's link settings choose from. 0 asks for the transceiver's own
// default, as a client sends whose link settings have no list.
bool OfferedTxSwing(quint32 millivolts)
{
    static const QSet<qint32> offered = [] {
        QSet<qint32> values;
        for (int series = 0; series < 4; ++series) {
            for (const char* type : {"GTP", "GTH", "GTX", "GTY", "GTYP", "GTM"}) {
                CfgDBTxDiffCtrl swing;
                swing.SetFamily(series == 1, series == 2, series == 3, QString::fromLatin1(type));
                for (qint32 value : swing.AllowedValues())
                    values.insert(value);
            }
        }
        return values;
    }();
    return millivolts == 0 || (millivolts <= quint32(INT_MAX) && offered.contains(qint32(millivolts)));
}

// The channels of one logical unit in the unit's table.
template <typename Map>
auto ChannelsOf(Map& ibert, quint32 logicalUnitUuid)
{
    return std::make_pair(ibert.lower_bound({logicalUnitUuid, 0u}), ibert.upper_bound({logicalUnitUuid, ~0u}));
}

}  // namespace

grpc::Status StandinDmtService::IbertConfig(grpc::ServerContext*, const dmtGrpc::IbertConfigRequest* req,
                                            dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    std::vector<qint64> indexes;
    for (const dmtGrpc::IbertConfig& config : req->config())
        indexes.push_back(config.channelindex());
    if (!LanesOfLogicalUnit(s, *c, req->logicalunituuid(), indexes))
        return Ok;
    // A pattern the unit does not know, or a swing no transceiver has, sets
    // nothing, as a number that does not fit its field.
    for (const dmtGrpc::IbertConfig& config : req->config()) {
        if (!dmtGrpc::IbertConfig::PrbsType_IsValid(config.prbstype())) {
            SetError(*c, DcErr::Refused,
                     QStringLiteral("channel %1: pattern %2 is unknown").arg(config.channelindex()).arg(config.prbstype()));
            return Ok;
        }
        if (!OfferedTxSwing(config.txdiffctrl())) {
            SetError(*c, DcErr::Refused,
                     QStringLiteral("channel %1: a TX swing of %2 mV is none that a transceiver offers")
                         .arg(config.channelindex())
                         .arg(config.txdiffctrl()));
            return Ok;
        }
    }
    // Still under the unit's lock: the session cannot be released, and its
    // channels freed, in between.
    std::lock_guard<std::mutex> channels(s.ibertMutex);
    for (const dmtGrpc::IbertConfig& config : req->config()) {
        StandinIbertChannel& channel = s.ibert[{req->logicalunituuid(), config.channelindex()}];
        // The actions of a configuration happen once, when it comes; what
        // stays of it are the channel's settings.
        channel.config = config;
        channel.config.set_resetstats(false);
        channel.config.set_txreset(false);
        channel.config.set_rxreset(false);
        channel.config.set_txinjecterror(false);
        if (config.resetstats()) {
            channel.bits = 0;
            channel.errors = 0;
            channel.injected = 0;
        }
        if (config.txinjecterror())
            ++channel.injected;
    }
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::IbertControl(grpc::ServerContext*, const dmtGrpc::IbertControlRequest* req,
                                             dmtGrpc::SuccessReply* reply)
{
    STANDIN_HOLDER(req)
    std::lock_guard<std::mutex> channels(s.ibertMutex);
    for (qint32 index : req->channelindex()) {
        if (index < 0 || !s.ibert.count({req->logicalunituuid(), quint32(index)})) {
            SetError(*c, DcErr::Refused, QStringLiteral("channel %1 is not configured").arg(index));
            return Ok;
        }
    }
    for (qint32 index : req->channelindex()) {
        StandinIbertChannel& channel = s.ibert[{req->logicalunituuid(), quint32(index)}];
        if (req->restart()) {
            channel.bits = 0;
            channel.errors = 0;
        }
        if (req->start() || req->restart())
            channel.running = true;
        if (req->stop())
            channel.running = false;
    }
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::IbertState(grpc::ServerContext*, const dmtGrpc::IbertStateRequest* req,
                                           dmtGrpc::IbertStateReply* reply)
{
    STANDIN_HOLDER(req)
    // The counters have a lock of their own: other users' calls go on
    // meanwhile.
    lock.unlock();
    std::lock_guard<std::mutex> channels(s.ibertMutex);
    const auto range = ChannelsOf(s.ibert, req->logicalunituuid());
    for (auto entry = range.first; entry != range.second; ++entry) {
        StandinIbertChannel& channel = entry->second;
        // Every read of a running channel counts another gigabit, and each
        // error injected since as one error.
        if (channel.running) {
            channel.bits += 1e9;
            channel.errors += channel.injected;
            channel.injected = 0;
        }
        dmtGrpc::IbertStateReply::State* state = reply->add_state();
        state->set_channelindex(entry->first.second);
        state->set_locked(channel.running);
        state->set_bits(channel.bits);
        state->set_errors(channel.errors);
        state->set_biterrorrate(channel.bits > 0 ? channel.errors / channel.bits : 0);
    }
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::EyeScanControl(grpc::ServerContext*, const dmtGrpc::EyeScanControlRequest* req,
                                               dmtGrpc::EyeScanControlReply* reply)
{
    STANDIN_HOLDER(req)
    std::vector<qint64> indexes;
    for (const dmtGrpc::EyeScanControlRequest::Config& config : req->config())
        indexes.push_back(config.chid());
    if (!LanesOfLogicalUnit(s, *c, req->logicalunituuid(), indexes))
        return Ok;
    for (const dmtGrpc::EyeScanControlRequest::Config& config : req->config()) {
        if (!dmtGrpc::EyeScanControlRequest::ScanType_IsValid(config.scantype())) {
            SetError(*c, DcErr::Refused,
                     QStringLiteral("channel %1: scan type %2 is unknown").arg(config.chid()).arg(config.scantype()));
            return Ok;
        }
    }
    std::lock_guard<std::mutex> channels(s.ibertMutex);
    for (const dmtGrpc::EyeScanControlRequest::Config& config : req->config()) {
        StandinIbertChannel& channel = s.ibert[{req->logicalunituuid(), config.chid()}];
        const quint32 steps = config.scantype() == dmtGrpc::EyeScanControlRequest::HighRes ? 64 : 16;
        channel.xSteps = req->stop() ? 0 : steps;
        channel.ySteps = req->stop() ? 0 : steps;
        dmtGrpc::EyeScanControlReply::Config* out = reply->add_config();
        out->set_chid(config.chid());
        out->set_xsteps(channel.xSteps);
        out->set_ysteps(channel.ySteps);
    }
    reply->set_success(true);
    return Ok;
}

grpc::Status StandinDmtService::EyeScanValue(grpc::ServerContext* ctx, const dmtGrpc::EyeScanValueRequest* req,
                                             grpc::ServerWriter<dmtGrpc::EyeScanValueReply>* writer)
{
    quint32 xSteps = 0;
    quint32 ySteps = 0;
    StandinStreamSlot slot(s);
    {
        if (Oversized(*req))
            return TooLarge();
        Lock lock(s.mutex);
        std::shared_ptr<StandinConnection> c = s.Caller(req->userid());
        if (!c)
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "user not connected");
        if (!TakeStreamSlot(slot, c))
            return TooManyCalls();
        if (!HoldsLogicalUnit(s, *c, req->logicalunituuid()))
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "refused; see the last error");
        // A client opens the value stream of a channel before it starts the
        // scan: a channel that IBERT knows is accepted and waits for it.
        std::lock_guard<std::mutex> channels(s.ibertMutex);
        if (!s.ibert.count({req->logicalunituuid(), req->channelindex()})) {
            SetError(*c, DcErr::Refused, QStringLiteral("no eye scan started on channel %1").arg(req->channelindex()));
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "refused; see the last error");
        }
    }
    dmtGrpc::EyeScanValueReply started;
    started.set_started(true);
    if (!writer->Write(started))
        return grpc::Status::CANCELLED;
    QElapsedTimer waited;
    waited.start();
    while (xSteps == 0 || ySteps == 0) {
        if (ctx->IsCancelled())
            return grpc::Status::CANCELLED;
        if (waited.elapsed() > 30000)
            return grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "no eye scan started");
        {
            std::lock_guard<std::mutex> channels(s.ibertMutex);
            const auto it = s.ibert.find({req->logicalunituuid(), req->channelindex()});
            if (it != s.ibert.end()) {
                xSteps = it->second.xSteps;
                ySteps = it->second.ySteps;
            }
        }
        if (xSteps == 0 || ySteps == 0)
            QThread::msleep(5);
    }
    // One reply per row of the grid.
    for (quint32 y = 0; y < ySteps; ++y) {
        if (ctx->IsCancelled())
            return grpc::Status::CANCELLED;
        dmtGrpc::EyeScanValueReply row;
        for (quint32 x = 0; x < xSteps; ++x) {
            dmtGrpc::EyeScanValueReply::Value* value = row.add_values();
            value->set_chid(req->channelindex());
            value->set_xpos(x);
            value->set_ypos(y);
            value->set_value(EyeValue(x, y, xSteps, ySteps));
        }
        row.set_done(y + 1 == ySteps);
        if (!writer->Write(row))
            return grpc::Status::CANCELLED;
    }
    return Ok;
}

// ---------------------------------------------------------------------------
// Exports

grpc::Status StandinDmtService::SdfExport(grpc::ServerContext* ctx, const dmtGrpc::SdfExportRequest* req,
                                          grpc::ServerWriter<dmtGrpc::SdfExportReply>* writer)
{
    dmtGrpc::SdfExportReply refused;
    refused.set_done(true);
    std::shared_ptr<StandinConnection> c;
    int stepMs = 0;
    int role = 0;
    StandinStreamSlot slot(s);
    {
        if (Oversized(*req))
            return TooLarge();
        Lock lock(s.mutex);
        c = s.Caller(req->userid());
        if (!c)
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "user not connected");
        if (!TakeStreamSlot(slot, c))
            return TooManyCalls();
        c->exportAbort = false;
        stepMs = s.exportStepMs;
        role = c->role;
    }
    auto refuse = [&](quint32 code, const QString& detail, const QString& subject = QString()) {
        Lock lock(s.mutex);
        SetError(*c, code, detail, subject);
        lock.unlock();
        writer->Write(refused);
        return Ok;
    };
    auto refusePath = [&](StandinStorage::Refusal refusal, quint32 code, const QString& clientPath) {
        Lock lock(s.mutex);
        SetPathError(*c, refusal, code, clientPath);
        lock.unlock();
        writer->Write(refused);
        return Ok;
    };
    // The database is read, the export written beside it, as a change of
    // its folder: the database opened where the walk of its path leads, the
    // export made in a folder of the unit's own there and moved in place
    // by descriptor.
    const QString clientPath = QStr(req->path());
    const QString given = ShownPath(clientPath);
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    StandinPlace place;
    const StandinFd source =
        s.storage.OpenFile(clientPath, role, StandinStorage::Access::Read, O_RDONLY, &refusal, nullptr, &place);
    if (refusal != StandinStorage::Refusal::None)
        return refusePath(refusal, DcErr::FileNotFound, clientPath);
    if (!source.IsValid())
        return refuse(DcErr::FileNotFound, given);
    const bool vcd = req->format() == dmtGrpc::SdfExportRequest::Vcd;
    const QFileInfo info(place.Local());
    const QString targetFile = info.completeBaseName() + (vcd ? QStringLiteral(".vcd") : QStringLiteral(".csv"));
    const QString targetLocal = info.absolutePath() + QLatin1Char('/') + targetFile;
    const QString targetName = s.storage.ToUnitPath(targetLocal);
    if (!s.storage.MayChange(role, targetLocal))
        return refusePath(StandinStorage::Refusal::NotAllowed, DcErr::FileWrite, targetName);
    StandinSdfExportJob job;
    job.source = source.ProcPath();
    job.rangeType = req->rangetype();
    job.ranges = QStr(req->ranges());
    job.signalSelection = req->signalselection();
    for (const quint32 id : req->signalid())
        job.signalIds.append(id);
    job.format = int(req->format());
    job.radix = int(req->radix());
    // A request the unit cannot carry out as asked, or that the database
    // does not hold, is refused at once, before any file is written.
    QString why;
    switch (StandinCheckSdfExport(job, &why)) {
    case StandinSdfExportCheck::Acceptable:
        break;
    case StandinSdfExportCheck::Unreadable:
        return refuse(DcErr::FileOpen, given + QStringLiteral(": ") + why, given);
    case StandinSdfExportCheck::Refused:
        return refuse(DcErr::Refused, why);
    }

    for (quint32 progress = 0; progress < 100; progress += 25) {
        {
            Lock lock(s.mutex);
            if (c->exportAbort || !c->open) {
                dmtGrpc::SdfExportReply aborted;
                aborted.set_done(true);
                aborted.set_aborted(true);
                aborted.set_progress(progress);
                lock.unlock();
                writer->Write(aborted);
                return Ok;
            }
        }
        dmtGrpc::SdfExportReply step;
        step.set_progress(progress);
        if (!writer->Write(step))
            return grpc::Status::CANCELLED;
        for (int waited = 0; waited < stepMs && !ctx->IsCancelled(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin(10, stepMs - waited)));
    }

    // What an export cut off by a kill left beside the database goes first.
    StandinRemoveLeftWorkIn(s, place.Folder(), QStringLiteral("beside ") + StandinState::LogName(given));
    const StandinWorkFolder work(place.Folder());
    const QByteArray targetBytes = QFile::encodeName(targetFile);
    job.target = work.ProcPath() + QLatin1Char('/') + targetFile;
    if (!work.IsValid() || !StandinWriteSdfExport(job, &why) || !work.MoveOut(targetBytes, place.Folder(), targetBytes))
        return refuse(DcErr::FileWrite, ShownPath(targetName) + QStringLiteral(": ") + (why.isEmpty() ? SystemReason(errno) : why));
    dmtGrpc::SdfExportReply done;
    done.set_progress(100);
    done.set_done(true);
    done.set_success(true);
    done.set_outputfile(Std(targetName));
    writer->Write(done);
    return Ok;
}

grpc::Status StandinDmtService::SdfExportAbort(grpc::ServerContext*, const dmtGrpc::UserRequest* req,
                                               dmtGrpc::SuccessReply* reply)
{
    STANDIN_USER(req)
    c->exportAbort = true;
    reply->set_success(true);
    return Ok;
}
