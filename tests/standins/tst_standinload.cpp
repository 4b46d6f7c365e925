// What one client can make the stand-in unit hold: a login that opens many
// downloads and message streams and reads none of them, and update uploads
// sent without a login, while another client goes on working. The unit's
// bounds are lowered by its configuration so that the test stays small; its
// memory is read from the system (the process's resident set).

#include "ProcessUsage.h"
#include "tests/unitclient/StandinFixture.h"

#include "unitclient/DcErrorCodes.h"

#include "DmtGrpc.grpc.pb.h"
#include "KhGrpc.grpc.pb.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <grpcpp/grpcpp.h>

#include <memory>
#include <vector>

using namespace StandinFixture;
using Stub = dmtGrpc::DmtGrpc::Stub;

namespace {

constexpr int DeadlineMs = 5000;
constexpr qint64 MiB = 1024 * 1024;

// A channel of its own, so that its calls share no connection with others.
std::shared_ptr<grpc::Channel> LoadChannel(quint16 port)
{
    grpc::ChannelArguments args;
    args.SetMaxReceiveMessageSize(int(64 * MiB));
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials(), args);
}

quint32 Login(Stub& stub, const QString& user, const QString& password)
{
    grpc::ClientContext ctx;
    ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
    dmtGrpc::ConnectUserRequest req;
    req.set_username(user.toStdString());
    req.set_password(HashPassword(password).toStdString());
    dmtGrpc::ConnectUserReply reply;
    return stub.ConnectUser(&ctx, req, &reply).ok() && reply.success() ? reply.userid() : 0;
}

// A streamed call that the test opens and then leaves unread.
template <typename Message>
struct OpenCall
{
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientReader<Message>> reader;
};

// Another client's work while the unit is loaded: its version, a login and
// a logout; the milliseconds it took, or -1 when a step failed.
qint64 OthersWork(quint16 port)
{
    auto stub = dmtGrpc::DmtGrpc::NewStub(LoadChannel(port));
    QElapsedTimer timer;
    timer.start();
    grpc::ClientContext versionCtx;
    versionCtx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
    dmtGrpc::VersionReply version;
    if (!stub->GetVersion(&versionCtx, dmtGrpc::VersionRequest(), &version).ok())
        return -1;
    const quint32 id = Login(*stub, AdminName, AdminPassword);
    if (!id)
        return -1;
    grpc::ClientContext outCtx;
    outCtx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
    dmtGrpc::UserRequest out;
    out.set_userid(id);
    dmtGrpc::SuccessReply reply;
    if (!stub->DisconnectUser(&outCtx, out, &reply).ok() || !reply.success())
        return -1;
    return timer.elapsed();
}

}  // namespace

class StandinLoadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One standard login opens many downloads of a large file and many
    // message streams and reads nothing: the unit takes as many as its
    // bound for a login and refuses the rest at once, with the reason; its
    // memory stays within what the bound lets be buffered, another client
    // is answered meanwhile, and once the calls are cancelled the memory
    // goes back.
    void oneLoginWithManyUnreadCalls()
    {
        constexpr int Bound = 6;
        constexpr int Calls = 40;
        QJsonObject config = Config();
        config[QStringLiteral("maxStreamsPerLogin")] = Bound;
        config[QStringLiteral("maxStreamsPerUser")] = Bound + 2;
        // Large slices, so that the few calls taken hold much.
        config[QStringLiteral("downloadSliceBytes")] = double(4 * MiB);
        auto unit = Start(QStringLiteral("load-unread"), config);
        QVERIFY(unit);
        // Bytes that do not compress, as a capture's raw files.
        QByteArray bytes(int(24 * MiB), Qt::Uninitialized);
        QRandomGenerator random(7);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/big.bin"), bytes));
        bytes.clear();

        QVERIFY(OthersWork(unit->DmtPort()) >= 0);
        const qint64 before = ZarTest::ResidentBytesOf(unit->ProcessId());
        QVERIFY(before > 0);

        auto greedy = dmtGrpc::DmtGrpc::NewStub(LoadChannel(unit->DmtPort()));
        const quint32 id = Login(*greedy, UserName, UserPassword);
        QVERIFY(id);
        std::vector<std::unique_ptr<OpenCall<dmtGrpc::FileSlice>>> downloads;
        std::vector<std::unique_ptr<OpenCall<dmtGrpc::UnitMessage>>> streams;
        for (int i = 0; i < Calls; ++i) {
            auto download = std::make_unique<OpenCall<dmtGrpc::FileSlice>>();
            dmtGrpc::FileDownloadRequest req;
            req.set_userid(id);
            req.set_filename("HOME/big.bin");
            download->reader = greedy->FileDownload(&download->context, req);
            downloads.push_back(std::move(download));
            auto stream = std::make_unique<OpenCall<dmtGrpc::UnitMessage>>();
            dmtGrpc::UserRequest who;
            who.set_userid(id);
            stream->reader = greedy->MessageStream(&stream->context, who);
            streams.push_back(std::move(stream));
        }
        // Each call gives its first message, or its refusal at once.
        int accepted = 0;
        int refused = 0;
        for (auto& call : downloads) {
            dmtGrpc::FileSlice first;
            if (call->reader->Read(&first)) {
                ++accepted;
                continue;
            }
            const grpc::Status status = call->reader->Finish();
            QCOMPARE(int(status.error_code()), int(grpc::StatusCode::RESOURCE_EXHAUSTED));
            call->reader.reset();
            ++refused;
        }
        for (auto& call : streams) {
            dmtGrpc::UnitMessage first;
            if (call->reader->Read(&first)) {
                ++accepted;
                continue;
            }
            const grpc::Status status = call->reader->Finish();
            QCOMPARE(int(status.error_code()), int(grpc::StatusCode::RESOURCE_EXHAUSTED));
            call->reader.reset();
            ++refused;
        }
        QCOMPARE(accepted, Bound);
        QCOMPARE(refused, 2 * Calls - Bound);
        {
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
            dmtGrpc::UserRequest who;
            who.set_userid(id);
            dmtGrpc::Res error;
            QVERIFY(greedy->GetLastError(&ctx, who, &error).ok());
            QVERIFY2(QString::fromStdString(error.errormessage()).contains(QStringLiteral("too many calls in flight")),
                     error.errormessage().c_str());
        }

        // More logins of the same user get no more than the user's bound;
        // another user gets its streams.
        const auto streamsTaken = [&](quint32 login, int count, std::vector<std::unique_ptr<OpenCall<dmtGrpc::UnitMessage>>>& open) {
            int taken = 0;
            for (int i = 0; i < count; ++i) {
                auto stream = std::make_unique<OpenCall<dmtGrpc::UnitMessage>>();
                dmtGrpc::UserRequest who;
                who.set_userid(login);
                stream->reader = greedy->MessageStream(&stream->context, who);
                dmtGrpc::UnitMessage first;
                if (stream->reader->Read(&first)) {
                    ++taken;
                    open.push_back(std::move(stream));
                } else {
                    stream->reader->Finish();
                }
            }
            return taken;
        };
        const quint32 secondLogin = Login(*greedy, UserName, UserPassword);
        QVERIFY(secondLogin);
        QCOMPARE(streamsTaken(secondLogin, 5, streams), 2);
        const quint32 admin = Login(*greedy, AdminName, AdminPassword);
        QVERIFY(admin);
        QCOMPARE(streamsTaken(admin, 3, streams), 3);

        // The unit goes on answering others, and what it holds stays within
        // what the accepted calls may buffer.
        const qint64 others = OthersWork(unit->DmtPort());
        QVERIFY2(others >= 0, "another client was not served");
        const qint64 loaded = ZarTest::ResidentBytesOf(unit->ProcessId());
        QVERIFY2(loaded - before < 100 * MiB,
                 qPrintable(QStringLiteral("%1 MiB before, %2 MiB with the calls open")
                                .arg(before / MiB)
                                .arg(loaded / MiB)));

        for (auto& call : downloads)
            if (call->reader)
                call->context.TryCancel();
        for (auto& call : streams)
            if (call->reader)
                call->context.TryCancel();
        for (auto& call : downloads)
            if (call->reader)
                call->reader->Finish();
        for (auto& call : streams)
            if (call->reader)
                call->reader->Finish();
        downloads.clear();
        streams.clear();
        // Once the calls ended the memory is given back, and the login may
        // open as many again.
        QVERIFY2(ZarTest::WaitFor([&] { return ZarTest::ResidentBytesOf(unit->ProcessId()) - before < 20 * MiB; }, 20000),
                 qPrintable(QStringLiteral("%1 MiB before, %2 MiB with the calls open, %3 MiB after they ended")
                                .arg(before / MiB)
                                .arg(loaded / MiB)
                                .arg(ZarTest::ResidentBytesOf(unit->ProcessId()) / MiB)));
        // (The unit sees a cancel at its next step, a moment later.)
        dmtGrpc::UserRequest who;
        who.set_userid(id);
        const auto streamTaken = [&] {
            OpenCall<dmtGrpc::UnitMessage> again;
            again.reader = greedy->MessageStream(&again.context, who);
            dmtGrpc::UnitMessage started;
            const bool taken = again.reader->Read(&started) && started.started();
            again.context.TryCancel();
            again.reader->Finish();
            return taken;
        };
        QVERIFY(ZarTest::WaitFor(streamTaken, 10000));
    }
};

ZAR_TEST(StandinLoadTest)
#include "tst_standinload.moc"
