// The stand-in unit driven as an outside client would drive it: requests
// built from the protocol alone, sent to a real stand-in process over
// loopback. Every call has a deadline, so a unit that stops answering fails
// the test instead of hanging it.

#include "OtherUser.h"
#include "ProcessUsage.h"

#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/unitclient/StandinFixture.h"

#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcDiscoveryProtocol.h"
#include "unitclient/DcKhClient.h"

#include "DmtGrpc.grpc.pb.h"
#include "KhGrpc.grpc.pb.h"

#include <QBuffer>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grpcpp/grpcpp.h>

#include <functional>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace StandinFixture;
using Stub = dmtGrpc::DmtGrpc::Stub;

namespace {

constexpr int DeadlineMs = 5000;
constexpr qint64 MiB = 1024 * 1024;

std::shared_ptr<grpc::Channel> OwnChannel(quint16 port)
{
    grpc::ChannelArguments args;
    args.SetMaxReceiveMessageSize(64 * MiB);
    args.SetMaxSendMessageSize(64 * MiB);
    // A connection of its own, so that cutting it reaches the unit.
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials(), args);
}

// A client of the management service made from the protocol only.
class RawClient
{
public:
    explicit RawClient(quint16 port) : stub(dmtGrpc::DmtGrpc::NewStub(OwnChannel(port))) {}

    template <typename Req, typename Rep>
    grpc::Status Call(grpc::Status (Stub::*fn)(grpc::ClientContext*, const Req&, Rep*), const Req& req, Rep* rep)
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        return ((*stub).*fn)(&ctx, req, rep);
    }

    // The user id of a new login, or 0.
    quint32 Login(const QString& user, const QString& password)
    {
        dmtGrpc::ConnectUserRequest req;
        req.set_username(user.toStdString());
        req.set_password(HashPassword(password).toStdString());
        dmtGrpc::ConnectUserReply reply;
        return Call(&Stub::ConnectUser, req, &reply).ok() && reply.success() ? reply.userid() : 0;
    }

    bool Answers()
    {
        dmtGrpc::VersionReply reply;
        return Call(&Stub::GetVersion, dmtGrpc::VersionRequest(), &reply).ok() && !reply.name().empty();
    }

    quint32 LastError(quint32 userId)
    {
        dmtGrpc::UserRequest req;
        req.set_userid(userId);
        dmtGrpc::Res reply;
        return Call(&Stub::GetLastError, req, &reply).ok() ? reply.errorcode() : 0;
    }

    // The handle of the opened file, or -1.
    qint32 Open(quint32 userId, const QString& path, quint32 mode = QIODevice::ReadOnly)
    {
        dmtGrpc::FileOpenRequest req;
        req.set_userid(userId);
        req.set_filename(path.toStdString());
        req.set_mode(mode);
        dmtGrpc::FileOpenReply reply;
        return Call(&Stub::FileOpen, req, &reply).ok() && reply.success() ? reply.handle() : -1;
    }

    bool Close(quint32 userId, qint32 handle)
    {
        dmtGrpc::FileHandleRequest req;
        req.set_userid(userId);
        req.set_handle(handle);
        dmtGrpc::SuccessReply reply;
        return Call(&Stub::FileClose, req, &reply).ok() && reply.success();
    }

    bool IsOpen(quint32 userId, qint32 handle)
    {
        dmtGrpc::FileHandleRequest req;
        req.set_userid(userId);
        req.set_handle(handle);
        dmtGrpc::FileIsOpenReply reply;
        return Call(&Stub::FileIsOpen, req, &reply).ok() && reply.success() && reply.isopen();
    }

    bool Write(quint32 userId, qint32 handle, const QByteArray& data)
    {
        dmtGrpc::FileWriteRequest req;
        req.set_userid(userId);
        req.set_handle(handle);
        req.set_data(data.constData(), size_t(data.size()));
        req.set_size(quint64(data.size()));
        dmtGrpc::FileWriteReply reply;
        return Call(&Stub::FileWrite, req, &reply).ok() && reply.success();
    }

    bool Remove(quint32 userId, const std::string& path)
    {
        dmtGrpc::FileNameRequest req;
        req.set_userid(userId);
        req.set_filename(path);
        dmtGrpc::SuccessReply reply;
        return Call(&Stub::FileRemove, req, &reply).ok() && reply.success();
    }

    // The last reply of an export; done and success tell how it ended.
    dmtGrpc::SdfExportReply Export(const dmtGrpc::SdfExportRequest& req)
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        auto reader = stub->SdfExport(&ctx, req);
        dmtGrpc::SdfExportReply reply;
        dmtGrpc::SdfExportReply last;
        while (reader->Read(&reply))
            last = reply;
        reader->Finish();
        return last;
    }

    // Whether a bus edit ("create", "expand" or "swap") ended in success.
    bool BusEdit(const QString& edit, const dmtGrpc::SdfBusRequest& req)
    {
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        std::unique_ptr<grpc::ClientReader<dmtGrpc::SdfBusReply>> reader;
        if (edit == QLatin1String("create"))
            reader = stub->SdfCreateBus(&ctx, req);
        else if (edit == QLatin1String("expand"))
            reader = stub->SdfExpandBus(&ctx, req);
        else
            reader = stub->SdfSwapBus(&ctx, req);
        dmtGrpc::SdfBusReply reply;
        bool success = false;
        while (reader->Read(&reply))
            success = reply.done() && reply.success();
        return reader->Finish().ok() && success;
    }

    // Whether the user name is logged in, as an administrator sees it.
    bool Online(quint32 adminId, const QString& user)
    {
        dmtGrpc::UserRequest req;
        req.set_userid(adminId);
        dmtGrpc::UsersReply reply;
        if (!Call(&Stub::GetUsers, req, &reply).ok())
            return false;
        for (const dmtGrpc::UserInfo& info : reply.user())
            if (info.username() == user.toStdString())
                return info.online();
        return false;
    }

    std::unique_ptr<Stub> stub;
};

// The first piece of a project file for the fixture's session and logical
// unit.
dmtGrpc::ProjectFileChunk FirstProjectChunk(quint32 user, const std::string& name, const std::string& data)
{
    dmtGrpc::ProjectFileChunk chunk;
    chunk.set_userid(user);
    chunk.set_sessionuuid(SessionUuid);
    chunk.set_logicalunituuid(LogicalUnitUuid);
    chunk.set_filename(name);
    chunk.set_startoffile(true);
    chunk.set_data(data);
    return chunk;
}

// Takes the fixture's session for the user, whose project files it then
// receives.
bool TakeSession(RawClient& client, quint32 user)
{
    dmtGrpc::SessionUseRequest req;
    req.set_userid(user);
    req.set_uuid(SessionUuid);
    req.set_connect(true);
    dmtGrpc::SessionUseReply reply;
    return client.Call(&Stub::SessionUse, req, &reply).ok() && reply.success();
}

// Names in a reply tree, depth first.
void CollectNames(const dmtGrpc::DirItem& item, QStringList& names)
{
    for (const dmtGrpc::DirItem& child : item.child()) {
        names << QString::fromStdString(child.name());
        CollectNames(child, names);
    }
}

const dmtGrpc::DirItem* Child(const dmtGrpc::DirItem& item, const QString& name)
{
    for (const dmtGrpc::DirItem& child : item.child())
        if (QString::fromStdString(child.name()) == name)
            return &child;
    return nullptr;
}

QJsonObject ConfigWith(const QString& key, const QJsonValue& value)
{
    QJsonObject config = Config();
    config[key] = value;
    return config;
}

// The fixture's configuration with these settings.
QJsonObject ConfigWith(const QJsonObject& settings)
{
    QJsonObject config = Config();
    for (auto it = settings.begin(); it != settings.end(); ++it)
        config[it.key()] = it.value();
    return config;
}

// Relays TCP connections to the unit on a thread of its own, so that a test
// can drop a client's connection as a broken network would, or show the
// unit a client of another loopback address (from).
class TcpRelay
{
public:
    explicit TcpRelay(quint16 target, const QHostAddress& from = QHostAddress())
    {
        context.moveToThread(&thread);
        thread.start();
        Run([this, target, from] {
            server = new QTcpServer(&context);
            server->listen(QHostAddress::LocalHost, 0);
            port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [this, target, from] {
                while (QTcpSocket* in = server->nextPendingConnection()) {
                    auto* out = new QTcpSocket(&context);
                    QObject::connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
                    QObject::connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
                    QObject::connect(in, &QTcpSocket::disconnected, out, &QTcpSocket::disconnectFromHost);
                    QObject::connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
                    if (!from.isNull())
                        out->bind(from);
                    out->connectToHost(QHostAddress::LocalHost, target);
                    sockets << in << out;
                }
            });
        });
    }
    ~TcpRelay()
    {
        Cut();
        Run([this] {
            delete server;
            context.moveToThread(QCoreApplication::instance()->thread());
        });
        thread.quit();
        thread.wait();
    }

    quint16 Port() const { return port; }

    // Drops every relayed connection at once.
    void Cut()
    {
        Run([this] {
            for (QTcpSocket* socket : sockets) {
                socket->abort();
                socket->deleteLater();
            }
            sockets.clear();
        });
    }

private:
    void Run(const std::function<void()>& work) { QMetaObject::invokeMethod(&context, work, Qt::BlockingQueuedConnection); }

    QThread thread;
    QObject context;
    QTcpServer* server = nullptr;
    QList<QTcpSocket*> sockets;
    quint16 port = 0;
};

}  // namespace

