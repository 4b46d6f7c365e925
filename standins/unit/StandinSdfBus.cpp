// The stand-in's bus edits of signal database files in its storage: the
// same edits that the client makes on a local file (SdfIntf), made here on
// the unit's file, with the progress streamed while they run.
//
// Requests and replies (SdfBusRequest, SdfBusReply):
// - SdfCreateBus: memberId the members, bit 0 first; busId the id asked
//   for (0: a new one); busName. The reply's busId is the bus's id.
// - SdfExpandBus: busId the bus; memberId the ids asked for, one per bit
//   (else new ones). The reply's memberId are the members' ids.
// - SdfSwapBus: busId the bus; memberId, when given, its first entry the
//   id asked for the swapped bus (0: a new one). The reply's busId is the
//   swapped bus's id.
// Progress replies (progress set, done false) come while the edit runs;
// the last reply has done set, and success tells how the edit ended. A
// refused edit leaves its reason as the caller's last error.
#include "StandinCalls.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>

namespace {

using SdfBusEdit = std::function<int(SdfIntf& sdf, std::atomic<quint8>* progress, dmtGrpc::SdfBusReply& reply)>;
// Why the database does not take an edit as asked (empty when it would:
// the edit then failed in writing the file), read after the edit refused.
using SdfBusRefusal = std::function<QString(SdfIntf& sdf)>;

// Whether an id names a signal of the database (not a placeholder).
QString TakenBy(SdfIntf& sdf, quint32 id)
{
    const SdfSignal* signal = sdf.SignalById(id);
    if (!signal || signal->kind == 0)
        return QString();
    return QStringLiteral("id %1 is taken by signal '%2'").arg(id).arg(StandinState::LogName(signal->name));
}

// Why a signal of the database is no bus to expand or swap: none, or one
// without values; empty when it is one.
QString NoBusToEdit(SdfIntf& sdf, quint32 busId)
{
    const SdfSignal* bus = sdf.SignalById(busId);
    if (!bus || bus->kind == 0 || bus->width < 1)
        return QStringLiteral("signal %1 is no bus of the database").arg(busId);
    if (!sdf.SeekSignal(busId, 0))
        return QStringLiteral("bus %1 holds no values").arg(busId);
    return QString();
}

// One edit at a time: two appends to one file at once would corrupt it.
std::mutex& SdfBusEditMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Ends the edit's stream with a failure; the reason is already the
// caller's last error.
void SdfBusFailed(grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer)
{
    dmtGrpc::SdfBusReply last;
    last.set_done(true);
    last.set_success(false);
    writer->Write(last);
}

void SdfBusRefuse(StandinState& s, StandinConnection& c, quint32 code, const QString& detail, const QString& subject,
                  grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer)
{
    {
        Lock lock(s.mutex);
        SetError(c, code, detail, subject);
    }
    SdfBusFailed(writer);
}

grpc::Status ServeSdfBusEdit(StandinState& s, grpc::ServerContext* ctx, const dmtGrpc::SdfBusRequest* req,
                             grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer, const QString& what,
                             const SdfBusEdit& edit, const SdfBusRefusal& refusalOf)
{
    if (Oversized(*req))
        return TooLarge();
    std::shared_ptr<StandinConnection> c;
    int role = 0;
    StandinStreamSlot slot(s);
    {
        Lock lock(s.mutex);
        c = s.Caller(req->userid());
        if (c)
            role = c->role;
        if (c && !TakeStreamSlot(slot, c))
            return TooManyCalls();
    }
    if (!c)
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "user not connected");

    // The edit changes the file in place: it is for those who may write it.
    // The file is opened where the walk of its path leads and edited through
    // that descriptor only.
    const QString clientPath = QStr(req->path());
    const QString given = ShownPath(clientPath);
    StandinStorage::Refusal refusal = StandinStorage::Refusal::None;
    int error = 0;
    const StandinFd file =
        s.storage.OpenFile(clientPath, role, StandinStorage::Access::Change, O_RDWR, &refusal, &error);
    if (refusal != StandinStorage::Refusal::None) {
        {
            Lock lock(s.mutex);
            SetPathError(*c, refusal, DcErr::FileOpen, clientPath);
        }
        SdfBusFailed(writer);
        return grpc::Status::OK;
    }
    if (!file.IsValid()) {
        if (error == ENOENT || error == EISDIR || error == EINVAL)
            SdfBusRefuse(s, *c, DcErr::FileNotFound, given, given, writer);
        else
            SdfBusRefuse(s, *c, DcErr::FileOpen, SystemReason(error), given, writer);
        return grpc::Status::OK;
    }

    std::lock_guard<std::mutex> editing(SdfBusEditMutex());
    SdfIntf sdf;
    const int opened = sdf.Open(new SdfFileLocal(file.ProcPath()));
    if (opened != 0) {
        SdfBusRefuse(s, *c, DcErr::FileOpen,
                     QStringLiteral("%1 is no readable signal database (%2)").arg(given).arg(opened), given, writer);
        return grpc::Status::OK;
    }

