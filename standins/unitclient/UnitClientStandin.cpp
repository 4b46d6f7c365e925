#include "UnitClientStandin.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/server_interceptor.h>

#include <QMutexLocker>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using grpc::ServerContext;
using grpc::Status;
namespace pg = pythonGrpc;

struct UnitClientStandin::State
{
    mutable QMutex lock;
    QStringList calls;
    QStringList callerUuids;
    struct Refusal
    {
        qint32 errCode = 0;
        QString errMsg;
        int callsLeft = -1;  // -1: every call
    };
    QHash<QString, Refusal> refusals;
    QList<int> fileMessages;
    QByteArray fileData;
    QString selectedUnit;
    QString captureState = QStringLiteral("-");
    QString captureFolder = QStringLiteral("/captures");
    int pollsUntilDone = 2;
    int pollsLeft = 0;
    QStringList stateSequence;
    qint64 storedCaptures = 3;
    qint64 storedSamples = 250000;
    QByteArray log;
    bool logBreaksOff = false;
    bool ipLinkUp = false;

    // The link-state stream.
    std::mutex streamLock;
    std::condition_variable streamWake;
    std::deque<QList<LinkState>> pending;
    bool streaming = false;
    bool breakStream = false;
    int stopRequests = 0;
    quint32 lastStopPid = 0;

    void Record(const QString& line)
    {
        QMutexLocker guard(&lock);
        calls << line;
    }
    // Fills reply with the refusal set for rpc; false when there is none.
    bool Refused(const QString& rpc, pg::Success* reply)
    {
        QMutexLocker guard(&lock);
        const auto it = refusals.find(rpc);
        if (it == refusals.end())
            return false;
        reply->set_success(false);
        reply->set_errcode(it->errCode);
        reply->set_errmsg(it->errMsg.toStdString());
        if (it->callsLeft > 0 && --it->callsLeft == 0)
            refusals.erase(it);
        return true;
    }
};

namespace {

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

class UnitClientStandinService : public pg::PythonGrpc::Service
{
public:
    explicit UnitClientStandinService(UnitClientStandin::State* s) : s(s) {}

    // Records the call and answers success unless a refusal is set.
    Status Simple(const QString& rpc, const QString& line, pg::Success* reply)
    {
        s->Record(line.isEmpty() ? rpc : line);
        if (!s->Refused(rpc, reply))
            reply->set_success(true);
        return Status::OK;
    }