// Paths: long ones are refused before the unit walks them, and links never
// lead a client out of the storage folder.
class StandinPathTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<RawClient> client;
    quint32 user = 0;
    QString outside;

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("paths"));
        QVERIFY(unit);
        client = std::make_unique<RawClient>(unit->DmtPort());
        user = client->Login(UserName, UserPassword);
        QVERIFY(user);
        QVERIFY(TakeSession(*client, user));
        outside = ZarTest::ScratchDir() + QStringLiteral("/paths-outside");
        QVERIFY(WriteLocal(outside + QStringLiteral("/secret.txt"), "secret"));
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/cap/small.txt"), "hello"));
    }
    void cleanupTestCase()
    {
        client.reset();
        unit.reset();
    }

    void longPathsAreAnsweredAtOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("33,000 characters in two-character parts")
            << QStringLiteral("HOME/") + QStringLiteral("a/").repeated(16473) + QStringLiteral("f") << true;
        QTest::newRow("4,097 bytes in short parts")
            << QStringLiteral("HOME/") + QStringLiteral("abcdefg/").repeated(512) << true;
        QTest::newRow("name of 256 bytes") << QStringLiteral("HOME/") + QString(256, QLatin1Char('n')) << true;
        QTest::newRow("name of 128 two-byte characters")
            << QStringLiteral("HOME/") + QString(128, QChar(0x00e9)) << true;
        QTest::newRow("name of 255 bytes is served")
            << QStringLiteral("HOME/") + QString(255, QLatin1Char('n')) << false;
    }
    void longPathsAreAnsweredAtOnce()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        dmtGrpc::FileNameRequest req;
        req.set_userid(user);
        req.set_filename(path.toStdString());
        dmtGrpc::FileExistsReply reply;
        const grpc::Status status = client->Call(&Stub::FileExists, req, &reply);
        QVERIFY2(status.ok(), status.error_message().c_str());
        QCOMPARE(reply.success(), !refused);
        QVERIFY(!reply.exists());
        if (refused)
            QCOMPARE(client->LastError(user), DcErr::FileExists);
        // Everyone else is still served.
        RawClient other(unit->DmtPort());
        QVERIFY(other.Answers());
        QVERIFY(other.Login(AdminName, AdminPassword));
    }

    void writeThroughDanglingLinkIsRefused()
    {
        const QString target = outside + QStringLiteral("/created.txt");
        QVERIFY(QDir().mkpath(unit->HomeFolder() + QStringLiteral("/esc")));
        QVERIFY(QFile::link(target, unit->HomeFolder() + QStringLiteral("/esc/dangling")));
        const qint32 handle =
            client->Open(user, QStringLiteral("HOME/esc/dangling"), QIODevice::WriteOnly | QIODevice::Truncate);
        QCOMPARE(handle, -1);
        QCOMPARE(client->LastError(user), DcErr::FileOutsideStorage);
        QVERIFY(!client->Write(user, handle, "written outside"));
        QVERIFY(!QFileInfo::exists(target));
        // Through a folder on the way as well.
        QVERIFY(QFile::link(outside, unit->HomeFolder() + QStringLiteral("/esc/out")));
        QCOMPARE(client->Open(user, QStringLiteral("HOME/esc/out/new/deep.txt"), QIODevice::WriteOnly), -1);
        QVERIFY(!QFileInfo::exists(outside + QStringLiteral("/new")));
    }

    void projectFileThroughLinkedFolderIsRefused()
    {
        const QString elsewhere = ZarTest::ScratchDir() + QStringLiteral("/paths-projects");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, unit->HomeFolder() + QStringLiteral("/projects")));
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        dmtGrpc::SuccessReply reply;
        auto writer = client->stub->SendProjectFile(&ctx, &reply);
        writer->Write(FirstProjectChunk(user, "design.ltx", "probes"));
        writer->WritesDone();
        QVERIFY(writer->Finish().ok());
        QVERIFY(!reply.success());
        QCOMPARE(client->LastError(user), DcErr::FileOutsideStorage);
        QVERIFY(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        QVERIFY(QFile::remove(unit->HomeFolder() + QStringLiteral("/projects")));
    }

    // A project file whose stream the client breaks off is not written:
    // nothing lands at its name, and a file sent before stays whole.
    void cutOffProjectFileWritesNothing()
    {
        const QString projects = unit->HomeFolder() + QStringLiteral("/projects");
        const QString folder = projects + QStringLiteral("/session_%1/lu_%2").arg(SessionUuid).arg(LogicalUnitUuid);
        const QString onUnit = folder + QStringLiteral("/cut.dpf");
        QVERIFY(QDir(projects).removeRecursively());
        QByteArray whole;
        for (int i = 0; whole.size() < 3757; ++i)
            whole += QByteArray::number(i) + ' ';
        whole.truncate(3757);
        const auto ended = [&] {
            const QString log = QString::fromUtf8(ReadLocal(unit->LogFile()));
            return log.count(QStringLiteral("cut.dpf received")) + log.count(QStringLiteral("cut.dpf: the transfer broke off")) +
                   log.count(QStringLiteral("ended before its first piece"));
        };
        // Sends the first 1000 bytes; then either the rest, or the client
        // goes once the unit has begun the file (it makes the folder first).
        const auto send = [&](const QByteArray& content, bool cut) {
            const int endedBefore = ended();
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
            dmtGrpc::SuccessReply reply;
            auto writer = client->stub->SendProjectFile(&ctx, &reply);
            dmtGrpc::ProjectFileChunk chunk = FirstProjectChunk(user, "cut.dpf", content.left(1000).toStdString());
            QVERIFY(writer->Write(chunk));
            if (cut) {
                if (!QFileInfo::exists(onUnit))
                    QVERIFY(ZarTest::WaitFor([&] { return QFileInfo::exists(folder); }));
                ctx.TryCancel();
                writer->Finish();
            } else {
                chunk.set_startoffile(false);
                chunk.set_data(content.mid(1000).toStdString());
                QVERIFY(writer->Write(chunk));
                QVERIFY(writer->WritesDone());
                QVERIFY(writer->Finish().ok());
                QVERIFY(reply.success());
            }
            QVERIFY2(ZarTest::WaitFor([&] { return ended() > endedBefore; }), qPrintable(unit->Output()));
        };
        send(whole, true);
        QVERIFY(!QFileInfo::exists(onUnit));
        send(whole, false);
        QCOMPARE(ReadLocal(onUnit), whole);
        QByteArray other = whole;
        other.fill('x');
        send(other, true);
        QCOMPARE(ReadLocal(onUnit), whole);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cut.dpf")});
    }

    void recursiveListingStaysInsideAndEnds()
    {
        const QString home = unit->HomeFolder();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/tree/loop")));
        QVERIFY(QFile::link(outside, home + QStringLiteral("/tree/away")));
        QVERIFY(QFile::link(QStringLiteral("."), home + QStringLiteral("/tree/loop/a")));
        QVERIFY(QFile::link(QStringLiteral("."), home + QStringLiteral("/tree/loop/b")));
        QVERIFY(WriteLocal(home + QStringLiteral("/tree/loop/file.txt"), "x"));

        dmtGrpc::DirInfoRequest req;
        req.set_userid(user);
        req.set_path("HOME/tree");
        req.set_recursive(true);
        dmtGrpc::DirInfoReply reply;
        const grpc::Status status = client->Call(&Stub::DirInfo, req, &reply);
        QVERIFY2(status.ok(), status.error_message().c_str());
        QVERIFY(reply.success());
        QStringList names;
        CollectNames(reply.root(), names);
        QVERIFY2(!names.contains(QStringLiteral("secret.txt")), qPrintable(names.join(QLatin1Char(' '))));
        // Links are listed, never entered.
        const dmtGrpc::DirItem* away = Child(reply.root(), QStringLiteral("away"));
        QVERIFY(away);
        QCOMPARE(away->child_size(), 0);
        const dmtGrpc::DirItem* loop = Child(reply.root(), QStringLiteral("loop"));
        QVERIFY(loop);
        QCOMPARE(loop->child_size(), 3);
        QCOMPARE(Child(*loop, QStringLiteral("a"))->child_size(), 0);
        QCOMPARE(Child(*loop, QStringLiteral("b"))->child_size(), 0);
        QVERIFY(client->Answers());
    }

    void linksInsideStillServe()
    {
        const QString home = unit->HomeFolder();
        QVERIFY(QFile::link(QStringLiteral("cap"), home + QStringLiteral("/inner")));
        QVERIFY(QFile::link(home + QStringLiteral("/cap/small.txt"), home + QStringLiteral("/shortcut.txt")));
        dmtGrpc::FileNameRequest req;
        req.set_userid(user);
        req.set_filename("HOME/inner/small.txt");
        dmtGrpc::FileSizeReply size;
        QVERIFY(client->Call(&Stub::FileSize, req, &size).ok());
        QVERIFY(size.success());
        QCOMPARE(size.size(), quint64(5));
        const qint32 handle = client->Open(user, QStringLiteral("HOME/shortcut.txt"), QIODevice::ReadOnly);
        QVERIFY(handle > 0);
        QVERIFY(client->Close(user, handle));
        // Removing a link removes the link, not what it points at.
        req.set_filename("HOME/shortcut.txt");
        dmtGrpc::SuccessReply removed;
        QVERIFY(client->Call(&Stub::FileRemove, req, &removed).ok());
        QVERIFY(removed.success());
        QVERIFY(!QFileInfo(home + QStringLiteral("/shortcut.txt")).isSymLink());
        QCOMPARE(ReadLocal(home + QStringLiteral("/cap/small.txt")), QByteArray("hello"));
    }
};

// Every call that writes or removes a file on a user's behalf goes through
// one path check: a standard user changes files below HOME only, however the
// path leads out of it; reading stays open in the whole storage; nothing
// leaves the storage. A refused call changes nothing.
class StandinFileRightsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<RawClient> client;
    quint32 user = 0;
    quint32 admin = 0;
    QString adminArea;
    QString outside;

    // A database of three signals: "a" and "b" of one bit, "n" of two.
    static bool WriteDatabase(const QString& path)
    {
        QFile::remove(path);
        return WriteLocal(path, QByteArray()) &&
               SdfProducerTestUtil::EncodeSamples(path, {{1, 1, "a", 1, 0}, {2, 1, "b", 1, 1}, {3, 1, "n", 2, 2}}, 1,
                                                  QByteArray("\x00\x05\x0A\x0F", 4)) == 0;
    }

    // Runs the rpc on the path for the login; true when the unit says it
    // did it.
    bool Run(const QString& rpc, quint32 id, const std::string& path)
    {
        if (rpc.startsWith(QLatin1String("FileOpen"))) {
            quint32 mode = QIODevice::ReadOnly;
            if (rpc.endsWith(QLatin1String("write")))
                mode = QIODevice::WriteOnly;
            else if (rpc.endsWith(QLatin1String("truncate")))
                mode = QIODevice::ReadWrite | QIODevice::Truncate;
            else if (rpc.endsWith(QLatin1String("append")))
                mode = QIODevice::WriteOnly | QIODevice::Append;
            dmtGrpc::FileOpenRequest req;
            req.set_userid(id);
            req.set_filename(path);
            req.set_mode(mode);
            dmtGrpc::FileOpenReply reply;
            if (!client->Call(&Stub::FileOpen, req, &reply).ok() || !reply.success())
                return false;
            const bool written = mode == QIODevice::ReadOnly || client->Write(id, reply.handle(), "changed");
            return client->Close(id, reply.handle()) && written;
        }
        if (rpc == QLatin1String("FileRemove"))
            return client->Remove(id, path);
        if (rpc == QLatin1String("SdfExport")) {
            dmtGrpc::SdfExportRequest req;
            req.set_userid(id);
            req.set_path(path);
            const dmtGrpc::SdfExportReply last = client->Export(req);
            return last.done() && last.success();
        }
        dmtGrpc::SdfBusRequest req;
        req.set_userid(id);
        req.set_path(path);
        if (rpc == QLatin1String("SdfCreateBus")) {
            req.add_memberid(1);
            req.add_memberid(2);
            req.set_busname("pair");
            return client->BusEdit(QStringLiteral("create"), req);
        }
        req.set_busid(3);
        return client->BusEdit(rpc == QLatin1String("SdfExpandBus") ? QStringLiteral("expand") : QStringLiteral("swap"),
                               req);
    }

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("file-rights"));
        QVERIFY(unit);
        client = std::make_unique<RawClient>(unit->DmtPort());
        user = client->Login(UserName, UserPassword);
        admin = client->Login(AdminName, AdminPassword);
        QVERIFY(user && admin);
        QVERIFY(TakeSession(*client, user));
        adminArea = unit->StorageFolder() + QStringLiteral("/admin_area");
        outside = ZarTest::ScratchDir() + QStringLiteral("/file-rights-outside");
        QVERIFY(QDir().mkpath(adminArea));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(adminArea, unit->HomeFolder() + QStringLiteral("/linked")));
        QVERIFY(QFile::link(outside, unit->HomeFolder() + QStringLiteral("/away")));
    }
    void cleanupTestCase()
    {
        client.reset();
        unit.reset();
    }
    // The same files before every case.
    void init()
    {
        for (const QString& folder : {adminArea, outside, unit->HomeFolder() + QStringLiteral("/area")}) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
        }
        QVERIFY(WriteDatabase(adminArea + QStringLiteral("/adm.sdf")));
        QVERIFY(WriteLocal(adminArea + QStringLiteral("/adm.csv"), "the administrator's export"));
        QVERIFY(WriteDatabase(outside + QStringLiteral("/adm.sdf")));
        QVERIFY(WriteLocal(outside + QStringLiteral("/adm.csv"), "someone else's export"));
        QVERIFY(WriteDatabase(unit->HomeFolder() + QStringLiteral("/area/own.sdf")));
    }

    void pathsOutOfHomeAreTheAdministrators_data()
    {
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asAdmin");
        QTest::addColumn<quint32>("refusal");  // 0: done
        const QList<QPair<const char*, QString>> paths = {
            {"inside HOME", QStringLiteral("HOME/area/own.sdf")},
            {"'..' out of HOME", QStringLiteral("HOME/../admin_area/adm.sdf")},
            {"absolute", QStringLiteral("/usr/share/drune/admin_area/adm.sdf")},
            {"through a link", QStringLiteral("HOME/linked/adm.sdf")},
            {"'..' out of the storage", QStringLiteral("HOME/../../file-rights-outside/adm.sdf")},
            {"through a link out of the storage", QStringLiteral("HOME/away/adm.sdf")},
        };
        for (const char* rpc : {"FileOpen write", "FileOpen truncate", "FileOpen append", "FileRemove", "SdfExport",
                                "SdfCreateBus", "SdfExpandBus", "SdfSwapBus", "FileOpen read"}) {
            const bool reads = QByteArray(rpc) == "FileOpen read";
            for (const auto& path : paths) {
                quint32 refusal = 0;
                if (path.second.contains(QLatin1String("outside")) || path.second.contains(QLatin1String("away")))
                    refusal = DcErr::FileOutsideStorage;
                else if (!reads && !path.second.contains(QLatin1String("own.sdf")))
                    refusal = DcErr::AdminRequired;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(rpc), QLatin1String(path.first))))
                    << QString::fromLatin1(rpc) << path.second << false << refusal;
            }
            // The administrator looks after the unit's own files.
            QTest::newRow(qPrintable(QStringLiteral("%1, '..' out of HOME, as administrator").arg(QLatin1String(rpc))))
                << QString::fromLatin1(rpc) << QStringLiteral("HOME/../admin_area/adm.sdf") << true << 0u;
        }
    }
    void pathsOutOfHomeAreTheAdministrators()
    {
        QFETCH(QString, rpc);
        QFETCH(QString, path);
        QFETCH(bool, asAdmin);
        QFETCH(quint32, refusal);
        const quint32 id = asAdmin ? admin : user;
        const QMap<QString, QByteArray> adminBefore = ZarTest::FolderTree(adminArea);
        const QMap<QString, QByteArray> outsideBefore = ZarTest::FolderTree(outside);
        const bool done = Run(rpc, id, path.toStdString());
        QCOMPARE(done, refusal == 0);
        if (refusal == 0)
            return;
        QCOMPARE(client->LastError(id), refusal);
        QCOMPARE(ZarTest::FolderTree(adminArea), adminBefore);
        QCOMPARE(ZarTest::FolderTree(outside), outsideBefore);
    }

    // The project file's folder led out of HOME by a link: refused too.
    void projectFileThroughLinkOutOfHomeIsRefused()
    {
        const QString projects = unit->HomeFolder() + QStringLiteral("/projects");
        QDir(projects).removeRecursively();
        QFile::remove(projects);
        QVERIFY(QDir().mkpath(adminArea + QStringLiteral("/session_%1/lu_%2").arg(SessionUuid).arg(LogicalUnitUuid)));
        QVERIFY(QFile::link(adminArea, projects));
        auto removeLink = qScopeGuard([&projects] { QFile::remove(projects); });
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(adminArea);
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        dmtGrpc::SuccessReply reply;
        auto writer = client->stub->SendProjectFile(&ctx, &reply);
        writer->Write(FirstProjectChunk(user, "design.dpf", "<Cfg/>"));
        writer->WritesDone();
        QVERIFY(writer->Finish().ok());
        QVERIFY(!reply.success());
        QCOMPARE(client->LastError(user), DcErr::AdminRequired);
        QCOMPARE(ZarTest::FolderTree(adminArea), before);
    }

    // A name holding a NUL is refused by every call that takes a path, with
    // the call's own error, before anything is opened: the system would cut
    // it there and reach the file before the NUL.
    void nulInANameChangesNothing_data()
    {
        QTest::addColumn<QString>("rpc");
        QTest::addColumn<quint32>("refusal");
        QTest::newRow("FileOpen write") << "FileOpen write" << DcErr::FileOpen;
        QTest::newRow("FileOpen truncate") << "FileOpen truncate" << DcErr::FileOpen;
        QTest::newRow("FileOpen read") << "FileOpen read" << DcErr::FileOpen;
        QTest::newRow("FileRemove") << "FileRemove" << DcErr::FileRemove;
        QTest::newRow("FileExists") << "FileExists" << DcErr::FileExists;
        QTest::newRow("FileSize") << "FileSize" << DcErr::FileSize;
        QTest::newRow("DirInfo") << "DirInfo" << DcErr::FileList;
        QTest::newRow("FileDownload") << "FileDownload" << DcErr::FileNotFound;
        QTest::newRow("SdfExport") << "SdfExport" << DcErr::FileNotFound;
        QTest::newRow("SdfCreateBus") << "SdfCreateBus" << DcErr::FileOpen;
        QTest::newRow("SdfSwapBus") << "SdfSwapBus" << DcErr::FileOpen;
        QTest::newRow("SendProjectFile") << "SendProjectFile" << DcErr::FileWrite;
    }
    void nulInANameChangesNothing()
    {
        QFETCH(QString, rpc);
        QFETCH(quint32, refusal);
        const QString folder = unit->HomeFolder() + QStringLiteral("/area");
        const QString projects = unit->HomeFolder() + QStringLiteral("/projects");
        const std::string path = std::string("HOME/area/own.sdf\0.bak", 22);
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);
        const QMap<QString, QByteArray> projectsBefore = ZarTest::FolderTree(projects);
        bool done = false;
        if (rpc == QLatin1String("FileExists") || rpc == QLatin1String("FileSize")) {
            dmtGrpc::FileNameRequest req;
            req.set_userid(user);
            req.set_filename(path);
            if (rpc == QLatin1String("FileExists")) {
                dmtGrpc::FileExistsReply reply;
                QVERIFY(client->Call(&Stub::FileExists, req, &reply).ok());
                done = reply.success() || reply.exists();
            } else {
                dmtGrpc::FileSizeReply reply;
                QVERIFY(client->Call(&Stub::FileSize, req, &reply).ok());
                done = reply.success();
            }
        } else if (rpc == QLatin1String("DirInfo")) {
            dmtGrpc::DirInfoRequest req;
            req.set_userid(user);
            req.set_path(std::string("HOME/area\0x", 11));
            dmtGrpc::DirInfoReply reply;
            QVERIFY(client->Call(&Stub::DirInfo, req, &reply).ok());
            done = reply.success();
        } else if (rpc == QLatin1String("FileDownload")) {
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
            dmtGrpc::FileDownloadRequest req;
            req.set_userid(user);
            req.set_filename(path);
            auto reader = client->stub->FileDownload(&ctx, req);
            dmtGrpc::FileSlice slice;
            while (reader->Read(&slice))
                done = done || slice.done() || !slice.data().empty();
            done = reader->Finish().ok() && done;
        } else if (rpc == QLatin1String("SendProjectFile")) {
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
            dmtGrpc::SuccessReply reply;
            auto writer = client->stub->SendProjectFile(&ctx, &reply);
            writer->Write(FirstProjectChunk(user, std::string("own.sdf\0.bak", 12), "<Cfg/>"));
            writer->WritesDone();
            QVERIFY(writer->Finish().ok());
            done = reply.success();
        } else {
            done = Run(rpc, user, path);
        }
        QVERIFY(!done);
        QCOMPARE(client->LastError(user), refusal);
        QCOMPARE(ZarTest::FolderTree(folder), before);
        QCOMPARE(ZarTest::FolderTree(projects), projectsBefore);
    }
};

