#include "StandinLeftovers.h"
#include "StandinServices.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcGrpcInternal.h"

#include "common/XmlNesting.h"
#include "common/ZarRes.h"
#include "common/ZarZipArchive.h"

#include <QDomDocument>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>


using Lock = std::unique_lock<std::mutex>;
using DcGrpc::QStr;
using DcGrpc::Std;

namespace {

// The kind every update file names in its index.
const QString UpdateFileId = QStringLiteral("4b3bb829-802d-4248-8343-4945deb7faf2");
constexpr qint64 MaxUpdateIndexBytes = 1024 * 1024;

// Why the received archive is no update file the unit would install, or an
// empty text: a zip archive whose "index.xml" names the update file's kind
// and all of whose members read as they state (their sizes and checksums),
// as a unit checks an update before it installs anything of it. Members
// that state more than maxContent bytes together are not inflated: the
// check would hold the update slot for as long as that takes; *content
// passes maxContent then.
QString UpdateArchiveProblem(const QString& path, qint64 maxContent, qint64* content)
{
    const ZarZipArchive archive(path);
    if (!archive.IsSound())
        return archive.Problem();
    *content = 0;
    for (const QString& name : archive.Names()) {
        *content += archive.StatedSize(name);
        if (*content > maxContent)
            return QString();
    }
    QString problem;
    const QByteArray index = archive.Entry(QStringLiteral("index.xml"), MaxUpdateIndexBytes, &problem);
    if (!problem.isEmpty())
        return problem;
    QDomDocument doc;
    if (!ParseXmlWithinNesting(index, &doc))
        return QStringLiteral("its index is no XML document");
    if (doc.documentElement().attribute(QStringLiteral("Id")) != UpdateFileId)
        return QStringLiteral("its index names no update file");
    for (const QString& name : archive.Names())
        if (!archive.CheckEntry(name, &problem))
            return problem;
    return QString();
}

// Ends an upload that stops making progress, so that nobody holds the one
// update slot by sending nothing: a thread of its own looks at the bytes
// received once a window, and cancels the call (which ends its reading)
// when a window brought fewer than the least and the end was not yet seen,
// or when the end was seen a whole window ago and the sender still holds
// its side open (a client closes it right after its last piece).
class UploadProgressWatch
{
public:
    UploadProgressWatch(grpc::ServerContext* context, int windowMs, qint64 leastBytes)
        : context(context), windowMs(windowMs), leastBytes(leastBytes), thread([this] { Run(); })
    {
    }
    ~UploadProgressWatch() { Stop(); }
    UploadProgressWatch(const UploadProgressWatch&) = delete;
    UploadProgressWatch& operator=(const UploadProgressWatch&) = delete;

    void Received(qint64 total, bool endSeen)
    {
        received = total;
        ended = ended || endSeen;
    }
    // Once the reading is over; the check that follows has no window.
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable())
            thread.join();
    }
    bool Stalled() const { return stalled; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        qint64 atWindowStart = 0;
        bool endedAtWindowStart = false;
        while (!wake.wait_for(lock, std::chrono::milliseconds(windowMs), [this] { return stopping; })) {
            const qint64 now = received;
            const bool endSeen = ended;
            if (endedAtWindowStart || (!endSeen && now - atWindowStart < leastBytes)) {
                stalled = true;
                context->TryCancel();
                return;
            }
            atWindowStart = now;
            endedAtWindowStart = endSeen;
        }
    }

    grpc::ServerContext* context;
    const int windowMs;
    const qint64 leastBytes;
    std::atomic<qint64> received{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> stalled{false};
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};

khGrpc::RestartReply Reply(const QString& message, int type = 0)
{
    khGrpc::RestartReply reply;
    reply.set_message(Std(message));
    reply.set_messagetype(type);
    return reply;
}

}  // namespace

StandinKhService::StandinKhService(StandinState& state, StandinShutdown shutdown)
    : s(state), shutdown(std::move(shutdown))
{
}

grpc::Status StandinKhService::Ping(grpc::ServerContext*, const khGrpc::PingRequest* req, khGrpc::PingReply* reply)
{
    if (Oversized(*req))
        return TooLarge();
    Lock lock(s.mutex);
    reply->set_pongid(req->pingid() + s.pongOffset);
    reply->set_name(Std(s.name));
    reply->set_serialnumber(Std(s.serialNumber));
    return grpc::Status::OK;
}