    Status Close(ServerContext*, const pg::Empty*, pg::Success* reply) override
    {
        return Simple(QStringLiteral("Close"), {}, reply);
    }
    Status DruneConnection(ServerContext*, const pg::DruneConnectionRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("DruneConnection"),
                      QStringLiteral("DruneConnection connect=%1 %2 %3")
                          .arg(r->connect())
                          .arg(Text(r->ipaddress()), Text(r->username())),
                      reply);
    }
    Status SessionConnection(ServerContext*, const pg::SessionConnectionRequest* r, pg::Success* reply) override
    {
        const QString close = r->has_closeclient() ? QString::number(r->closeclient()) : QStringLiteral("absent");
        return Simple(QStringLiteral("SessionConnection"),
                      QStringLiteral("SessionConnection connect=%1 disconnect=%2 closeClient=%3 uuid=%4")
                          .arg(r->connect())
                          .arg(r->disconnect())
                          .arg(close)
                          .arg(r->uuid()),
                      reply);
    }
    Status IpConnection(ServerContext*, const pg::IpConnectionRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("IpConnection"), QStringLiteral("IpConnection connect=%1").arg(r->connect()),
                      reply);
    }
    // Asked again and again while a session waits for its link: not
    // recorded.
    Status IpLinkUp(ServerContext*, const pg::Empty*, pg::LinkUp* reply) override
    {
        QMutexLocker locker(&s->lock);
        reply->set_up(s->ipLinkUp);
        return Status::OK;
    }
    Status IpValid(ServerContext*, const pg::Empty*, pg::IpValidReply* reply) override
    {
        s->Record(QStringLiteral("IpValid"));
        reply->set_valid(true);
        return Status::OK;
    }
    Status ProjectFile(ServerContext*, const pg::ProjectFileAction* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("ProjectFile"),
                      QStringLiteral("ProjectFile open=%1 %2").arg(r->open()).arg(Text(r->filename())), reply);
    }
    Status ProjectFileSend(ServerContext*, grpc::ServerReader<pg::ProjectFileSendRequest>* reader,
                           pg::ProjectFileSendReply* reply) override
    {
        QList<int> sizes;
        QByteArray data;
        QString name;
        pg::ProjectFileSendRequest msg;
        while (reader->Read(&msg)) {
            sizes << int(msg.data().size());
            data.append(msg.data().data(), int(msg.data().size()));
            name = Text(msg.filename());
        }
        {
            QMutexLocker guard(&s->lock);
            s->fileMessages = sizes;
            s->fileData = data;
        }
        s->Record(QStringLiteral("ProjectFileSend %1").arg(name));
        if (!s->Refused(QStringLiteral("ProjectFileSend"), reply->mutable_success()))
            reply->mutable_success()->set_success(true);
        reply->set_filename(QStringLiteral("/remote/%1").arg(name).toStdString());
        return Status::OK;
    }
    Status GetCaptureFolder(ServerContext*, const pg::Empty*, pg::Name* reply) override
    {
        s->Record(QStringLiteral("GetCaptureFolder"));
        QMutexLocker guard(&s->lock);
        reply->set_name(s->captureFolder.toStdString());
        return Status::OK;
    }
    Status GetCaptureRange(ServerContext*, const pg::GetCaptureRangeRequest* r, pg::GetCaptureRangeReply* reply) override
    {
        s->Record(QStringLiteral("GetCaptureRange %1").arg(Text(r->cuname())));
        if (!s->Refused(QStringLiteral("GetCaptureRange"), reply->mutable_success()))
            reply->mutable_success()->set_success(true);
        reply->mutable_nrofcapturesrange()->set_min(1);
        reply->mutable_nrofcapturesrange()->set_max(1024);
        reply->set_nrofcaptures(1);
        reply->mutable_samplespercapturerange()->set_min(64);
        reply->mutable_samplespercapturerange()->set_max(1048576);
        reply->add_samplespercapturelist(1024);
        reply->add_samplespercapturelist(4096);
        reply->set_samplespercapture(1024);
        reply->mutable_triggerpositionrange()->set_min(0);
        reply->mutable_triggerpositionrange()->set_max(1048575);
        reply->set_triggerposition(0);
        return Status::OK;
    }
    Status SelectCaptureUnit(ServerContext*, const pg::Name* r, pg::Success* reply) override
    {
        Simple(QStringLiteral("SelectCaptureUnit"), QStringLiteral("SelectCaptureUnit %1").arg(Text(r->name())),
               reply);
        if (reply->success()) {
            QMutexLocker guard(&s->lock);
            s->selectedUnit = Text(r->name());
        }
        return Status::OK;
    }
    Status SelectDataGroup(ServerContext*, const pg::Name* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SelectDataGroup"), QStringLiteral("SelectDataGroup %1").arg(Text(r->name())),
                      reply);
    }
    Status SelectEquation(ServerContext*, const pg::SelectEquationInfo* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SelectEquation"),
                      QStringLiteral("SelectEquation %1 %2").arg(r->type()).arg(r->function()), reply);
    }
    Status AddTrigger(ServerContext*, const pg::Name* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("AddTrigger"), QStringLiteral("AddTrigger %1").arg(Text(r->name())), reply);
    }
    Status RemoveAllTriggers(ServerContext*, const pg::Empty*, pg::Success* reply) override
    {
        Simple(QStringLiteral("RemoveAllTriggers"), {}, reply);
        QMutexLocker guard(&s->lock);
        if (reply->success() && s->selectedUnit.isEmpty()) {
            // What the unit client answers before a capture unit is chosen.
            reply->set_success(false);
            reply->set_errcode(qint32(0x80029005));
            reply->set_errmsg("No capture unit selected.");
        }
        return Status::OK;
    }
    Status SetTriggerOperation(ServerContext*, const pg::TriggerOperationRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SetTriggerOperation"),
                      QStringLiteral("SetTriggerOperation %1 [%2] %3 %4")
                          .arg(Text(r->signalname()), Text(r->operation()), Text(r->value1()), Text(r->value2())),
                      reply);
    }
    Status SetTriggerRadix(ServerContext*, const pg::TriggerRadixRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SetTriggerRadix"),
                      QStringLiteral("SetTriggerRadix %1 [%2] [%3]")
                          .arg(Text(r->signalname()), Text(r->radix1()), Text(r->radix2())),
                      reply);
    }
    Status SetCrossTriggering(ServerContext*, const pg::CrossTriggeringRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SetCrossTriggering"),
                      QStringLiteral("SetCrossTriggering %1").arg(Text(pg::CrossTriggeringTypes_Name(r->type()))),
                      reply);
    }
    Status SetNrOfCaptures(ServerContext*, const pg::Value* r, pg::Empty*) override
    {
        s->Record(QStringLiteral("SetNrOfCaptures %1").arg(r->value()));
        return Status::OK;
    }
    Status SetSamplesPerCapture(ServerContext*, const pg::ValueLong* r, pg::SetSamplesPerCaptureReply* reply) override
    {
        return Simple(QStringLiteral("SetSamplesPerCapture"), QStringLiteral("SetSamplesPerCapture %1").arg(r->value()),
                      reply->mutable_success());
    }
    Status SetTriggerPosition(ServerContext*, const pg::ValueLong* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SetTriggerPosition"), QStringLiteral("SetTriggerPosition %1").arg(r->value()),
                      reply);
    }
    Status SetDisableWaveEncoding(ServerContext*, const pg::Enable* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("SetDisableWaveEncoding"),
                      QStringLiteral("SetDisableWaveEncoding %1").arg(r->enable()), reply);
    }
    Status CaptureConfig(ServerContext*, const pg::CaptureConfigRequest* r, pg::Success* reply) override
    {
        return Simple(QStringLiteral("CaptureConfig"), QStringLiteral("CaptureConfig %1").arg(Text(r->cuname())),
                      reply);
    }
    void Arm()
    {
        QMutexLocker guard(&s->lock);
        s->captureState = QStringLiteral("Armed");
        s->pollsLeft = s->pollsUntilDone;
    }
    Status CaptureStart(ServerContext*, const pg::CaptureStartRequest* r, pg::Success* reply) override
    {
        Simple(QStringLiteral("CaptureStart"),
               QStringLiteral("CaptureStart %1 forced=%2").arg(Text(r->cuname())).arg(r->forced()), reply);
        if (reply->success())
            Arm();
        return Status::OK;
    }
    Status CaptureStartMulti(ServerContext*, const pg::CaptureStartMultiRequest* r, pg::Success* reply) override
    {
        QStringList names;
        for (const std::string& name : r->cunames())
            names << Text(name);
        Simple(QStringLiteral("CaptureStartMulti"),
               QStringLiteral("CaptureStartMulti %1 forced=%2").arg(names.join(QLatin1Char(','))).arg(r->forced()),
               reply);
        if (reply->success())
            Arm();
        return Status::OK;
    }
    Status CaptureStop(ServerContext*, const pg::Name* r, pg::Success* reply) override
    {
        Simple(QStringLiteral("CaptureStop"), QStringLiteral("CaptureStop %1").arg(Text(r->name())), reply);
        QMutexLocker guard(&s->lock);
        s->captureState = QStringLiteral("Done (aborted)");
        return Status::OK;
    }
    Status GetCaptureState(ServerContext*, const pg::Empty*, pg::CaptureState* reply) override
    {
        s->Record(QStringLiteral("GetCaptureState"));
        // As the client edition answers a read that failed: no state text.
        if (s->Refused(QStringLiteral("GetCaptureState"), reply->mutable_success()))
            return Status::OK;
        reply->mutable_success()->set_success(true);
        QMutexLocker guard(&s->lock);
        if (!s->stateSequence.isEmpty()) {
            s->captureState = s->stateSequence.size() > 1 ? s->stateSequence.takeFirst() : s->stateSequence.first();
        } else if (s->captureState == QLatin1String("Armed") && s->pollsLeft-- <= 0)
            s->captureState = QStringLiteral("Done (1 capture)");
        reply->set_state(s->captureState.toStdString());
        return Status::OK;
    }
    Status GetStoredCaptures(ServerContext*, const pg::Empty*, pg::ValueLong* reply) override
    {
        s->Record(QStringLiteral("GetStoredCaptures"));
        QMutexLocker guard(&s->lock);
        reply->set_value(s->storedCaptures);
        return Status::OK;
    }
    Status GetStoredSamples(ServerContext*, const pg::Empty*, pg::ValueLong* reply) override
    {
        s->Record(QStringLiteral("GetStoredSamples"));
        QMutexLocker guard(&s->lock);
        reply->set_value(s->storedSamples);
        return Status::OK;
    }
    Status GetTransferProgress(ServerContext*, const pg::Empty*, pg::Value* reply) override
    {
        s->Record(QStringLiteral("GetTransferProgress"));
        reply->set_value(300);
        return Status::OK;
    }
    Status GetDruneFile(ServerContext*, const pg::GetDruneFileRequest* r,
                        grpc::ServerWriter<pg::GetDruneFileReply>* writer) override
    {
        s->Record(QStringLiteral("GetDruneFile %1").arg(QString::fromLatin1(r->filename().c_str())));
        QByteArray log;
        bool breaksOff = false;
        {
            QMutexLocker guard(&s->lock);
            log = s->log;
            breaksOff = s->logBreaksOff;
        }
        pg::GetDruneFileReply reply;
        if (s->Refused(QStringLiteral("GetDruneFile"), reply.mutable_success())) {
            writer->Write(reply);
            return Status::OK;
        }
        // Two pieces of the file as it is, so the reader joins them; the
        // cut falls inside a character when the text has one there.
        const int half = log.size() / 2;
        for (const QByteArray& piece : {log.left(half), log.mid(half)}) {
            reply.Clear();
            reply.mutable_success()->set_success(true);
            reply.set_data(piece.constData(), std::size_t(piece.size()));
            writer->Write(reply);
            if (breaksOff) {
                // The program's own failure, as its last message.
                reply.Clear();
                reply.mutable_success()->set_success(false);
                reply.mutable_success()->set_errcode(qint32(0x90090008));
                reply.mutable_success()->set_errmsg("The Drune stopped sending the file.");
                writer->Write(reply);
                break;
            }
        }
        return Status::OK;
    }
    Status GetDirInfo(ServerContext*, const pg::GetDirInfoRequest* r, pg::GetDirInfoReply* reply) override
    {
        s->Record(QStringLiteral("GetDirInfo %1").arg(Text(r->path())));
        if (!s->Refused(QStringLiteral("GetDirInfo"), reply->mutable_success()))
            reply->mutable_success()->set_success(true);
        pg::DirInfoItem* root = reply->mutable_dirinfoitem();
        root->set_name(r->path());
        root->set_attributes("d");
        pg::DirInfoItem* child = root->add_dirinfoitem();
        child->set_name("capture.rawd");
        child->set_size(4096);
        child->set_datetime("2026-12-17 10:00:00");
        pg::DirInfoItem* sub = root->add_dirinfoitem();
        sub->set_name("logs");
        sub->add_dirinfoitem()->set_name("client.log");
        return Status::OK;
    }

    Status MsgStream(ServerContext* ctx, grpc::ServerReaderWriter<pg::MsgStreamReply, pg::MsgStreamRequest>* stream) override
    {
        s->Record(QStringLiteral("MsgStream"));
        pg::MsgStreamRequest first;
        if (!stream->Read(&first))
            return Status::OK;
        if (first.ping() != 0) {
            pg::MsgStreamReply pong;
            pong.set_pong(first.ping());
            stream->Write(pong);
            return Status::OK;
        }
        {
            std::lock_guard<std::mutex> guard(s->streamLock);
            s->streaming = true;
            s->breakStream = false;
        }
        pg::MsgStreamReply started;
        started.set_started(true);
        stream->Write(started);
        // Reads run apart so pushes can go out while a read blocks.
        bool stopAsked = false;
        bool readEnded = false;
        std::thread reader([&] {
            pg::MsgStreamRequest req;
            while (stream->Read(&req)) {
                if (req.stop()) {
                    std::lock_guard<std::mutex> guard(s->streamLock);
                    s->stopRequests++;
                    s->lastStopPid = req.pid();
                    stopAsked = true;
                    break;
                }
            }
            std::lock_guard<std::mutex> guard(s->streamLock);
            readEnded = true;
            s->streamWake.notify_all();
        });
        std::unique_lock<std::mutex> guard(s->streamLock);
        for (;;) {
            s->streamWake.wait_for(guard, std::chrono::milliseconds(50), [&] {
                return readEnded || s->breakStream || !s->pending.empty() || ctx->IsCancelled();
            });
            while (!s->pending.empty()) {
                pg::MsgStreamReply items;
                for (const UnitClientStandin::LinkState& link : s->pending.front()) {
                    auto* item = items.add_iplinkstate();
                    item->set_slotnr(link.slotNr);
                    item->set_connectornr(link.connectorNr);
                    item->set_linkup(link.linkUp);
                }
                s->pending.pop_front();
                stream->Write(items);
            }
            if (readEnded || s->breakStream || ctx->IsCancelled())
                break;
        }
        const bool broken = s->breakStream || !stopAsked;
        s->streaming = false;
        guard.unlock();
        if (!broken) {
            pg::MsgStreamReply stopped;
            stopped.set_stopped(true);
            stream->Write(stopped);
        } else {
            ctx->TryCancel();
        }
        reader.join();
        return broken ? Status(grpc::StatusCode::UNAVAILABLE, "stream broken") : Status::OK;
    }