// Open files: a login holds a bounded number of them and loses them with
// its connection, so that the unit never runs out of descriptors.
class StandinDescriptorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitShortOfDescriptorsKeepsServing()
    {
        auto unit = std::make_unique<DruneStandinProcess>(ZarTest::ScratchDir() + QStringLiteral("/descriptors"));
        unit->config = Config();
        unit->openFileLimit = 64;
        QVERIFY2(unit->Start(), qPrintable(unit->Output()));
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/f.txt"), "data"));
        RawClient alice(unit->DmtPort());
        const quint32 id = alice.Login(UserName, UserPassword);
        QVERIFY(id);
        QList<qint32> handles;
        for (int i = 0; i < 200; ++i) {
            const qint32 handle = alice.Open(id, QStringLiteral("HOME/f.txt"));
            if (handle < 0)
                break;
            handles << handle;
        }
        QVERIFY2(handles.size() < 200, "the unit never refused another open file");
        QCOMPARE(alice.LastError(id), DcErr::FileOpen);

        // New clients still get in, and another login may still open files.
        RawClient admin(unit->DmtPort());
        const quint32 adminId = admin.Login(AdminName, AdminPassword);
        QVERIFY(adminId);
        QVERIFY(admin.Answers());

        // The files go with the login.
        dmtGrpc::UserRequest bye;
        bye.set_userid(id);
        dmtGrpc::SuccessReply reply;
        QVERIFY(alice.Call(&Stub::DisconnectUser, bye, &reply).ok());
        const quint32 again = alice.Login(UserName, UserPassword);
        QVERIFY(again);
        for (int i = 0; i < handles.size(); ++i)
            QVERIFY2(alice.Open(again, QStringLiteral("HOME/f.txt")) > 0, qPrintable(QString::number(i)));
    }

    void eachLoginHasItsShare()
    {
        auto unit = Start(QStringLiteral("per-login"), ConfigWith(QStringLiteral("maxOpenFilesPerLogin"), 8));
        QVERIFY(unit);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/f.txt"), "data"));
        RawClient client(unit->DmtPort());
        const quint32 alice = client.Login(UserName, UserPassword);
        const quint32 admin = client.Login(AdminName, AdminPassword);
        QVERIFY(alice && admin);
        QList<qint32> handles;
        for (int i = 0; i < 8; ++i) {
            handles << client.Open(alice, QStringLiteral("HOME/f.txt"));
            QVERIFY(handles.last() > 0);
        }
        QCOMPARE(client.Open(alice, QStringLiteral("HOME/f.txt")), -1);
        QCOMPARE(client.LastError(alice), DcErr::FileOpen);
        QVERIFY(client.Open(admin, QStringLiteral("HOME/f.txt")) > 0);
        QVERIFY(client.Close(alice, handles.takeLast()));
        QVERIFY(client.Open(alice, QStringLiteral("HOME/f.txt")) > 0);
    }

    // One user, however many logins, leaves every other user the files the
    // unit keeps for each: here 16 of the unit's 40.
    void eachUserLeavesOthersTheirShare()
    {
        auto unit = Start(QStringLiteral("per-user"),
                          ConfigWith({{QStringLiteral("maxOpenFiles"), 40}, {QStringLiteral("maxOpenFilesPerLogin"), 20}}));
        QVERIFY(unit);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/f.txt"), "data"));
        RawClient client(unit->DmtPort());
        const quint32 first = client.Login(UserName, UserPassword);
        const quint32 second = client.Login(UserName, UserPassword);
        const quint32 admin = client.Login(AdminName, AdminPassword);
        QVERIFY(first && second && admin);
        QList<qint32> handles;
        for (const quint32 login : {first, second}) {
            for (qint32 handle = 0; handle >= 0 && handles.size() <= 40;) {
                handle = client.Open(login, QStringLiteral("HOME/f.txt"));
                if (handle >= 0)
                    handles << handle;
            }
        }
        // 20 through the first login, 4 through the second.
        QCOMPARE(handles.size(), 24);
        QCOMPARE(client.LastError(second), DcErr::FileOpen);
        for (int i = 0; i < 16; ++i)
            QVERIFY2(client.Open(admin, QStringLiteral("HOME/f.txt")) > 0, qPrintable(QString::number(i)));
        QCOMPARE(client.Open(admin, QStringLiteral("HOME/f.txt")), -1);
        // A file the user closes, the user may open again.
        QVERIFY(client.Close(first, handles.first()));
        QVERIFY(client.Open(second, QStringLiteral("HOME/f.txt")) > 0);
    }

    // A client that goes without logging out, its connection closed and
    // no message stream open, loses its logins once the grace has passed:
    // their files close, and its user has the whole share again. A login
    // whose connection stays is kept however long it makes no call.
    void filesOfAGoneClientClose()
    {
        auto unit = Start(QStringLiteral("gone-client"), ConfigWith({{QStringLiteral("maxOpenFiles"), 40},
                                                                      {QStringLiteral("maxOpenFilesPerLogin"), 20},
                                                                      {QStringLiteral("loginGraceMs"), 200}}));
        QVERIFY(unit);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/f.txt"), "data"));
        RawClient admin(unit->DmtPort());
        const quint32 adminId = admin.Login(AdminName, AdminPassword);
        RawClient idle(unit->DmtPort());
        const quint32 idleId = idle.Login(AdminName, AdminPassword);
        QVERIFY(adminId && idleId);
        const qint32 idleHandle = idle.Open(idleId, QStringLiteral("HOME/f.txt"));
        QVERIFY(idleHandle > 0);
        const auto fill = [](RawClient& client, quint32 login) {
            int opened = 0;
            while (opened <= 40 && client.Open(login, QStringLiteral("HOME/f.txt")) >= 0)
                ++opened;
            return opened;
        };
        int share = 0;
        {
            TcpRelay relay(unit->DmtPort());
            RawClient gone(relay.Port());
            const quint32 first = gone.Login(UserName, UserPassword);
            const quint32 second = gone.Login(UserName, UserPassword);
            QVERIFY(first && second);
            share = fill(gone, first) + fill(gone, second);
            // The file the administrator holds is one of those kept for them.
            QCOMPARE(share, 24);
            relay.Cut();
        }
        QVERIFY(ZarTest::WaitFor([&] { return !admin.Online(adminId, UserName); }, 10000));
        QVERIFY(QString::fromUtf8(ReadLocal(unit->LogFile()))
                    .contains(QStringLiteral("The connection of user 'alice' is gone: logged out, its files closed.")));
        QVERIFY(idle.IsOpen(idleId, idleHandle));
        RawClient back(unit->DmtPort());
        const quint32 again = back.Login(UserName, UserPassword);
        QVERIFY(again);
        QCOMPARE(fill(back, again) + fill(back, back.Login(UserName, UserPassword)), share);
    }

    void loginEndsWithItsConnection()
    {
        auto unit = Start(QStringLiteral("lost-connection"));
        QVERIFY(unit);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/f.txt"), "data"));
        RawClient admin(unit->DmtPort());
        const quint32 adminId = admin.Login(AdminName, AdminPassword);
        QVERIFY(adminId);

        TcpRelay relay(unit->DmtPort());
        RawClient alice(relay.Port());
        const quint32 id = alice.Login(UserName, UserPassword);
        QVERIFY(id);
        const qint32 handle = alice.Open(id, QStringLiteral("HOME/f.txt"));
        QVERIFY(handle > 0);
        dmtGrpc::UserRequest req;
        req.set_userid(id);
        dmtGrpc::UnitMessage message;

        // A client that ends its message stream itself stays logged in.
        {
            grpc::ClientContext ctx;
            auto reader = alice.stub->MessageStream(&ctx, req);
            QVERIFY(reader->Read(&message));
            QVERIFY(message.started());
            ctx.TryCancel();
            reader->Finish();
        }
        QVERIFY(admin.Online(adminId, UserName));
        QVERIFY(alice.IsOpen(id, handle));

        // A client whose connection breaks is logged out, and its files closed.
        grpc::ClientContext ctx;
        auto reader = alice.stub->MessageStream(&ctx, req);
        QVERIFY(reader->Read(&message));
        relay.Cut();
        QVERIFY(ZarTest::WaitFor([&] { return !admin.Online(adminId, UserName); }, 10000));
        QVERIFY(!admin.IsOpen(id, handle));
        ctx.TryCancel();
        reader->Finish();
    }
};

// The stand-in process as tests drive it.
class StandinProcessTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A paused unit stays paused until the test resumes it. In the process
    // group of the test, the system would hang it up and continue it once
    // the shell or job that started the test run ended while it stood, and
    // a unit meant to stay silent went away at once instead.
    void pausedUnitStaysOutOfJobControl()
    {
        auto unit = Start(QStringLiteral("paused"));
        QVERIFY(unit);
        const pid_t pid = pid_t(unit->ProcessId());
        QVERIFY(pid > 0);
        QCOMPARE(::getpgid(pid), pid);
        QVERIFY(::getpgid(pid) != ::getpgrp());
        RawClient client(unit->DmtPort());
        QVERIFY(client.Answers());
        QVERIFY(unit->Pause());
        QVERIFY(unit->IsRunning());
        QVERIFY(unit->Resume());
        QVERIFY(client.Answers());
    }

    // Two units writing one storage would lose captures: a second unit
    // started on the storage folder of a running one is refused before it
    // writes anything there, and the first goes on serving. Once the first
    // has ended, the folder takes a unit again.
    void secondUnitOnOneStorageIsRefused()
    {
        auto unit = Start(QStringLiteral("one-storage"));
        QVERIFY(unit);
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(unit->StorageFolder());
        DruneStandinProcess second(unit->StorageFolder());
        QVERIFY(!second.Start());
        QVERIFY2(second.Output().contains(QStringLiteral("DruneStandin: the storage folder %1 is in use by another unit")
                                              .arg(unit->StorageFolder())),
                 qPrintable(second.Output()));
        QCOMPARE(ZarTest::FolderTree(unit->StorageFolder()), before);
        RawClient client(unit->DmtPort());
        QVERIFY(client.Answers());

        QVERIFY(unit->Stop());
        DruneStandinProcess third(unit->StorageFolder());
        QVERIFY2(third.Start(), qPrintable(third.Output()));
    }
};