grpc::Status StandinKhService::Restart(grpc::ServerContext* ctx, const khGrpc::RestartRequest* req,
                                       grpc::ServerWriter<khGrpc::RestartReply>* writer)
{
    if (Oversized(*req))
        return TooLarge();
    // Only an administrator's login in the request itself unlocks a
    // restart, whatever the request's requiresLogin says.
    quint32 refusal = 0;
    QString tooSoon;
    const QString source = StandinLoginLimiter::Source(ctx->peer());
    {
        Lock lock(s.mutex);
        const StandinUser* user = s.FindUser(QStr(req->login().username()));
        const QByteArray digest = QByteArray::fromStdString(req->login().password()).toLower();
        bool logIt = false;
        if (!s.PasswordRight(user, digest, source, &tooSoon, &logIt))
            refusal = DcErr::LoginRefused;
        else if (user->role != 1)
            refusal = DcErr::AdminRequired;
        // The request's fields, so that a test can see what the client
        // asked; wrong passwords in a flood only counted.
        if (refusal != DcErr::LoginRefused || logIt)
            s.Log(QStringLiteral("Restart request from '%1'%2: stopServerSw %3, restartServerSw %4, reboot %5, "
                                 "shutdown %6, delay %7, force %8, requiresLogin %9.")
                      .arg(StandinState::LogName(QStr(req->login().username())),
                           refusal ? QStringLiteral(" refused") : QString())
                      .arg(int(req->stopserversw()))
                      .arg(int(req->restartserversw()))
                      .arg(int(req->reboot()))
                      .arg(int(req->shutdown()))
                      .arg(req->delay())
                      .arg(int(req->force()))
                      .arg(int(req->requireslogin())));
    }
    if (refusal) {
        khGrpc::RestartReply reply = Reply(QStringLiteral("The Drune refused the request."), 2);
        reply.set_done(true);
        reply.mutable_res()->set_errorcode(qint32(refusal));
        reply.mutable_res()->set_errormessage(Std(tooSoon.isEmpty() ? ZarRes::ErrorText(refusal) : tooSoon));
        writer->Write(reply);
        return grpc::Status::OK;
    }

    QString doing;
    QString done;
    if (req->shutdown()) {
        doing = QStringLiteral("Shutting down the Drune...");
        done = QStringLiteral("The Drune shuts down.");
    } else if (req->reboot()) {
        doing = QStringLiteral("Rebooting the Drune...");
        done = QStringLiteral("The Drune is rebooting.");
    } else if (req->restartserversw()) {
        doing = QStringLiteral("Restarting the Drune software...");
        done = QStringLiteral("The Drune software is restarting.");
    } else if (req->stopserversw()) {
        doing = QStringLiteral("Stopping the Drune software...");
        done = QStringLiteral("The Drune software is stopped.");
    } else {
        khGrpc::RestartReply reply = Reply(QStringLiteral("Nothing to do."), 1);
        reply.set_done(true);
        reply.set_success(true);
        writer->Write(reply);
        return grpc::Status::OK;
    }
    writer->Write(Reply(doing));
    if (req->delay() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin(req->delay(), 60000)));
    DisconnectAll(s, doing);
    {
        Lock lock(s.mutex);
        if (req->stopserversw() && !req->restartserversw() && !req->reboot() && !req->shutdown())
            s.StopSoftware();
        else
            s.Restart(0);
    }
    khGrpc::RestartReply reply = Reply(done);
    reply.set_done(true);
    reply.set_success(true);
    writer->Write(reply);
    if (req->shutdown())
        shutdown(0);
    return grpc::Status::OK;
}