    // The edit runs beside the stream; a client that leaves does not stop
    // it half way.
    std::atomic<quint8> progress{0};
    dmtGrpc::SdfBusReply last;
    int result = -1;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::thread worker([&] {
        sdf.Lock(false);
        result = edit(sdf, &progress, last);
        sdf.Unlock();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        doneChanged.notify_all();
    });
    int reported = -1;
    bool listening = true;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(doneMutex);
            if (doneChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; }))
                break;
        }
        const int now = progress.load();
        if (listening && now != reported && !ctx->IsCancelled()) {
            dmtGrpc::SdfBusReply step;
            step.set_progress(quint32(now));
            listening = writer->Write(step);
            reported = now;
        }
    }
    worker.join();
    const QString refused = result != 0 ? refusalOf(sdf) : QString();
    sdf.Close();

    if (result != 0) {
        if (!refused.isEmpty())
            SdfBusRefuse(s, *c, DcErr::Refused, QStringLiteral("%1 in %2: %3").arg(what, given, refused), QString(),
                         writer);
        else
            SdfBusRefuse(s, *c, DcErr::FileWrite, QStringLiteral("%1 in %2: the file could not be written").arg(what, given),
                         QString(), writer);
        return grpc::Status::OK;
    }
    s.Log(QStringLiteral("Bus edit in '%1'.").arg(StandinState::LogName(clientPath)));
    last.set_progress(100);
    last.set_done(true);
    last.set_success(true);
    writer->Write(last);
    return grpc::Status::OK;
}

QVector<quint32> SdfBusMembers(const dmtGrpc::SdfBusRequest& req)
{
    return QVector<quint32>(req.memberid().begin(), req.memberid().end());
}

}  // namespace

grpc::Status StandinDmtService::SdfCreateBus(grpc::ServerContext* ctx, const dmtGrpc::SdfBusRequest* req,
                                             grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer)
{
    return ServeSdfBusEdit(
        s, ctx, req, writer, QStringLiteral("creating a bus"),
        [req](SdfIntf& sdf, std::atomic<quint8>* progress, dmtGrpc::SdfBusReply& reply) {
            quint32 busId = req->busid();
            const int result = sdf.CreateBus(SdfBusMembers(*req), busId, QStr(req->busname()), progress);
            reply.set_busid(busId);
            return result;
        },
        [req](SdfIntf& sdf) {
            if (req->memberid_size() == 0)
                return QStringLiteral("no member signals given");
            for (quint32 id : req->memberid())
                if (!sdf.SignalById(id))
                    return QStringLiteral("signal %1 is not in the database").arg(id);
            return req->busid() != 0 ? TakenBy(sdf, req->busid()) : QString();
        });
}

grpc::Status StandinDmtService::SdfExpandBus(grpc::ServerContext* ctx, const dmtGrpc::SdfBusRequest* req,
                                             grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer)
{
    return ServeSdfBusEdit(
        s, ctx, req, writer, QStringLiteral("expanding bus %1").arg(req->busid()),
        [req](SdfIntf& sdf, std::atomic<quint8>* progress, dmtGrpc::SdfBusReply& reply) {
            QVector<quint32> members = SdfBusMembers(*req);
            const int result = sdf.ExpandBus(req->busid(), members, progress);
            reply.set_busid(req->busid());
            for (quint32 id : qAsConst(members))
                reply.add_memberid(id);
            return result;
        },
        [req](SdfIntf& sdf) {
            const QString noBus = NoBusToEdit(sdf, req->busid());
            if (!noBus.isEmpty())
                return noBus;
            // Ids asked for, one per bit, must be new and distinct.
            const QVector<quint32> ids = SdfBusMembers(*req);
            if (ids.size() != sdf.SignalById(req->busid())->width)
                return QString();
            for (int i = 0; i < ids.size(); ++i) {
                if (ids[i] == 0)
                    return QStringLiteral("member id 0 is no id");
                if (ids.indexOf(ids[i]) != i)
                    return QStringLiteral("member id %1 is asked for twice").arg(ids[i]);
                const QString taken = TakenBy(sdf, ids[i]);
                if (!taken.isEmpty())
                    return taken;
            }
            return QString();
        });
}

grpc::Status StandinDmtService::SdfSwapBus(grpc::ServerContext* ctx, const dmtGrpc::SdfBusRequest* req,
                                           grpc::ServerWriter<dmtGrpc::SdfBusReply>* writer)
{
    return ServeSdfBusEdit(
        s, ctx, req, writer, QStringLiteral("swapping bus %1").arg(req->busid()),
        [req](SdfIntf& sdf, std::atomic<quint8>* progress, dmtGrpc::SdfBusReply& reply) {
            quint32 swappedId = req->memberid_size() > 0 ? req->memberid(0) : 0;
            const int result = sdf.SwapBus(req->busid(), swappedId, progress);
            reply.set_busid(swappedId);
            return result;
        },
        [req](SdfIntf& sdf) {
            const QString noBus = NoBusToEdit(sdf, req->busid());
            if (!noBus.isEmpty())
                return noBus;
            return req->memberid_size() > 0 && req->memberid(0) != 0 ? TakenBy(sdf, req->memberid(0)) : QString();
        });
}