// Rights follow the account as it is now, not as it was at login.
class StandinRightsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changedAdministratorLosesRights_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("made a standard user") << false;
        QTest::newRow("deleted") << true;
    }
    void changedAdministratorLosesRights()
    {
        QFETCH(bool, deleted);
        QJsonObject config = Config();
        QJsonArray users = config.value(QStringLiteral("users")).toArray();
        users.append(DruneStandinProcess::User(QStringLiteral("carol"), QStringLiteral("carol secret"), 1));
        config[QStringLiteral("users")] = users;
        auto unit = Start(deleted ? QStringLiteral("rights-deleted") : QStringLiteral("rights-demoted"), config);
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        const quint32 admin = client.Login(AdminName, AdminPassword);
        const quint32 carol = client.Login(QStringLiteral("carol"), QStringLiteral("carol secret"));
        QVERIFY(admin && carol);

        dmtGrpc::SuccessReply reply;
        if (deleted) {
            dmtGrpc::UserDeleteRequest req;
            req.set_userid(admin);
            req.set_username("carol");
            QVERIFY(client.Call(&Stub::UserDelete, req, &reply).ok());
        } else {
            dmtGrpc::UserEditRequest req;
            req.set_userid(admin);
            req.mutable_user()->set_username("carol");
            req.mutable_user()->set_role(0);
            QVERIFY(client.Call(&Stub::UserEdit, req, &reply).ok());
        }
        QVERIFY(reply.success());

        dmtGrpc::UserAddRequest add;
        add.set_userid(carol);
        add.mutable_user()->set_username("mallory");
        add.mutable_user()->set_role(1);
        add.set_password(HashPassword(QStringLiteral("mallory")).toStdString());
        reply.Clear();
        QVERIFY(client.Call(&Stub::UserAdd, add, &reply).ok());
        QVERIFY(!reply.success());
        QVERIFY(!client.Login(QStringLiteral("mallory"), QStringLiteral("mallory")));
        if (!deleted)
            QCOMPARE(client.LastError(carol), DcErr::AdminRequired);
        // A standard login may still do what standard users do.
        dmtGrpc::UserRequest sessions;
        sessions.set_userid(carol);
        dmtGrpc::SessionCountReply count;
        QVERIFY(client.Call(&Stub::GetSessionCount, sessions, &count).ok());
        QCOMPARE(count.success(), !deleted);
    }

    // The storage beside HOME (the unit's log, its capture records, its
    // fault settings) is the unit's own: a standard user reads there but
    // neither writes nor removes; an administrator may.
    void standardUsersChangeOnlyHome()
    {
        auto unit = Start(QStringLiteral("rights-storage"));
        QVERIFY(unit);
        const QString log = unit->StorageFolder() + QStringLiteral("/log/DruneStandin.log");
        const QString record = unit->StorageFolder() + QStringLiteral("/captures/lu70_cu0.xml");
        QVERIFY(WriteLocal(record, "<CaptureCfg/>"));
        QVERIFY(QFile::link(unit->StorageFolder() + QStringLiteral("/log"), unit->HomeFolder() + QStringLiteral("/logs")));
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        const quint32 admin = client.Login(AdminName, AdminPassword);
        QVERIFY(user && admin);
        const QByteArray logBefore = ReadLocal(log);
        QVERIFY(!logBefore.isEmpty());
        auto remove = [&](quint32 id, const QString& path) {
            dmtGrpc::FileNameRequest req;
            req.set_userid(id);
            req.set_filename(path.toStdString());
            dmtGrpc::SuccessReply reply;
            return client.Call(&Stub::FileRemove, req, &reply).ok() && reply.success();
        };
        const quint32 write = QIODevice::WriteOnly;
        const quint32 append = QIODevice::WriteOnly | QIODevice::Append;
        const quint32 truncate = QIODevice::ReadWrite | QIODevice::Truncate;
        for (const QString& path : {QStringLiteral("/usr/share/drune/log/DruneStandin.log"), QStringLiteral("HOME/logs/DruneStandin.log"),
                                    QStringLiteral("HOME/../log/DruneStandin.log"),
                                    QStringLiteral("/usr/share/drune/captures/lu70_cu0.xml"),
                                    QStringLiteral("/usr/share/drune/capture-faults.json")}) {
            for (const quint32 mode : {write, append, truncate}) {
                QVERIFY2(client.Open(user, path, mode) == -1, qPrintable(path));
                QCOMPARE(client.LastError(user), DcErr::AdminRequired);
            }
            QVERIFY2(!remove(user, path), qPrintable(path));
        }
        QVERIFY(!QFile::exists(unit->StorageFolder() + QStringLiteral("/capture-faults.json")));
        QCOMPARE(ReadLocal(record), QByteArray("<CaptureCfg/>"));
        QVERIFY(ReadLocal(log).startsWith(logBefore));
        // Reading stays open, and HOME is the user's.
        const qint32 reading = client.Open(user, QStringLiteral("/usr/share/drune/log/DruneStandin.log"));
        QVERIFY(reading != -1);
        QVERIFY(client.Close(user, reading));
        const qint32 notes = client.Open(user, QStringLiteral("HOME/notes.txt"), write);
        QVERIFY(notes != -1);
        QVERIFY(client.Write(user, notes, "mine"));
        QVERIFY(client.Close(user, notes));
        QVERIFY(remove(user, QStringLiteral("HOME/notes.txt")));
        // The administrator looks after the unit's own files.
        QVERIFY(remove(admin, QStringLiteral("/usr/share/drune/captures/lu70_cu0.xml")));
        QVERIFY(!QFile::exists(record));
        const qint32 faults = client.Open(admin, QStringLiteral("/usr/share/drune/capture-faults.json"), write);
        QVERIFY(faults != -1);
        QVERIFY(client.Close(admin, faults));
    }

    void ownPasswordNeedsTheCurrentOne()
    {
        auto unit = Start(QStringLiteral("rights-password"));
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        const quint32 admin = client.Login(AdminName, AdminPassword);
        QVERIFY(admin);
        auto change = [&](const QString& user, const QString& current, const QString& next) {
            dmtGrpc::UserChangePasswordRequest req;
            req.set_userid(admin);
            req.set_username(user.toStdString());
            req.set_password(HashPassword(current).toStdString());
            req.set_newpassword(HashPassword(next).toStdString());
            dmtGrpc::SuccessReply reply;
            return client.Call(&Stub::UserChangePassword, req, &reply).ok() && reply.success();
        };
        QVERIFY(!change(AdminName, QStringLiteral("guess"), QStringLiteral("taken over")));
        QCOMPARE(client.LastError(admin), DcErr::LoginRefused);
        QVERIFY(!client.Login(AdminName, QStringLiteral("taken over")));
        QVERIFY(change(AdminName, AdminPassword, QStringLiteral("new admin secret")));
        QVERIFY(client.Login(AdminName, QStringLiteral("new admin secret")));
        // An administrator resets another user's password without knowing it.
        QVERIFY(change(UserName, QStringLiteral("unknown"), QStringLiteral("reset")));
        QVERIFY(client.Login(UserName, QStringLiteral("reset")));
    }

    // A session's project decides where its holder's captures go: only the
    // login that holds the session sends it one, whoever else may use it.
    void projectGoesToTheSessionsHolderOnly()
    {
        QJsonObject config = Config();
        QJsonArray sessions = config.value(QStringLiteral("sessions")).toArray();
        QJsonObject unitB;
        unitB[QStringLiteral("uuid")] = 20;
        unitB[QStringLiteral("name")] = QStringLiteral("LU B");
        unitB[QStringLiteral("connectors")] = QJsonArray{QJsonArray{1, 1}};
        QJsonObject adminsOnly;
        adminsOnly[QStringLiteral("uuid")] = 2;
        adminsOnly[QStringLiteral("name")] = QStringLiteral("Administrators' bench");
        adminsOnly[QStringLiteral("allowAllUsers")] = false;
        adminsOnly[QStringLiteral("logicalUnits")] = QJsonArray{unitB};
        sessions.append(adminsOnly);
        config[QStringLiteral("sessions")] = sessions;
        auto unit = Start(QStringLiteral("rights-project"), config);
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        const quint32 admin = client.Login(AdminName, AdminPassword);
        const quint32 adminElsewhere = client.Login(AdminName, AdminPassword);
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(admin && adminElsewhere && user);
        auto send = [&](quint32 id, quint32 session, quint32 lu, const std::string& data) {
            dmtGrpc::ProjectFileChunk chunk = FirstProjectChunk(id, "good.dpf", data);
            chunk.set_sessionuuid(session);
            chunk.set_logicalunituuid(lu);
            grpc::ClientContext ctx;
            ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
            dmtGrpc::SuccessReply reply;
            auto writer = client.stub->SendProjectFile(&ctx, &reply);
            writer->Write(chunk);
            writer->WritesDone();
            return writer->Finish().ok() && reply.success();
        };
        auto projectOf = [&](quint32 session) {
            dmtGrpc::SessionInfoRequest req;
            req.set_userid(admin);
            req.set_uuid(session);
            dmtGrpc::SessionInfoReply reply;
            client.Call(&Stub::GetSessionInfo, req, &reply);
            return QString::fromStdString(reply.info().logicalunit(0).projectfilepath());
        };
        dmtGrpc::SessionUseRequest use;
        use.set_userid(admin);
        use.set_uuid(2);
        use.set_connect(true);
        dmtGrpc::SessionUseReply used;
        QVERIFY(client.Call(&Stub::SessionUse, use, &used).ok() && used.success());
        QVERIFY(send(admin, 2, 20, "<Cfg holder=\"admin\"/>"));
        const QString good = unit->HomeFolder() + QStringLiteral("/projects/session_2/lu_20/good.dpf");
        QCOMPARE(ReadLocal(good), QByteArray("<Cfg holder=\"admin\"/>"));
        QCOMPARE(projectOf(2), QStringLiteral("HOME/projects/session_2/lu_20/good.dpf"));

        const struct
        {
            const char* who;
            quint32 id;
            quint32 session;
            quint32 lu;
        } senders[] = {{"a standard user into the administrators' session", user, 2, 20},
                       {"another login of the holder's account", adminElsewhere, 2, 20},
                       {"a user into a session nobody holds", user, SessionUuid, LogicalUnitUuid}};
        for (const auto& sender : senders) {
            QVERIFY2(!send(sender.id, sender.session, sender.lu, "<Cfg holder=\"someone else\"/>"), sender.who);
            QCOMPARE(client.LastError(sender.id), DcErr::SessionNotAllowed);
        }
        QCOMPARE(ReadLocal(good), QByteArray("<Cfg holder=\"admin\"/>"));
        QCOMPARE(projectOf(2), QStringLiteral("HOME/projects/session_2/lu_20/good.dpf"));
        QVERIFY(projectOf(SessionUuid).isEmpty());
        QVERIFY(!QFileInfo::exists(unit->HomeFolder() + QStringLiteral("/projects/session_%1").arg(SessionUuid)));

        // Once it holds the session, the user sends it its project.
        QVERIFY(TakeSession(client, user));
        QVERIFY(send(user, SessionUuid, LogicalUnitUuid, "<Cfg holder=\"alice\"/>"));
        QCOMPARE(projectOf(SessionUuid),
                 QStringLiteral("HOME/projects/session_%1/lu_%2/good.dpf").arg(SessionUuid).arg(LogicalUnitUuid));
    }

    // Wrong passwords cost time on each path that checks one: after five,
    // the next try is taken only after a delay (a long one here), and the
    // tries that come sooner, the right password among them, are refused
    // without being checked; tries sent in parallel get no more through. A
    // flood of refusals is a line of the log, and one more with its count.
    void passwordTriesAreSlowed()
    {
        auto unit = Start(QStringLiteral("password-tries"), ConfigWith({{QStringLiteral("loginFirstDelayMs"), 600000},
                                                                         {QStringLiteral("loginMaxDelayMs"), 600000},
                                                                         {QStringLiteral("loginLogWindowMs"), 300}}));
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        const quint32 admin = client.Login(AdminName, AdminPassword);
        QVERIFY(admin);
        const auto login = [&](const QString& password) {
            dmtGrpc::ConnectUserRequest req;
            req.set_username(AdminName.toStdString());
            req.set_password(HashPassword(password).toStdString());
            dmtGrpc::ConnectUserReply reply;
            client.Call(&Stub::ConnectUser, req, &reply);
            return reply.success() ? QStringLiteral("accepted") : QString::fromStdString(reply.res().errormessage());
        };
        QStringList answers;
        std::mutex answered;
        std::vector<std::thread> tries;
        for (int i = 0; i < 40; ++i)
            tries.emplace_back([&] {
                const QString answer = login(QStringLiteral("guess"));
                std::lock_guard<std::mutex> lock(answered);
                answers << answer;
            });
        for (std::thread& t : tries)
            t.join();
        QCOMPARE(answers.count(QStringLiteral("Invalid user name or password.")), 5);
        QCOMPARE(answers.filter(QStringLiteral("Too many wrong passwords from this client")).size(), 35);

        QVERIFY(login(AdminPassword).startsWith(QStringLiteral("Too many wrong passwords")));
        auto kh = khGrpc::KhGrpc::NewStub(OwnChannel(unit->KhPort()));
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        khGrpc::RestartRequest restart;
        restart.set_restartserversw(true);
        restart.mutable_login()->set_username(AdminName.toStdString());
        restart.mutable_login()->set_password(HashPassword(AdminPassword).toStdString());
        auto reader = kh->Restart(&ctx, restart);
        khGrpc::RestartReply step;
        khGrpc::RestartReply last;
        while (reader->Read(&step))
            last = step;
        QVERIFY(reader->Finish().ok());
        QVERIFY(last.done() && !last.success());
        QCOMPARE(quint32(last.res().errorcode()), DcErr::LoginRefused);
        QVERIFY(QString::fromStdString(last.res().errormessage()).startsWith(QStringLiteral("Too many wrong passwords")));
        dmtGrpc::UserChangePasswordRequest change;
        change.set_userid(admin);
        change.set_username(AdminName.toStdString());
        change.set_password(HashPassword(AdminPassword).toStdString());
        change.set_newpassword(HashPassword(QStringLiteral("changed")).toStdString());
        dmtGrpc::SuccessReply changed;
        QVERIFY(client.Call(&Stub::UserChangePassword, change, &changed).ok());
        QVERIFY(!changed.success());
        dmtGrpc::UserRequest who;
        who.set_userid(admin);
        dmtGrpc::Res error;
        QVERIFY(client.Call(&Stub::GetLastError, who, &error).ok());
        QCOMPARE(error.errorcode(), DcErr::LoginRefused);
        QVERIFY(QString::fromStdString(error.errormessage()).startsWith(QStringLiteral("Too many wrong passwords")));
        // Nothing restarted: the login made before is still served.
        QVERIFY(client.Online(admin, AdminName));

        // A caller on this machine counts as its user.
        const QByteArray counted =
            QStringLiteral("more password tries from user %1 on this machine within 0.3 s.").arg(::geteuid()).toUtf8();
        QVERIFY(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains(counted); }));
        const QString log = QString::fromUtf8(ReadLocal(unit->LogFile()));
        QCOMPARE(log.count(QStringLiteral("Refused login of 'admin'")), 1);
        QVERIFY(!log.contains(QStringLiteral("Restart request")));
    }

    // A caller on this machine counts as the user its socket belongs to,
    // whatever loopback address it comes from (every local user may pick
    // any): wrong tries through 127.0.0.2 hold back the same user's tries
    // from 127.0.0.1 too, for every account.
    void localTriesCountForTheirUser()
    {
        auto unit = Start(QStringLiteral("password-tries-local"),
                          ConfigWith({{QStringLiteral("loginFirstDelayMs"), 600000},
                                      {QStringLiteral("loginMaxDelayMs"), 600000}}));
        QVERIFY(unit);
        TcpRelay relay(unit->DmtPort(), QHostAddress(QStringLiteral("127.0.0.2")));
        RawClient far(relay.Port());
        RawClient near(unit->DmtPort());
        for (int i = 0; i < 6; ++i)
            QVERIFY(!far.Login(UserName, QStringLiteral("guess")));
        QVERIFY(ReadLocal(unit->LogFile()).contains(
            QStringLiteral("Refused login of 'alice' from ipv4:127.0.0.2:").toUtf8()));
        QVERIFY(ReadLocal(unit->LogFile()).contains(QStringLiteral("(user %1 on this machine)").arg(::geteuid()).toUtf8()));
        QVERIFY(!near.Login(UserName, UserPassword));
        QVERIFY(!near.Login(AdminName, AdminPassword));
        QVERIFY(!far.Login(AdminName, AdminPassword));
    }

    // Another account of this machine guesses the administrator's password
    // as fast as the unit answers, while the administrator logs in beside
    // it, again and again: the guesser is held back by its own failures,
    // the administrator's tries (a source without failures) are checked at
    // once, and every one of them gets in.
    void aGuesserLeavesTheRightfulUserIn()
    {
        auto unit = Start(QStringLiteral("password-guesser"), ConfigWith({{QStringLiteral("loginLogWindowMs"), 300}}));
        QVERIFY(unit);
        dmtGrpc::ConnectUserRequest guess;
        guess.set_username(AdminName.toStdString());
        guess.set_password(HashPassword(QStringLiteral("guess")).toStdString());
        QProcess guesser;
        guesser.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"),
                      {QStringLiteral("65534"), QStringLiteral("repeat"),
                       QStringLiteral("127.0.0.1:%1").arg(unit->DmtPort()),
                       QStringLiteral("/dmtGrpc.DmtGrpc/ConnectUser"),
                       QString::fromLatin1(QByteArray::fromStdString(guess.SerializeAsString()).toHex())});
        QVERIFY(guesser.waitForStarted());
        auto stopGuessing = qScopeGuard([&] {
            guesser.closeWriteChannel();
            guesser.waitForFinished(30000);
        });
        // The guesser is being held back before the rightful user tries.
        const QByteArray held = "more password tries from user 65534 on this machine";
        QVERIFY2(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains(held); }, 20000),
                 ReadLocal(unit->LogFile()).constData());
        RawClient rightful(unit->DmtPort());
        int tries = 0;
        int in = 0;
        for (; tries < 40; ++tries) {
            const quint32 id = rightful.Login(AdminName, AdminPassword);
            if (!id)
                continue;
            ++in;
            dmtGrpc::UserRequest out;
            out.set_userid(id);
            dmtGrpc::SuccessReply reply;
            rightful.Call(&Stub::DisconnectUser, out, &reply);
            // Between tries the guesser goes on failing.
            ZarTest::WaitFor([] { return false; }, 20);
        }
        stopGuessing.dismiss();
        guesser.closeWriteChannel();
        QVERIFY(guesser.waitForFinished(30000));
        const QByteArray out = guesser.readAllStandardOutput();
        QVERIFY2(out.startsWith("calls "), (out + guesser.readAllStandardError()).constData());
        QVERIFY2(out.mid(6).trimmed().toLong() > 40, out.constData());
        QVERIFY2(in * 2 >= tries, qPrintable(QStringLiteral("%1 of %2 rightful logins got in").arg(in).arg(tries)));
        QCOMPARE(in, tries);
    }

    // Another account shares the end of one of the rightful user's sockets
    // (bound with SO_REUSEADDR, as gRPC's clients bind theirs), guesses the
    // administrator's password from it and resets each connection at once,
    // before its socket can be looked up: its tries count as an unknown
    // user's, never as the rightful user's, who logs in at once.
    void aGuesserGoneAtOnceCountsForNobodyElse()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can make a call as another account.");
        auto unit = Start(QStringLiteral("password-reset-guesser"),
                          ConfigWith({{QStringLiteral("loginFirstDelayMs"), 600000},
                                      {QStringLiteral("loginMaxDelayMs"), 600000}}));
        QVERIFY(unit);
        ZarTest::SharedEnd ours;
        QVERIFY(ours.Open());
        dmtGrpc::ConnectUserRequest guess;
        guess.set_username(AdminName.toStdString());
        guess.set_password(HashPassword(QStringLiteral("guess")).toStdString());
        const QByteArray out = ZarTest::RaceAsUser(65534, unit->DmtPort(), QStringLiteral("/dmtGrpc.DmtGrpc/ConnectUser"),
                                               guess.SerializeAsString(), QStringLiteral("reset"), 200,
                                               ours.From());
        QVERIFY2(out.contains("made 200"), out.constData());
        const QByteArray refused = QStringLiteral("Refused login of 'admin' from ipv4:127.0.0.1:%1 (")
                                       .arg(ours.Port())
                                       .toUtf8();
        // The unit takes each connection itself and hands it on once it has
        // noted who holds its other end: a connection reset by then brings
        // no call at all. Those that got through are refused and logged
        // before the rightful login comes (waited for a while, as it may be
        // none of them).
        ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains(refused); }, 5000);
        RawClient rightful(unit->DmtPort());
        QVERIFY2(rightful.Login(AdminName, AdminPassword), ReadLocal(unit->LogFile()).constData());
        const QByteArray log = ReadLocal(unit->LogFile());
        QVERIFY2(!log.contains("user 0 on this machine"), log.constData());
        // Its socket was gone before it could be found, or found as its own.
        int at = 0;
        while ((at = log.indexOf(refused, at)) >= 0) {
            at += refused.size();
            QVERIFY2(log.mid(at).startsWith("an unknown user on this machine)") ||
                         log.mid(at).startsWith("user 65534 on this machine)"),
                     log.constData());
        }
    }

    // Another account binds its sockets to the loopback device
    // (SO_BINDTODEVICE) and takes a fresh 127.x address for every try: its
    // tries still count as its user's, at the login and at the maintenance
    // service's restart alike, and past the free ones it is refused
    // unchecked.
    void aGuesserBoundToTheDeviceCountsAsItsUser_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("login") << false;
        QTest::newRow("restart") << true;
    }
    void aGuesserBoundToTheDeviceCountsAsItsUser()
    {
        QFETCH(bool, restart);
        if (::geteuid() != 0)
            QSKIP("Only root can make a call as another account.");
        auto unit = Start(QStringLiteral("password-device-guesser"),
                          ConfigWith({{QStringLiteral("loginFirstDelayMs"), 600000},
                                      {QStringLiteral("loginMaxDelayMs"), 600000},
                                      {QStringLiteral("loginLogWindowMs"), 300}}));
        QVERIFY(unit);
        std::string request;
        QString method;
        if (restart) {
            khGrpc::RestartRequest ask;
            ask.set_restartserversw(true);
            ask.mutable_login()->set_username(AdminName.toStdString());
            ask.mutable_login()->set_password(HashPassword(QStringLiteral("guess")).toStdString());
            request = ask.SerializeAsString();
            method = QStringLiteral("/khGrpc.KhGrpc/Restart");
        } else {
            dmtGrpc::ConnectUserRequest guess;
            guess.set_username(AdminName.toStdString());
            guess.set_password(HashPassword(QStringLiteral("guess")).toStdString());
            request = guess.SerializeAsString();
            method = QStringLiteral("/dmtGrpc.DmtGrpc/ConnectUser");
        }
        const int tries = 30;
        const QByteArray out = ZarTest::RaceAsUser(65534, restart ? unit->KhPort() : unit->DmtPort(), method, request,
                                               QStringLiteral("answer"), tries, QStringLiteral("vary"),
                                               QStringLiteral("lo"));
        int tooSoon = 0;
        int replies = 0;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("reply 0 "))
                continue;
            ++replies;
            const std::string bytes = QByteArray::fromHex(line.mid(8)).toStdString();
            std::string text;
            if (restart) {
                khGrpc::RestartReply reply;
                QVERIFY(reply.ParseFromString(bytes));
                text = reply.res().errormessage();
            } else {
                dmtGrpc::ConnectUserReply reply;
                QVERIFY(reply.ParseFromString(bytes));
                QVERIFY(!reply.success());
                text = reply.res().errormessage();
            }
            if (QString::fromStdString(text).startsWith(QStringLiteral("Too many wrong passwords")))
                ++tooSoon;
        }
        QCOMPARE(replies, tries);
        QCOMPARE(tooSoon, tries - 5);
        const QByteArray counted = "more password tries from user 65534 on this machine";
        QVERIFY2(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains(counted); }),
                 ReadLocal(unit->LogFile()).constData());
        QVERIFY2(!ReadLocal(unit->LogFile()).contains("from 127.20."), ReadLocal(unit->LogFile()).constData());
    }

    // Once the delay has passed, the right password works again.
    void rightPasswordWorksAfterTheDelay()
    {
        auto unit = Start(QStringLiteral("password-tries-delay"),
                          ConfigWith({{QStringLiteral("loginFirstDelayMs"), 200}, {QStringLiteral("loginMaxDelayMs"), 200}}));
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        for (int i = 0; i < 5; ++i)
            QVERIFY(!client.Login(UserName, QStringLiteral("guess")));
        QVERIFY(ZarTest::WaitFor([&] { return client.Login(UserName, UserPassword) != 0; }));
    }
};