private:
    UnitClientStandin::State* s;
};

UnitClientStandin::UnitClientStandin() : state(new State), service(new UnitClientStandinService(state.get())) {}

UnitClientStandin::~UnitClientStandin()
{
    Stop();
}

namespace {

// Records the console-uuid of every call as it arrives.
class CallerUuidRecorder : public grpc::experimental::ServerInterceptorFactoryInterface
{
public:
    explicit CallerUuidRecorder(std::function<void(const QString&)> record) : record(std::move(record)) {}

    grpc::experimental::Interceptor* CreateServerInterceptor(grpc::experimental::ServerRpcInfo*) override
    {
        return new Hook(record);
    }

private:
    class Hook : public grpc::experimental::Interceptor
    {
    public:
        explicit Hook(const std::function<void(const QString&)>& record) : record(record) {}
        void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override
        {
            if (methods->QueryInterceptionHookPoint(
                    grpc::experimental::InterceptionHookPoints::POST_RECV_INITIAL_METADATA)) {
                QString uuid;
                const auto* metadata = methods->GetRecvInitialMetadata();
                const auto it = metadata->find("console-uuid");
                if (it != metadata->end())
                    uuid = QString::fromUtf8(it->second.data(), int(it->second.size()));
                record(uuid);
            }
            methods->Proceed();
        }