grpc::Status StandinKhService::SystemUpdate(
    grpc::ServerContext* ctx, grpc::ServerReaderWriter<khGrpc::SystemUpdateReply, khGrpc::SystemUpdateRequest>* stream)
{
    // The stand-in checks the update archive it receives, keeps it when it
    // is sound and installs nothing. The service asks for no login (the
    // client ends its login before it sends, and the request carries
    // none), so what it keeps is bounded: in size, in number (one upload at
    // a time), and in time (an upload that stops making progress is
    // ended, its slot free again).
    qint64 maxBytes = 0;
    int maxUploads = 1;
    int idleMs = 0;
    qint64 progressBytes = 0;
    qint64 maxContent = 0;
    {
        Lock lock(s.mutex);
        maxBytes = s.maxUpdateBytes;
        maxUploads = s.maxUpdateUploads;
        idleMs = s.updateIdleMs;
        progressBytes = s.updateProgressBytes;
        maxContent = s.maxUpdateContentBytes;
    }
    // The slot is given back before the last reply goes out: a client that
    // has its answer may send the next update at once.
    struct UploadSlot
    {
        StandinState& s;
        bool taken;
        bool held = true;
        explicit UploadSlot(StandinState& state, int most) : s(state), taken(++s.updateUploads <= most) {}
        void Release()
        {
            if (!held)
                return;
            held = false;
            --s.updateUploads;
            s.memoryToGiveBack = true;
        }
        ~UploadSlot() { Release(); }
    } slot(s, maxUploads);
    if (!slot.taken) {
        khGrpc::SystemUpdateReply busy;
        busy.set_done(true);
        busy.set_success(false);
        busy.set_message(Std(QStringLiteral("The Drune is receiving another update; send this one once it is done.")));
        busy.set_messagetype(2);
        slot.Release();
        stream->Write(busy);
        s.Log(QStringLiteral("System update refused: another one is being received."));
        return grpc::Status::OK;
    }
    s.Log(QStringLiteral("System update being received."));
    // The update folder as the walk reaches it: a link put in its place
    // leads nowhere outside the storage.
    const StandinFd folder = s.storage.MakeFolder(QStringLiteral("/usr/share/drune/update"), 1, nullptr);
    // What an upload cut off by a kill left (here, or by another unit where
    // the folder is shared) goes before this one takes room.
    if (folder.IsValid())
        StandinRemoveLeftWorkIn(s, folder.Get(), QStringLiteral("in the update folder"));
    StandinSaveFile file(folder.Get(), "update.duf");
    bool ok = folder.IsValid() && file.Open();
    bool dryRun = false;
    bool last = false;
    bool tooLarge = false;
    qint64 received = 0;
    khGrpc::SystemUpdateRequest request;
    UploadProgressWatch watch(ctx, idleMs, progressBytes);
    while (stream->Read(&request)) {
        dryRun = dryRun || request.dryrun();
        last = last || request.last();
        received += qint64(request.data().size());
        watch.Received(received, last);
        if (received > maxBytes) {
            tooLarge = true;
            break;
        }
        if (ok)
            ok = file.Write(request.data().data(), qint64(request.data().size()));
    }
    watch.Stop();
    if (watch.Stalled()) {
        // The call is cancelled: nothing more reaches the sender.
        file.Cancel();
        slot.Release();
        s.Log(QStringLiteral("System update ended: less than %1 bytes came within %2 ms (%3 bytes in all).")
                  .arg(progressBytes)
                  .arg(idleMs)
                  .arg(received));
        return grpc::Status::CANCELLED;
    }
    khGrpc::SystemUpdateReply reply;
    if (tooLarge) {
        // Refused at once; nothing of it stays behind.
        file.Cancel();
        reply.set_done(true);
        reply.set_success(false);
        reply.set_message(
            Std(QStringLiteral("The update file is larger than the Drune accepts (%1 bytes at most).").arg(maxBytes)));
        reply.set_messagetype(2);
        slot.Release();
        stream->Write(reply);
        s.Log(QStringLiteral("System update refused: more than %1 bytes.").arg(maxBytes));
        return grpc::Status::OK;
    }
    reply.set_message(Std(QStringLiteral("Received the update file (%1 bytes).").arg(received)));
    stream->Write(reply);
    bool success = ok && last && received > 0;
    // Checked as written, through the file itself before it has its name.
    qint64 content = 0;
    const QString damage =
        success ? UpdateArchiveProblem(QStringLiteral("/proc/self/fd/%1").arg(file.Descriptor()), maxContent, &content)
                : QString();
    const bool tooMuch = content > maxContent;
    success = success && damage.isEmpty() && !tooMuch;
    if (success && !dryRun)
        success = file.Commit();
    else
        file.Cancel();
    reply.Clear();
    reply.set_done(true);
    reply.set_success(success);
    const QString tooMuchText =
        QStringLiteral("the update file holds more than the Drune installs (%1 bytes at most)").arg(maxContent);
    reply.set_message(Std(success ? QStringLiteral("System update done.")
                          : !damage.isEmpty()
                              ? QStringLiteral("System update failed: the update file is damaged (%1).").arg(damage)
                          : tooMuch ? QStringLiteral("System update failed: %1.").arg(tooMuchText)
                                    : QStringLiteral("System update failed.")));
    reply.set_messagetype(success ? 0 : 2);
    slot.Release();
    stream->Write(reply);
    if (!damage.isEmpty())
        s.Log(QStringLiteral("System update of %1 bytes refused: the update file is damaged (%2).")
                  .arg(received)
                  .arg(StandinState::LogName(damage)));
    else if (tooMuch)
        s.Log(QStringLiteral("System update of %1 bytes refused: %2.").arg(received).arg(tooMuchText));
    else
        s.Log(QStringLiteral("System update of %1 bytes received.").arg(received));
    return grpc::Status::OK;
}