// What the stand-in answers a user sees in the administration panel: the
// sizes of folders, an injected error, and accounts that outlive a restart.
class StandinAnswersTest : public QObject
{
    Q_OBJECT

    static const dmtGrpc::DirItem* Child(const dmtGrpc::DirItem& item, const char* name)
    {
        for (const dmtGrpc::DirItem& child : item.child())
            if (child.name() == name)
                return &child;
        return nullptr;
    }

private Q_SLOTS:
    // A folder is as large as the files below it, however deep; a link
    // counts nothing (what it leads to counts where it lies).
    void folderSizes()
    {
        auto unit = Start(QStringLiteral("answers-sizes"));
        QVERIFY(unit);
        const QString home = unit->HomeFolder();
        QVERIFY(WriteLocal(home + QStringLiteral("/a/x.bin"), QByteArray(1000, 'x')));
        QVERIFY(WriteLocal(home + QStringLiteral("/a/b/y.bin"), QByteArray(2000, 'y')));
        QVERIFY(WriteLocal(home + QStringLiteral("/c/z.bin"), QByteArray(5, 'z')));
        QVERIFY(WriteLocal(home + QStringLiteral("/f.txt"), QByteArray(7, 'f')));
        QVERIFY(QDir(home + QStringLiteral("/empty")).mkpath(QStringLiteral(".")));
        QVERIFY(QFile::link(home + QStringLiteral("/a"), home + QStringLiteral("/l")));
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(user);
        for (const bool recursive : {false, true}) {
            dmtGrpc::DirInfoRequest req;
            req.set_userid(user);
            req.set_path("HOME");
            req.set_recursive(recursive);
            dmtGrpc::DirInfoReply reply;
            QVERIFY(client.Call(&Stub::DirInfo, req, &reply).ok() && reply.success());
            const dmtGrpc::DirItem& root = reply.root();
            QCOMPARE(root.size(), quint64(3012));
            QVERIFY(Child(root, "a") && Child(root, "c") && Child(root, "empty") && Child(root, "f.txt"));
            QCOMPARE(Child(root, "a")->type(), 2);
            QCOMPARE(Child(root, "a")->size(), quint64(3000));
            QCOMPARE(Child(root, "c")->size(), quint64(5));
            QCOMPARE(Child(root, "empty")->size(), quint64(0));
            QCOMPARE(Child(root, "f.txt")->size(), quint64(7));
            QVERIFY(Child(root, "l"));
            QCOMPARE(Child(root, "l")->size(), quint64(0));
            if (recursive) {
                QVERIFY(Child(*Child(root, "a"), "b"));
                QCOMPARE(Child(*Child(root, "a"), "b")->size(), quint64(2000));
            } else {
                QCOMPARE(Child(root, "a")->child_size(), 0);
            }
        }
    }