    private:
        std::function<void(const QString&)> record;
    };

    std::function<void(const QString&)> record;
};

}  // namespace

QStringList UnitClientStandin::CallerUuids() const
{
    QMutexLocker guard(&state->lock);
    return state->callerUuids;
}

bool UnitClientStandin::Start()
{
    grpc::ServerBuilder builder;
    int bound = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &bound);
    std::vector<std::unique_ptr<grpc::experimental::ServerInterceptorFactoryInterface>> recorders;
    recorders.push_back(std::make_unique<CallerUuidRecorder>([this](const QString& uuid) {
        QMutexLocker guard(&state->lock);
        state->callerUuids << uuid;
    }));
    builder.experimental().SetInterceptorCreators(std::move(recorders));
    builder.RegisterService(service.get());
    server = builder.BuildAndStart();
    if (!server || bound == 0) {
        server.reset();
        return false;
    }
    boundPort = quint16(bound);
    return true;
}

void UnitClientStandin::Stop()
{
    if (!server)
        return;
    BreakStream();
    server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    server->Wait();
    server.reset();
    boundPort = 0;
}

QStringList UnitClientStandin::Calls() const
{
    QMutexLocker guard(&state->lock);
    return state->calls;
}

void UnitClientStandin::ClearCalls()
{
    QMutexLocker guard(&state->lock);
    state->calls.clear();
}