    // One injection is one error, in the next read of the running channel
    // and in every read after it, until a reset.
    void injectedErrorCountsOne()
    {
        auto unit = Start(QStringLiteral("answers-inject"));
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(user);
        QVERIFY(TakeSession(client, user));
        const auto configure = [&](bool inject, bool reset) {
            dmtGrpc::IbertConfigRequest req;
            req.set_userid(user);
            req.set_logicalunituuid(LogicalUnitUuid);
            dmtGrpc::IbertConfig* config = req.add_config();
            config->set_channelindex(0);
            config->set_txinjecterror(inject);
            config->set_resetstats(reset);
            dmtGrpc::SuccessReply reply;
            return client.Call(&Stub::IbertConfig, req, &reply).ok() && reply.success();
        };
        const auto errors = [&] {
            dmtGrpc::IbertStateRequest req;
            req.set_userid(user);
            req.set_logicalunituuid(LogicalUnitUuid);
            dmtGrpc::IbertStateReply reply;
            if (!client.Call(&Stub::IbertState, req, &reply).ok() || !reply.success() || reply.state_size() != 1)
                return -1.0;
            return reply.state(0).errors();
        };
        QVERIFY(configure(false, true));
        dmtGrpc::IbertControlRequest start;
        start.set_userid(user);
        start.set_logicalunituuid(LogicalUnitUuid);
        start.add_channelindex(0);
        start.set_start(true);
        dmtGrpc::SuccessReply started;
        QVERIFY(client.Call(&Stub::IbertControl, start, &started).ok() && started.success());
        QCOMPARE(errors(), 0.0);
        QVERIFY(configure(true, false));
        for (int read = 0; read < 4; ++read)
            QCOMPARE(errors(), 1.0);
        QVERIFY(configure(true, false));
        QVERIFY(configure(true, false));
        QCOMPARE(errors(), 3.0);
        QCOMPARE(errors(), 3.0);
        QVERIFY(configure(false, true));
        QCOMPARE(errors(), 0.0);
        QCOMPARE(errors(), 0.0);
    }

    // Accounts added, changed and deleted through the management service
    // are the unit's own, kept in its storage (owner-only): a restart
    // brings them back as they were, not the configuration's.
    void accountsOutliveARestart()
    {
        auto unit = Start(QStringLiteral("answers-accounts"));
        QVERIFY(unit);
        {
            RawClient client(unit->DmtPort());
            const quint32 admin = client.Login(AdminName, AdminPassword);
            QVERIFY(admin);
            dmtGrpc::UserAddRequest add;
            add.set_userid(admin);
            add.mutable_user()->set_username("bob");
            add.mutable_user()->set_fullname("Bob Builder");
            add.mutable_user()->set_role(0);
            add.set_password(HashPassword(QStringLiteral("bob secret")).toStdString());
            dmtGrpc::SuccessReply added;
            QVERIFY(client.Call(&Stub::UserAdd, add, &added).ok() && added.success());
            dmtGrpc::UserEditRequest edit;
            edit.set_userid(admin);
            edit.mutable_user()->set_username("bob");
            edit.mutable_user()->set_fullname("Robert");
            edit.mutable_user()->set_role(1);
            dmtGrpc::SuccessReply edited;
            QVERIFY(client.Call(&Stub::UserEdit, edit, &edited).ok() && edited.success());
            dmtGrpc::UserChangePasswordRequest change;
            change.set_userid(admin);
            change.set_username("bob");
            change.set_newpassword(HashPassword(QStringLiteral("bob's new one")).toStdString());
            dmtGrpc::SuccessReply changed;
            QVERIFY(client.Call(&Stub::UserChangePassword, change, &changed).ok() && changed.success());
            dmtGrpc::UserDeleteRequest remove;
            remove.set_userid(admin);
            remove.set_username(UserName.toStdString());
            dmtGrpc::SuccessReply removed;
            QVERIFY(client.Call(&Stub::UserDelete, remove, &removed).ok() && removed.success());
        }
        const QString accounts = unit->StorageFolder() + QStringLiteral("/accounts.json");
        QCOMPARE(QFileInfo(accounts).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(!ReadLocal(accounts).contains("bob secret"));

        QVERIFY(unit->Stop());
        QVERIFY2(unit->Start(), qPrintable(unit->Output()));
        RawClient client(unit->DmtPort());
        QVERIFY(!client.Login(UserName, UserPassword));
        QVERIFY(!client.Login(QStringLiteral("bob"), QStringLiteral("bob secret")));
        const quint32 bob = client.Login(QStringLiteral("bob"), QStringLiteral("bob's new one"));
        QVERIFY(bob);
        dmtGrpc::UserRequest who;
        who.set_userid(bob);
        dmtGrpc::UsersReply users;
        QVERIFY(client.Call(&Stub::GetUsers, who, &users).ok() && users.success());
        QStringList names;
        for (const dmtGrpc::UserInfo& info : users.user()) {
            names << QString::fromStdString(info.username());
            if (info.username() == "bob") {
                QCOMPARE(QString::fromStdString(info.fullname()), QStringLiteral("Robert"));
                QCOMPARE(info.role(), 1);
            }
        }
        QCOMPARE(names, (QStringList{AdminName, QStringLiteral("bob")}));

        // Stored accounts that do not read leave the configuration's in
        // force, and the log says why.
        QVERIFY(unit->Stop());
        QVERIFY(WriteLocal(accounts, "{ not json"));
        QVERIFY2(unit->Start(), qPrintable(unit->Output()));
        RawClient again(unit->DmtPort());
        QVERIFY(again.Login(UserName, UserPassword));
        QVERIFY(ReadLocal(unit->LogFile()).contains("The stored accounts"));
    }
};

// What anyone can send without a login leaves the unit's log readable.
class StandinLogTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("log"));
        QVERIFY(unit);
    }
    void cleanupTestCase() { unit.reset(); }

    void hugeNamesDoNotFloodTheLog_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("login") << false;
        QTest::newRow("maintenance restart") << true;
    }
    void hugeNamesDoNotFloodTheLog()
    {
        QFETCH(bool, restart);
        const std::string name(size_t(10 * MiB), 'x');
        const qint64 before = QFileInfo(unit->LogFile()).size();
        for (int i = 0; i < 3; ++i) {
            if (restart) {
                auto stub = khGrpc::KhGrpc::NewStub(OwnChannel(unit->KhPort()));
                grpc::ClientContext ctx;
                ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
                khGrpc::RestartRequest req;
                req.set_restartserversw(true);
                req.set_requireslogin(true);
                req.mutable_login()->set_username(name);
                req.mutable_login()->set_password("0");
                auto reader = stub->Restart(&ctx, req);
                khGrpc::RestartReply reply;
                while (reader->Read(&reply))
                    QVERIFY(!reply.success());
                reader->Finish();
            } else {
                RawClient client(unit->DmtPort());
                dmtGrpc::ConnectUserRequest req;
                req.set_username(name);
                req.set_password("0");
                dmtGrpc::ConnectUserReply reply;
                client.Call(&Stub::ConnectUser, req, &reply);
                QVERIFY(!reply.success());
            }
        }
        const qint64 grown = QFileInfo(unit->LogFile()).size() - before;
        QVERIFY2(grown < 4096, qPrintable(QString::number(grown)));
        QVERIFY(RawClient(unit->DmtPort()).Answers());
    }

    void namesCannotForgeLogLines()
    {
        const QString forged = QStringLiteral("x\n2020-01-01T00:00:00.000 User 'admin' connected from ipv4:10.0.0.1:1.");
        RawClient client(unit->DmtPort());
        QVERIFY(!client.Login(forged, QStringLiteral("guess")));
        const QList<QByteArray> lines = ReadLocal(unit->LogFile()).split('\n');
        bool refusalLogged = false;
        for (const QByteArray& line : lines) {
            QVERIFY2(!line.startsWith("2020-01-01T"), line.constData());
            refusalLogged = refusalLogged || line.contains("Refused login of 'x");
        }
        QVERIFY(refusalLogged);
    }
};