QList<int> UnitClientStandin::LastFileMessages() const
{
    QMutexLocker guard(&state->lock);
    return state->fileMessages;
}

QByteArray UnitClientStandin::LastFileData() const
{
    QMutexLocker guard(&state->lock);
    return state->fileData;
}

void UnitClientStandin::Refuse(const QString& rpc, qint32 errCode, const QString& errMsg, int calls)
{
    QMutexLocker guard(&state->lock);
    if (calls == 0)
        state->refusals.remove(rpc);
    else
        state->refusals.insert(rpc, {errCode, errMsg, calls < 0 ? -1 : calls});
}

void UnitClientStandin::SetPollsUntilDone(int polls)
{
    QMutexLocker guard(&state->lock);
    state->pollsUntilDone = polls;
}

void UnitClientStandin::SetStateSequence(const QStringList& states)
{
    QMutexLocker guard(&state->lock);
    state->stateSequence = states;
}

void UnitClientStandin::SetStored(qint64 captures, qint64 samples)
{
    QMutexLocker guard(&state->lock);
    state->storedCaptures = captures;
    state->storedSamples = samples;
}

void UnitClientStandin::SetCaptureFolder(const QString& folder)
{
    QMutexLocker guard(&state->lock);
    state->captureFolder = folder;
}

void UnitClientStandin::SetLog(const QByteArray& text, bool breaksOff)
{
    QMutexLocker guard(&state->lock);
    state->log = text;
    state->logBreaksOff = breaksOff;
}

void UnitClientStandin::SetIpLinkUp(bool up)
{
    QMutexLocker locker(&state->lock);
    state->ipLinkUp = up;
}

void UnitClientStandin::PushLinkStates(const QList<LinkState>& states)
{
    std::lock_guard<std::mutex> guard(state->streamLock);
    state->pending.push_back(states);
    state->streamWake.notify_all();
}

void UnitClientStandin::BreakStream()
{
    std::lock_guard<std::mutex> guard(state->streamLock);
    state->breakStream = true;
    state->streamWake.notify_all();
}

bool UnitClientStandin::Streaming() const
{
    std::lock_guard<std::mutex> guard(state->streamLock);
    return state->streaming;
}

int UnitClientStandin::StopRequests() const
{
    std::lock_guard<std::mutex> guard(state->streamLock);
    return state->stopRequests;
}

quint32 UnitClientStandin::LastStopPid() const
{
    std::lock_guard<std::mutex> guard(state->streamLock);
    return state->lastStopPid;
}