// The update archive is kept only up to the size the unit accepts.
class StandinUpdateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oversizedUpdateIsRefusedAndRemoved()
    {
        auto unit = Start(QStringLiteral("update"), ConfigWith(QStringLiteral("maxUpdateBytes"), double(MiB)));
        QVERIFY(unit);
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        const QString folder = unit->StorageFolder() + QStringLiteral("/update");

        QByteArray archive(int(2.5 * MiB), 'u');
        QBuffer big(&archive);
        QVERIFY(big.open(QIODevice::ReadOnly));
        QVERIFY(client.SystemUpdate(big, archive.size(), false, {}).HasCode(DcErr::UpdateFailed));
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        VERIFY_OK(client.Ping(7, DeadlineMs));

        QByteArray fits = UpdateFile(QByteArray(int(MiB) - 1024, 'f'));
        QVERIFY(fits.size() <= MiB);
        QBuffer small(&fits);
        QVERIFY(small.open(QIODevice::ReadOnly));
        VERIFY_OK(client.SystemUpdate(small, fits.size(), false, {}));
        QCOMPARE(ReadLocal(folder + QStringLiteral("/update.duf")), fits);
    }

    // An update file that would not install as it is (a byte of its payload
    // changed, a checksum that does not match, no index, an index of
    // another kind of file, no zip at all) is refused with the reason and
    // not kept; the update that was there stays.
    void damagedUpdateIsRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("reason");
        const QByteArray payload = QByteArray("payload of the update ").repeated(4096);
        const QByteArray good = UpdateFile(payload);
        QByteArray flipped = good;
        const int at = good.indexOf(payload) + payload.size() / 2;
        flipped[at] = char(flipped[at] ^ 0x20);
        QTest::newRow("a payload byte changed") << flipped << "\"payload.bin\" fails its checksum";
        TestZip::Member wrongCrc(QStringLiteral("payload.bin"), payload);
        wrongCrc.statedCrc = 1234;
        QTest::newRow("a checksum that does not match")
            << TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"),
                                                 "<DruneUpdate Id=\"4b3bb829-802d-4248-8343-4945deb7faf2\"/>"),
                                 wrongCrc})
            << "\"payload.bin\" fails its checksum";
        QTest::newRow("no index") << TestZip::Archive({TestZip::Member(QStringLiteral("payload.bin"), payload)})
                                  << "it holds no \"index.xml\"";
        QTest::newRow("another kind of file")
            << TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"), "<DruneUpdate Id=\"x\"/>")})
            << "its index names no update file";
        QTest::newRow("no zip") << QByteArray(4096, 'z') << "it is not a zip archive";
    }
    void damagedUpdateIsRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, reason);
        auto unit = Start(QStringLiteral("update-damaged-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(unit);
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QByteArray before = UpdateFile("the update that was there");
        QBuffer kept(&before);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        VERIFY_OK(client.SystemUpdate(kept, before.size(), false, {}));

        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QStringList messages;
        const ZarRes res =
            client.SystemUpdate(buffer, archive.size(), false, [&](const QString& text, int) { messages << text; });
        QVERIFY(res.HasCode(DcErr::UpdateFailed));
        QVERIFY2(messages.contains(QStringLiteral("System update failed: the update file is damaged (%1).").arg(reason)),
                 qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(!messages.contains(QStringLiteral("System update done.")));
        const QString folder = unit->StorageFolder() + QStringLiteral("/update");
        QCOMPARE(ReadLocal(folder + QStringLiteral("/update.duf")), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("update.duf")});
    }

    // Zip64 update files as zip writes them are sound: a member of more
    // than 4 GiB (its size in the zip64 field), and a small archive made
    // with zip -fz (every size there and the directory's place in the zip64
    // end record).
    void zip64UpdateIsKept_data()
    {
        QTest::addColumn<QByteArray>("archive");
        const QByteArray index = "<?xml version=\"1.0\"?>\n<DruneUpdate Id=\"4b3bb829-802d-4248-8343-4945deb7faf2\" "
                                 "Version=\"2.4.1\" Type=\"Full\" Info=\"Test\"/>\n";
        quint32 crc = 0;
        const qint64 mebibytes = 4096 + 64;
        TestZip::Member zeros(QStringLiteral("zeros.bin"), QByteArray());
        zeros.WithStream(TestZip::ZerosStream(mebibytes, &crc));
        QVERIFY(!zeros.stored.isEmpty());
        zeros.statedSize = mebibytes * MiB;
        zeros.statedCrc = crc;
        QTest::newRow("a member of more than 4 GiB")
            << TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"), index), zeros});
        TestZip::Member small(QStringLiteral("index.xml"), index);
        small.zip64Fields = TestZip::Zip64Size;
        TestZip::Member payload(QStringLiteral("payload.bin"), QByteArray(100000, 'p'));
        payload.zip64Fields = TestZip::Zip64Size;
        QTest::newRow("zip -fz") << TestZip::Archive({small, payload}, TestZip::End::Zip64);
    }
    void zip64UpdateIsKept()
    {
        QFETCH(QByteArray, archive);
        auto unit = Start(QStringLiteral("update-zip64-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(unit);
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QStringList messages;
        const ZarRes res =
            client.SystemUpdate(buffer, archive.size(), false, [&](const QString& text, int) { messages << text; });
        QVERIFY2(!res.HasError(), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(messages.contains(QStringLiteral("System update done.")));
        QCOMPARE(ReadLocal(unit->StorageFolder() + QStringLiteral("/update/update.duf")), archive);
    }

    // Uploads need no login: the unit receives one at a time, and refuses
    // another meanwhile with the reason, so that what strangers can put on
    // its disk stays within one update's bound.
    void oneUploadAtATime()
    {
        auto unit = Start(QStringLiteral("update-one"));
        QVERIFY(unit);
        auto kh = khGrpc::KhGrpc::NewStub(OwnChannel(unit->KhPort()));
        grpc::ClientContext first;
        auto upload = kh->SystemUpdate(&first);
        const QByteArray archive = UpdateFile(QByteArray(64 * 1024, 'a'));
        khGrpc::SystemUpdateRequest begin;
        begin.set_start(true);
        begin.set_data(archive.left(1000).toStdString());
        QVERIFY(upload->Write(begin));
        // Once the unit holds the first upload open, a second one is refused.
        QVERIFY(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains("System update being received."); }));
        const QByteArray log = "System update refused: another one is being received.";
        QStringList messages;
        QVERIFY2(ZarTest::WaitFor([&] {
            DcKhClient other;
            if (other.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()).HasError())
                return false;
            QByteArray second = UpdateFile("second");
            QBuffer buffer(&second);
            buffer.open(QIODevice::ReadOnly);
            messages.clear();
            other.SystemUpdate(buffer, second.size(), false, [&](const QString& text, int) { messages << text; });
            return messages.contains(QStringLiteral("The Drune is receiving another update; send this one once it is "
                                                    "done."));
        }), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains(log); }));
        // The first one goes on to its end and is kept.
        khGrpc::SystemUpdateRequest rest;
        rest.set_last(true);
        rest.set_data(archive.mid(1000).toStdString());
        QVERIFY(upload->Write(rest));
        QVERIFY(upload->WritesDone());
        khGrpc::SystemUpdateReply reply;
        khGrpc::SystemUpdateReply lastReply;
        while (upload->Read(&reply))
            lastReply = reply;
        QVERIFY(upload->Finish().ok());
        QVERIFY(lastReply.done() && lastReply.success());
        QCOMPARE(ReadLocal(unit->StorageFolder() + QStringLiteral("/update/update.duf")), archive);
        // And another may follow.
        DcKhClient next;
        VERIFY_OK(next.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QByteArray again = UpdateFile("again");
        QBuffer buffer(&again);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        VERIFY_OK(next.SystemUpdate(buffer, again.size(), false, {}));
    }

    // Another account opens an upload without a login and then sends
    // nothing more (or a few bytes now and then, or marks its first piece
    // as the last and never closes its side): its upload is ended once a
    // window passes without progress, and the rightful update goes
    // through while the stranger still holds its call open. Nothing of the
    // ended upload stays.
    void stalledUploadGivesUpTheSlot_data()
    {
        QTest::addColumn<QString>("request");  // the stranger's message, in hexadecimal
        QTest::addColumn<int>("everyMs");
        // start = true, data = "ab"
        QTest::newRow("two bytes, then nothing") << "08011a026162" << 0;
        QTest::newRow("two bytes now and then") << "08011a026162" << 100;
        // start = true, last = true, data = "ab"
        QTest::newRow("two bytes as the last, the call held open") << "080110011a026162" << 0;
    }
    void stalledUploadGivesUpTheSlot()
    {
        QFETCH(QString, request);
        QFETCH(int, everyMs);
        const QString name = QStringLiteral("update-stalled-%1").arg(QTest::currentDataTag());
        auto unit = Start(QString(name).replace(QRegularExpression("[^a-z]"), "-"),
                          ConfigWith({{QStringLiteral("updateIdleMs"), 1500}, {QStringLiteral("updateProgressBytes"), 4096}}));
        QVERIFY(unit);
        QStringList args{QStringLiteral("65534"), QStringLiteral("stream"),
                         QStringLiteral("127.0.0.1:%1").arg(unit->KhPort()),
                         QStringLiteral("/khGrpc.KhGrpc/SystemUpdate"), request};
        if (everyMs > 0)
            args << QString::number(everyMs);
        QProcess stranger;
        stranger.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"), args);
        QVERIFY(stranger.waitForStarted());
        auto endStranger = qScopeGuard([&] {
            stranger.closeWriteChannel();
            stranger.waitForFinished(30000);
        });
        QByteArray said;
        QVERIFY2(ZarTest::WaitFor([&] { return (said += stranger.readAllStandardOutput()).contains("sent"); }, 20000),
                 stranger.readAllStandardError().constData());
        QVERIFY(ZarTest::WaitFor([&] { return ReadLocal(unit->LogFile()).contains("System update being received."); }));
        QByteArray update = UpdateFile("the rightful update");
        QStringList messages;
        QVERIFY2(ZarTest::WaitFor([&] {
            DcKhClient client;
            if (client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()).HasError())
                return false;
            QBuffer buffer(&update);
            buffer.open(QIODevice::ReadOnly);
            messages.clear();
            return !client.SystemUpdate(buffer, update.size(), false, [&](const QString& text, int) { messages << text; })
                        .HasError();
        }, 30000), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(stranger.state() == QProcess::Running);
        const QByteArray log = ReadLocal(unit->LogFile());
        QVERIFY2(log.contains("System update ended: less than 4096 bytes came within 1500 ms"), log.constData());
        const QString folder = unit->StorageFolder() + QStringLiteral("/update");
        QCOMPARE(ReadLocal(folder + QStringLiteral("/update.duf")), update);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("update.duf")});
    }

    // Members that state more than the unit installs are not inflated:
    // the check would hold the slot for as long as that takes.
    void updateHoldingTooMuchIsRefused()
    {
        auto unit = Start(QStringLiteral("update-too-much"),
                          ConfigWith(QStringLiteral("maxUpdateContentBytes"), double(4 * MiB)));
        QVERIFY(unit);
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        quint32 crc = 0;
        TestZip::Member zeros(QStringLiteral("zeros.bin"), QByteArray());
        zeros.WithStream(TestZip::ZerosStream(5, &crc));
        zeros.statedSize = 5 * MiB;
        zeros.statedCrc = crc;
        const QByteArray index = "<DruneUpdate Id=\"4b3bb829-802d-4248-8343-4945deb7faf2\"/>";
        QByteArray archive = TestZip::Archive({TestZip::Member(QStringLiteral("index.xml"), index), zeros});
        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QStringList messages;
        QVERIFY(client.SystemUpdate(buffer, archive.size(), false, [&](const QString& text, int) { messages << text; })
                    .HasCode(DcErr::UpdateFailed));
        QVERIFY2(messages.contains(QStringLiteral("System update failed: the update file holds more than the Drune "
                                                  "installs (4194304 bytes at most).")),
                 qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(QDir(unit->StorageFolder() + QStringLiteral("/update")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The update folder swapped for a link to a folder outside the storage:
    // the archive is refused, and nothing lands outside.
    void updateFolderLinkedOutsideIsRefused()
    {
        auto unit = Start(QStringLiteral("update-link"));
        QVERIFY(unit);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString folder = unit->StorageFolder() + QStringLiteral("/update");
        QDir(folder).removeRecursively();
        QVERIFY(QFile::link(outside.path(), folder));
        DcKhClient client;
        VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
        QByteArray archive(1024, 'u');
        QBuffer buffer(&archive);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(client.SystemUpdate(buffer, archive.size(), false, {}).HasCode(DcErr::UpdateFailed));
        QVERIFY(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
};

// The names of the unit's work below a folder: parts of files being
// written and work folders, by their paths from there.
QStringList WorkNames(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1String(".part-")) || name.startsWith(QLatin1String(".work-")))
            found << path.mid(folder.size());
    }
    found.sort();
    return found;
}

// An upload that stands open on the unit: the first piece sent, the rest
// never.
struct OpenUpload
{
    grpc::ClientContext context;
    std::unique_ptr<khGrpc::KhGrpc::Stub> stub;
    std::unique_ptr<grpc::ClientReaderWriter<khGrpc::SystemUpdateRequest, khGrpc::SystemUpdateReply>> stream;

    explicit OpenUpload(quint16 port) : stub(khGrpc::KhGrpc::NewStub(OwnChannel(port)))
    {
        stream = stub->SystemUpdate(&context);
        khGrpc::SystemUpdateRequest begin;
        begin.set_start(true);
        begin.set_data(std::string(64 * 1024, 'u'));
        stream->Write(begin);
    }
    ~OpenUpload() { context.TryCancel(); }
};

// What a unit that was killed left of its work (the part of an update
// being received, the work folder of an export being written) goes when
// a unit starts on its storage again, or before the next upload into a
// folder it shares with others; the work of a unit that goes on stays.
class StandinLeftoversTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedUnitsWorkGoesAtTheNextStart()
    {
        auto unit = Start(QStringLiteral("leftovers"));
        QVERIFY(unit);
        const QString storage = unit->StorageFolder();
        QByteArray kept = UpdateFile("the update that was there");
        {
            DcKhClient client;
            VERIFY_OK(client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()));
            QBuffer buffer(&kept);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            VERIFY_OK(client.SystemUpdate(buffer, kept.size(), false, {}));
        }
        const QString sdf = unit->HomeFolder() + QStringLiteral("/cap/big.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QByteArray samples(2 * 1000 * 1000, Qt::Uninitialized);
        QRandomGenerator random(5);
        for (char& sample : samples)
            sample = char(random.bounded(256));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 8, 0}}, 1, samples), 0);
        const QByteArray database = ReadLocal(sdf);

        OpenUpload upload(unit->KhPort());
        QVERIFY(ZarTest::WaitFor([&] { return !WorkNames(storage + QStringLiteral("/update")).isEmpty(); }));
        // The unit stops the moment its export has a work folder, and is
        // killed there; an export that ended first is sent again.
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(user);
        dmtGrpc::SdfExportRequest req;
        req.set_userid(user);
        req.set_path("HOME/cap/big.sdf");
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            QFile::remove(unit->HomeFolder() + QStringLiteral("/cap/big.csv"));
            grpc::ClientContext ctx;
            auto reader = client.stub->SdfExport(&ctx, req);
            caught = ZarTest::WaitFor([&] {
                if (WorkNames(unit->HomeFolder() + QStringLiteral("/cap")).isEmpty())
                    return QFile::exists(unit->HomeFolder() + QStringLiteral("/cap/big.csv"));
                return unit->Pause();
            }, 20000) && !QFile::exists(unit->HomeFolder() + QStringLiteral("/cap/big.csv"));
            if (caught)
                unit->Kill();
            ctx.TryCancel();
            reader->Finish();
        }
        QVERIFY2(caught, "no export was caught with its work folder");
        const QStringList left = WorkNames(storage);
        QVERIFY2(left.size() >= 2, qPrintable(left.join(QLatin1Char(' '))));

        DruneStandinProcess again(storage);
        again.config = Config();
        QVERIFY2(again.Start(), qPrintable(again.Output()));
        QCOMPARE(WorkNames(storage), QStringList());
        QVERIFY2(ReadLocal(again.LogFile()).contains("parts and work folders that a unit which ended without "
                                                     "finishing its work left in the storage."),
                 ReadLocal(again.LogFile()).constData());
        QCOMPARE(ReadLocal(sdf), database);
        QCOMPARE(ReadLocal(storage + QStringLiteral("/update/update.duf")), kept);
    }

    // Two units serve one update folder (mounted in both storages): the
    // part of an upload that one of them receives stays while it lives,
    // through the other's start and the other's own uploads, and goes with
    // the next upload there once its unit was killed.
    void aLiveUnitsWorkStays()
    {
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QJsonObject config = ConfigWith(QStringLiteral("mounts"),
                                        QJsonObject{{QStringLiteral("/usr/share/drune/update"), shared.path()}});
        auto first = Start(QStringLiteral("shared-update-a"), config);
        QVERIFY(first);
        auto upload = std::make_unique<OpenUpload>(first->KhPort());
        QVERIFY(ZarTest::WaitFor([&] { return !WorkNames(shared.path()).isEmpty(); }));
        const QStringList live = WorkNames(shared.path());

        auto second = Start(QStringLiteral("shared-update-b"), config);
        QVERIFY(second);
        QCOMPARE(WorkNames(shared.path()), live);
        const auto update = [&](DruneStandinProcess& unit, QByteArray archive) {
            DcKhClient client;
            if (client.Connect(QStringLiteral("127.0.0.1"), unit.KhPort()).HasError())
                return false;
            QBuffer buffer(&archive);
            buffer.open(QIODevice::ReadOnly);
            return !client.SystemUpdate(buffer, archive.size(), false, {}).HasError();
        };
        QVERIFY(update(*second, UpdateFile("while the first receives")));
        QCOMPARE(WorkNames(shared.path()), live);

        first->Kill();
        upload.reset();
        QVERIFY(update(*second, UpdateFile("once the first is gone")));
        QCOMPARE(WorkNames(shared.path()), QStringList());
        QVERIFY(ReadLocal(second->LogFile()).contains("left in the update folder."));
    }
};

using ZarTest::DescriptorsOf;
using ZarTest::ResidentBytesOf;

// Another account's idle TCP connections to a port of 127.0.0.1, made at
// once and held without a byte sent until End (or the object goes):
// zar_call_as_user's flood, as uid 65534.
class IdleConnections
{
public:
    IdleConnections(quint16 port, int count)
    {
        helper.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_call_as_user"),
                     {QStringLiteral("65534"), QStringLiteral("flood"), QStringLiteral("127.0.0.1"),
                      QString::number(port), QString::number(count)});
    }
    ~IdleConnections() { End(); }

    // Waits until they are made: how many were ("open <count>"), -1 when
    // the helper did not say so in time.
    int Opened(int timeoutMs = 30000)
    {
        if (!helper.waitForStarted())
            return -1;
        const QByteArray mark = "open ";
        if (!ZarTest::WaitFor([&] { return (said += helper.readAllStandardOutput()).contains(mark); }, timeoutMs))
            return -1;
        return said.mid(said.indexOf(mark) + mark.size()).split('\n').value(0).toInt();
    }
    bool Holds() const { return helper.state() == QProcess::Running; }
    // Closes them; false when the helper did not end.
    bool End()
    {
        if (helper.state() == QProcess::NotRunning)
            return true;
        helper.closeWriteChannel();
        return helper.waitForFinished(30000);
    }
    QByteArray Errors() { return helper.readAllStandardError(); }

private:
    QProcess helper;
    QByteArray said;
};

// The unit's answer to a discovery request, or empty bytes.
QByteArray DiscoveryAnswer(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(DeadlineMs))
        return QByteArray();
    socket.write(DcDiscoveryProtocol::Request());
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(DeadlineMs))
        answer += socket.readAll();
    answer += socket.readAll();
    DcDiscoveryProtocol::Reply reply;
    return DcDiscoveryProtocol::ParseReply(answer.trimmed(), reply) ? answer : QByteArray();
}

// Idle TCP connections of another account, more than the unit has
// descriptors, on each of its ports: the rightful user is served on that
// port meanwhile, the unit keeps descriptors to spare, and once the
// flood is gone its descriptors and memory are back where they were and
// the port takes connections again.
class StandinConnectionBoundsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void idleFloodLeavesTheRightfulUserIn_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("management") << "management";
        QTest::newRow("maintenance") << "maintenance";
        QTest::newRow("discovery") << "discovery";
    }
    void idleFloodLeavesTheRightfulUserIn()
    {
        QFETCH(QString, port);
        constexpr int Limit = 64;
        auto unit = std::make_unique<DruneStandinProcess>(ZarTest::ScratchDir() + QStringLiteral("/flood-") + port);
        // The flood's connections stay for the whole test unless the unit
        // closes them.
        unit->config = ConfigWith(QStringLiteral("handshakeMs"), 120000);
        unit->openFileLimit = Limit;
        QVERIFY2(unit->Start(), qPrintable(unit->Output()));
        const quint16 target = port == QLatin1String("management")    ? unit->DmtPort()
                               : port == QLatin1String("maintenance") ? unit->KhPort()
                                                                      : unit->DiscoveryPort();
        const auto served = [&] {
            if (port == QLatin1String("management")) {
                RawClient client(unit->DmtPort());
                return client.Login(UserName, UserPassword) != 0;
            }
            if (port == QLatin1String("maintenance")) {
                DcKhClient client;
                return !client.Connect(QStringLiteral("127.0.0.1"), unit->KhPort()).HasError()
                       && !client.Ping(11, DeadlineMs).HasError();
            }
            return !DiscoveryAnswer(unit->DiscoveryPort()).isEmpty();
        };
        QVERIFY(served());
        const qint64 pid = unit->ProcessId();
        const int descriptorsBefore = DescriptorsOf(pid);
        const qint64 memoryBefore = ResidentBytesOf(pid);

        IdleConnections flood(target, 1000);
        QVERIFY2(flood.Opened(60000) >= 0, flood.Errors().constData());
        QVERIFY(served());
        QVERIFY2(DescriptorsOf(pid) < Limit - 16, qPrintable(QString::number(DescriptorsOf(pid))));

        QVERIFY(flood.End());
        QVERIFY2(ZarTest::WaitFor([&] { return DescriptorsOf(pid) <= descriptorsBefore; }, 20000),
                 qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(DescriptorsOf(pid)).arg(descriptorsBefore)));
        QVERIFY(served());
        QVERIFY2(ZarTest::WaitFor([&] { return ResidentBytesOf(pid) - memoryBefore < 20 * MiB; }, 20000),
                 qPrintable(QStringLiteral("%1 bytes, %2 before").arg(ResidentBytesOf(pid)).arg(memoryBefore)));
        QVERIFY2(ReadLocal(unit->LogFile()).contains("connection from user 65534 on this machine"),
                 ReadLocal(unit->LogFile()).constData());
    }

    // A source at its bound: its connection that has received nothing
    // for the idle time is closed for its new one; where none has been
    // quiet that long, the new one is refused. At the port's bound the
    // source holding the most gives way to another.
    void aBoundMakesRoomFromIdleConnections_data()
    {
        QTest::addColumn<int>("idleMs");
        QTest::addColumn<uint>("caller");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("its own idle one goes") << 0 << 65534u << 0 << "Closed a connection from user 65534";
        QTest::newRow("none idle long enough: refused")
            << 600000 << 65534u << 14 << "it has 4 connections open, the most one source may have";
        QTest::newRow("another source: the one holding the most gives way")
            << 0 << 0u << 0 << "Closed a connection from user 65534";
        QTest::newRow("another source, none idle: refused")
            << 600000 << 0u << 14 << "the service has 6 connections open, the most it takes";
    }
    void aBoundMakesRoomFromIdleConnections()
    {
        QFETCH(int, idleMs);
        QFETCH(uint, caller);
        QFETCH(int, status);
        QFETCH(QString, logged);
        auto unit = Start(QStringLiteral("bound-%1").arg(QTest::currentDataTag()).replace(QRegularExpression("[^a-z]"), "-"),
                          ConfigWith({{QStringLiteral("maxConnections"), 6},
                                      {QStringLiteral("maxConnectionsPerSource"), 4},
                                      {QStringLiteral("idleConnectionMs"), idleMs},
                                      {QStringLiteral("handshakeMs"), 120000}}));
        QVERIFY(unit);
        const QString target = QStringLiteral("127.0.0.1:%1").arg(unit->DmtPort());
        // Two connections of root's, four of another account's.
        RawClient first(unit->DmtPort());
        RawClient second(unit->DmtPort());
        QVERIFY(first.Answers() && second.Answers());
        IdleConnections flood(unit->DmtPort(), 4);
        QCOMPARE(flood.Opened(), 4);
        // The unit takes waiting connections in the order they came.
        QCOMPARE(ZarTest::CallAsUser(caller, target, QStringLiteral("/dmtGrpc.DmtGrpc/GetVersion")), status);
        QVERIFY2(ReadLocal(unit->LogFile()).contains(logged.toUtf8()), ReadLocal(unit->LogFile()).constData());
        // The rightful connections that were there stay.
        QVERIFY(first.Answers() && second.Answers());
    }

    // A connection that never speaks HTTP/2 ends at the handshake deadline,
    // however long its peer holds it.
    void silentConnectionsEndAtTheHandshakeDeadline()
    {
        auto unit = Start(QStringLiteral("handshake"), ConfigWith(QStringLiteral("handshakeMs"), 500));
        QVERIFY(unit);
        RawClient client(unit->DmtPort());
        QVERIFY(client.Answers());
        const qint64 pid = unit->ProcessId();
        const int before = DescriptorsOf(pid);
        IdleConnections flood(unit->DmtPort(), 8);
        QCOMPARE(flood.Opened(), 8);
        QVERIFY(ZarTest::WaitFor([&] { return DescriptorsOf(pid) <= before; }, 20000));
        QVERIFY(flood.Holds());
        QVERIFY(client.Answers());
    }
};

// An export the unit cannot write as asked is refused with its reason,
// whatever a client sends: no file with rows of empty values.
class StandinExportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unknownFormatsAndRadixesAreRefused_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("radix");
        QTest::addColumn<bool>("written");
        QTest::newRow("format 99, radix 99") << 99 << 99 << false;
        QTest::newRow("format 99") << 99 << 1 << false;
        QTest::newRow("format -1") << -1 << 1 << false;
        QTest::newRow("radix 99") << 0 << 99 << false;
        QTest::newRow("radix 5") << 0 << 5 << false;
        QTest::newRow("VCD, sign bit") << 2 << 4 << true;
        QTest::newRow("CSV transitions, binary") << 1 << 0 << true;
    }
    void unknownFormatsAndRadixesAreRefused()
    {
        QFETCH(int, format);
        QFETCH(int, radix);
        QFETCH(bool, written);
        auto unit = Start(QStringLiteral("export-format"));
        QVERIFY(unit);
        QDir(unit->HomeFolder() + QStringLiteral("/cap")).removeRecursively();
        const QString sdf = unit->HomeFolder() + QStringLiteral("/cap/c.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 1, 0}}, 1, QByteArray("\x00\x01\x01", 3)), 0);
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(user);
        dmtGrpc::SdfExportRequest req;
        req.set_userid(user);
        req.set_path("HOME/cap/c.sdf");
        req.set_format(dmtGrpc::SdfExportRequest::Format(format));
        req.set_radix(dmtGrpc::SdfExportRequest::Radix(radix));
        grpc::ClientContext ctx;
        ctx.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(DeadlineMs));
        auto reader = client.stub->SdfExport(&ctx, req);
        dmtGrpc::SdfExportReply reply;
        dmtGrpc::SdfExportReply last;
        while (reader->Read(&reply))
            last = reply;
        QVERIFY(reader->Finish().ok());
        QVERIFY(last.done());
        QCOMPARE(last.success(), written);
        const QStringList files = QDir(unit->HomeFolder() + QStringLiteral("/cap")).entryList(QDir::Files);
        if (written) {
            QCOMPARE(files.size(), 2);
            return;
        }
        QCOMPARE(files, QStringList{QStringLiteral("c.sdf")});
        QCOMPARE(client.LastError(user), DcErr::Refused);
    }

    // A range of captures names whole captures of the database, in order
    // (the client sends the samples of the captures the user chose); ranges
    // of samples may run backwards. A range the database does not have is
    // refused before any file is written: the earlier export stays.
    void rangesAreHeldAgainstTheDatabase_data()
    {
        QTest::addColumn<int>("rangeType");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("rows");  // -1: refused
        // Two captures of four samples.
        QTest::newRow("capture 1") << 2 << "0-3" << 4;
        QTest::newRow("capture 2") << 2 << "4-7" << 4;
        QTest::newRow("both captures, one at a time") << 2 << "4-7,0-3" << 8;
        QTest::newRow("captures past the database") << 2 << "0-999" << -1;
        QTest::newRow("a capture past the database") << 2 << "8-11" << -1;
        QTest::newRow("captures backwards") << 2 << "7-0" << -1;
        QTest::newRow("part of a capture") << 2 << "2-5" << -1;
        QTest::newRow("a single sample as a capture") << 2 << "4" << -1;
        QTest::newRow("samples past the database") << 3 << "0-999" << -1;
        QTest::newRow("samples backwards") << 3 << "5-2" << 4;
        QTest::newRow("samples across captures") << 3 << "2-5" << 4;
        // Only all samples goes without a list of them; what is no list of
        // sample numbers is refused as it stands, not read as sample 0.
        QTest::newRow("samples: empty") << 3 << "" << -1;
        QTest::newRow("samples: blanks") << 3 << "  " << -1;
        QTest::newRow("captures: empty") << 2 << "" << -1;
        QTest::newRow("visible samples: empty") << 1 << "" << -1;
        QTest::newRow("samples: a word") << 3 << "abc" << -1;
        QTest::newRow("samples: three numbers in a range") << 3 << "1-2-3" << -1;
        QTest::newRow("samples: an exponent") << 3 << "1e9999" << -1;
        QTest::newRow("samples: a lone minus") << 3 << "-" << -1;
        QTest::newRow("samples: hexadecimal") << 3 << "0x10" << -1;
        QTest::newRow("samples: past 2^63 - 1") << 3 << "9223372036854775808" << -1;
        QTest::newRow("samples: an empty entry") << 3 << "1,,2" << -1;
        QTest::newRow("samples: with blanks") << 3 << " 1 - 2 , 4 " << 3;
    }
    void rangesAreHeldAgainstTheDatabase()
    {
        QFETCH(int, rangeType);
        QFETCH(QString, ranges);
        QFETCH(int, rows);
        auto unit = Start(QStringLiteral("export-ranges"));
        QVERIFY(unit);
        const QString folder = unit->HomeFolder() + QStringLiteral("/cap");
        QDir(folder).removeRecursively();
        const QString sdf = folder + QStringLiteral("/c.sdf");
        QVERIFY(WriteLocal(sdf, QByteArray()));
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(sdf, {{1, 1, "a", 1, 0}}, 1,
                                                    QByteArray("\x00\x01\x00\x01\x00\x01\x00\x01", 8), 2),
                 0);
        QVERIFY(WriteLocal(folder + QStringLiteral("/c.csv"), "an earlier export"));
        RawClient client(unit->DmtPort());
        const quint32 user = client.Login(UserName, UserPassword);
        QVERIFY(user);
        dmtGrpc::SdfExportRequest req;
        req.set_userid(user);
        req.set_path("HOME/cap/c.sdf");
        req.set_rangetype(rangeType);
        req.set_ranges(ranges.toStdString());
        const dmtGrpc::SdfExportReply last = client.Export(req);
        QVERIFY(last.done());
        QCOMPARE(last.success(), rows >= 0);
        const QByteArray csv = ReadLocal(folder + QStringLiteral("/c.csv"));
        if (rows < 0) {
            QCOMPARE(client.LastError(user), DcErr::Refused);
            QCOMPARE(csv, QByteArray("an earlier export"));
            QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("c.csv"), QStringLiteral("c.sdf")}));
            return;
        }
        // A line per sample, each starting with its number; the header's
        // lines start with "#".
        int samples = 0;
        for (const QByteArray& line : csv.split('\n'))
            samples += !line.isEmpty() && line.at(0) >= '0' && line.at(0) <= '9' ? 1 : 0;
        QCOMPARE(samples, rows);
    }
};

ZAR_TEST(StandinPathTest)
ZAR_TEST(StandinFileRightsTest)
ZAR_TEST(StandinDescriptorTest)
ZAR_TEST(StandinProcessTest)
ZAR_TEST(StandinRightsTest)
ZAR_TEST(StandinAnswersTest)
ZAR_TEST(StandinLogTest)
ZAR_TEST(StandinUpdateTest)
ZAR_TEST(StandinLeftoversTest)
ZAR_TEST(StandinConnectionBoundsTest)
ZAR_TEST(StandinExportTest)

#include "tst_standinunit.moc"
