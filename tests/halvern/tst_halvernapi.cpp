// Halvern's API as a script meets it: a client on loopback calls the
// service, whose requests run as actions through the real queue and
// handler chain (units and IPs answered by a stand-in of the window's unit
// handler); and the project actions behind SaveProject.

#include "FileSizeLimit.h"
#include "OtherUser.h"
#include "ZarTest.h"

#include "halvern/HActionHandler.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernApi.h"
#include "halvern/HalvernCfg.h"

#include "HalvernApiGrpc.grpc.pb.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <grpcpp/grpcpp.h>

#include <unistd.h>

namespace {

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class Window : public HWindowOps
{
public:
    void ShowSelectedSignalsDialog() override {}
    void UpdateSignalViews(bool) override {}
    void SetTabEnabled(int, bool) override {}
    void CloseFromAction() override { closed = true; }
    QObject* ContextObject() override { return &context; }
    void SetProjectTitle(const QString& path) override { title = path; }

    bool closed = false;
    QString title;
    QObject context;
};

// Knows unit "Alpha" with IP "ip1" on slot 3, connector 2; refuses other
// names; leaves the state recheck unserved.
class UnitHandler : public HActionSink
{
public:
    void Handle(HAction* action) override
    {
        if (action->Type() < HAIp::Add || action->Type() > HAIp::SetConnector)
            return;
        auto* ip = static_cast<HAIp*>(action);
        if (ip->druneName != QLatin1String("Alpha") || ip->ipName != QLatin1String("ip1")) {
            action->Result()->AddEntry(0x83001006, QStringLiteral("No IP '%1' on '%2'.").arg(ip->ipName, ip->druneName),
                                       ZarRes::SevError);
        } else if (ip->Type() == HAIp::GetSlot) {
            *ip->text = QStringLiteral("3");
        } else if (ip->Type() == HAIp::GetConnector) {
            *ip->text = QStringLiteral("2");
        }
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        action->SetDone(true);
    }
    bool onGuiThread = false;
};

}  // namespace

class HalvernApiTest : public QObject
{
    Q_OBJECT

    HalvernCfg project;
    Window window;
    UnitHandler units;
    std::unique_ptr<HActionHandler> handler;
    std::unique_ptr<HActionQueue> queue;
    std::unique_ptr<HalvernApi> api;
    std::unique_ptr<halvernApiGrpc::HalvernApiGrpc::Stub> stub;
    quint16 port = 0;

    // Runs a call on a thread of its own while this thread serves the
    // queue's GUI-thread actions, as the window's event loop does.
    template <typename Call>
    grpc::Status Served(Call call)
    {
        grpc::Status status;
        std::atomic<bool> done{false};
        std::thread caller([&] {
            grpc::ClientContext context;
            status = call(&context);
            done = true;
        });
        ZarTest::WaitFor([&] { return done.load(); }, 20000);
        caller.join();
        return status;
    }

private Q_SLOTS:
    void initTestCase()
    {
        handler.reset(new HActionHandler(&window, &project, &units, nullptr, nullptr));
        queue.reset(new HActionQueue(handler.get()));
        api.reset(new HalvernApi);
        queue->Attach(api.get(), &HalvernApi::Action);
        QVERIFY(!HalvernApi::AllInterfaces());
        QSignalSpy log(api.get(), &HalvernApi::Log);
        port = FreePort();
        QVERIFY(api->StartServer(port).IsEmpty());
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.at(0).at(0).toString(), QStringLiteral("Halvern API interface started on port %1.").arg(port));
        stub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(port).toStdString(), grpc::InsecureChannelCredentials()));
    }
    void cleanupTestCase()
    {
        api.reset();
        queue.reset();
        handler.reset();
    }

    void pingAnswersItsValue()
    {
        halvernApiGrpc::Value request;
        request.set_value(42);
        halvernApiGrpc::Value reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->Ping(c, request, &reply); }).ok());
        QCOMPARE(reply.value(), 42);
    }

    // Of this machine, only the user Halvern runs as is served, without a
    // token; a call whose socket belongs to another account, or whose user
    // cannot be told, is refused and logged. (Who holds the socket stands in
    // here for the kernel's answer.)
    void callersOfOtherAccountsAreRefused_data()
    {
        QTest::addColumn<int>("owner");  // -1: a socket the table does not list
        QTest::addColumn<QString>("why");  // empty: served
        QTest::newRow("Halvern's own user") << int(::geteuid()) << QString();
        QTest::newRow("another account")
            << 65534 << QStringLiteral("its socket belongs to user 65534, not to user %1, who runs this program").arg(::geteuid());
        QTest::newRow("a caller the table does not list")
            << -1 << QStringLiteral("its socket is not among this machine's, so its user cannot be told");
    }
    void callersOfOtherAccountsAreRefused()
    {
        QFETCH(int, owner);
        QFETCH(QString, why);
        HalvernApi other;
        other.SetPeerOwnerLookup([owner](const QHostAddress&, quint16) {
            return owner < 0 ? std::nullopt : std::optional<uint>(uint(owner));
        });
        QSignalSpy log(&other, &HalvernApi::Log);
        const quint16 otherPort = FreePort();
        QVERIFY(other.StartServer(otherPort).IsEmpty());
        auto otherStub = halvernApiGrpc::HalvernApiGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(otherPort).toStdString(), grpc::InsecureChannelCredentials()));
        halvernApiGrpc::Value request;
        request.set_value(7);
        halvernApiGrpc::Value reply;
        const grpc::Status status = Served([&](grpc::ClientContext* c) { return otherStub->Ping(c, request, &reply); });
        QStringList refusals;
        for (const QList<QVariant>& line : qAsConst(log))
            if (line.at(0).toString().startsWith(QLatin1String("Refused the call")))
                refusals << line.at(0).toString();
        if (why.isEmpty()) {
            QVERIFY2(status.ok(), status.error_message().c_str());
            QCOMPARE(reply.value(), 7);
            QVERIFY(refusals.isEmpty());
            return;
        }
        QCOMPARE(status.error_code(), grpc::StatusCode::PERMISSION_DENIED);
        QCOMPARE(reply.value(), 0);
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().startsWith(
                     QStringLiteral("Refused the call /halvernApiGrpc.HalvernApiGrpc/Ping from ipv4:127.0.0.1:")),
                 qPrintable(refusals.first()));
        QVERIFY2(refusals.first().endsWith(QStringLiteral(": %1.").arg(why)), qPrintable(refusals.first()));
    }

    // The same with the kernel's answer: a program of another account,
    // made by root, calls as that account would.
    void anotherAccountIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can make a call as another account; callersOfOtherAccountsAreRefused stands in.");
        QSignalSpy log(api.get(), &HalvernApi::Log);
        QCOMPARE(ZarTest::CallAsUser(65534, QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("/halvernApiGrpc.HalvernApiGrpc/SaveProject")),
                 int(grpc::StatusCode::PERMISSION_DENIED));
        QVERIFY(ZarTest::WaitFor([&] { return !log.isEmpty(); }));
        QVERIFY2(log.first().at(0).toString().contains(QStringLiteral(": its socket belongs to user 65534, not to user 0")),
                 qPrintable(log.first().at(0).toString()));
        // Halvern's own user still is served.
        halvernApiGrpc::Value request;
        request.set_value(5);
        halvernApiGrpc::Value reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->Ping(c, request, &reply); }).ok());
        QCOMPARE(reply.value(), 5);
    }

    // Another account calls Close and is gone at once, before its socket
    // can be looked up: reset from the end of one of Halvern's user's own
    // sockets, which it shares (bound with SO_REUSEADDR, as gRPC's clients
    // bind theirs), or closed, which leaves its end in the kernel's
    // time-wait table under user 0. Halvern stays, and its own user is
    // served.
    void aCallerGoneAtOnceIsRefused_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("tries");
        QTest::newRow("reset from the end of the owner's socket") << "reset" << 30;
        QTest::newRow("closed at once") << "close" << 1;
    }
    void aCallerGoneAtOnceIsRefused()
    {
        QFETCH(QString, how);
        QFETCH(int, tries);
        if (::geteuid() != 0)
            QSKIP("Only root can make a call as another account.");
        window.closed = false;
        ZarTest::SharedEnd ours;
        QVERIFY(ours.Open());
        const QByteArray out =
            ZarTest::RaceAsUser(65534, port, QStringLiteral("/halvernApiGrpc.HalvernApiGrpc/Close"), std::string(),
                                how, tries, ours.From());
        QVERIFY2(out.contains(QStringLiteral("made %1").arg(tries).toUtf8()), out.constData());
        // Halvern's own user is served once every try has been taken.
        halvernApiGrpc::Value request;
        request.set_value(9);
        halvernApiGrpc::Value reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->Ping(c, request, &reply); }).ok());
        QCOMPARE(reply.value(), 9);
        QVERIFY(!ZarTest::WaitFor([this] { return window.closed; }, 1000));
    }

    void ipRequestsRunAsActions()
    {
        halvernApiGrpc::GetIpSlotRequest request;
        request.set_drunename("Alpha");
        request.set_ipname("ip1");
        halvernApiGrpc::GetIpSlotReply reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->GetIpSlot(c, request, &reply); }).ok());
        QVERIFY(reply.success().success());
        QCOMPARE(reply.slotnr(), 3);
        QVERIFY(units.onGuiThread);

        request.set_drunename("Gamma");
        reply.Clear();
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->GetIpSlot(c, request, &reply); }).ok());
        QVERIFY(!reply.success().success());
        QCOMPARE(reply.success().errcode(), 0x83001006u);
        QCOMPARE(QString::fromStdString(reply.success().errmsg()), QStringLiteral("No IP 'ip1' on 'Gamma'."));
        QCOMPARE(reply.slotnr(), 0);
    }

    void requestNoHandlerServesIsRefused()
    {
        halvernApiGrpc::RecheckDruneStateRequest request;
        request.set_drunename("Alpha");
        halvernApiGrpc::Success reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->RecheckDruneState(c, request, &reply); }).ok());
        QVERIFY(!reply.success());
        QCOMPARE(reply.errcode(), 0x8300100eu);
    }

    void saveProjectWritesTheHvnFile()
    {
        QTemporaryDir dir;
        halvernApiGrpc::SaveProjectRequest request;
        request.set_filename(dir.filePath("run").toStdString());
        halvernApiGrpc::Success reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->SaveProject(c, request, &reply); }).ok());
        QVERIFY2(reply.success(), reply.errmsg().c_str());
        QVERIFY(QFileInfo::exists(dir.filePath("run.hvn")));
        QCOMPARE(window.title, dir.filePath("run.hvn"));
        QVERIFY(handler->ProjectOpen());
    }

    // Names that cannot be a project file answer failure with the reason,
    // and nothing is written: a NUL would cut the name short (the rule that
    // adds ".hvn" never sees the cut), a folder is no file.
    void saveProjectRefusesNamesThatAreNoFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "" << "A project file needs a name.";
        QTest::newRow("blank") << "  " << "A project file needs a name.";
        QTest::newRow("NUL inside") << "%1/a%2b.hvn" << "holds a NUL character.";
        QTest::newRow("an existing folder") << "%1/sub" << "names a folder.";
        QTest::newRow("a folder with its slash") << "%1/new/" << "names a folder.";
        QTest::newRow("a folder named like a project") << "%1/old.hvn" << "names a folder.";
        QTest::newRow("dot dot") << "%1/.." << "names a folder.";
    }
    void saveProjectRefusesNamesThatAreNoFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("sub") && QDir(dir.path()).mkpath("old.hvn"));
        // A project saved before keeps its name.
        const QString before = dir.filePath("before.hvn");
        halvernApiGrpc::SaveProjectRequest first;
        first.set_filename(before.toStdString());
        halvernApiGrpc::Success saved;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->SaveProject(c, first, &saved); }).ok());
        QVERIFY(saved.success());
        const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        QString path = name.contains("%1") ? name.arg(dir.path()) : name;
        if (path.contains("%2"))
            path = path.arg(QChar(0));
        const QByteArray utf8 = path.toUtf8();
        halvernApiGrpc::SaveProjectRequest request;
        request.set_filename(std::string(utf8.constData(), size_t(utf8.size())));
        halvernApiGrpc::Success reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->SaveProject(c, request, &reply); }).ok());
        QVERIFY(!reply.success());
        QVERIFY2(QString::fromStdString(reply.errmsg()).contains(reason), reply.errmsg().c_str());
        QCOMPARE(reply.errcode(), HalvernCfg::ErrProjectFileName);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
        QVERIFY(!QFileInfo::exists(dir.filePath("a")));
        QVERIFY(!QFileInfo::exists(dir.filePath("sub/.hvn")));
        QCOMPARE(project.FileName(), before);
    }

    // A save on a full disk (a file size limit below the project's size)
    // answers failure with the reason and keeps the project saved before.
    void saveProjectOnAFullDiskKeepsTheSavedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("full.hvn");
        halvernApiGrpc::SaveProjectRequest request;
        request.set_filename(path.toStdString());
        halvernApiGrpc::Success saved;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->SaveProject(c, request, &saved); }).ok());
        QVERIFY(saved.success());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        halvernApiGrpc::Success reply;
        {
            ZarTest::FileSizeLimit full(64);
            QVERIFY(Served([&](grpc::ClientContext* c) { return stub->SaveProject(c, request, &reply); }).ok());
        }
        QVERIFY(!reply.success());
        QCOMPARE(reply.errcode(), HalvernCfg::ErrOpenProject);
        QCOMPARE(QString::fromStdString(reply.errmsg()),
                 QStringLiteral("Failed to write project file '%1'.\nFile too large").arg(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"full.hvn"});
    }

    void closeIsAnsweredThenTheWindowCloses()
    {
        halvernApiGrpc::Success reply;
        QVERIFY(Served([&](grpc::ClientContext* c) { return stub->Close(c, {}, &reply); }).ok());
        QVERIFY(reply.success());
        QVERIFY(ZarTest::WaitFor([this] { return window.closed; }));
    }

    void portInUseIsReported()
    {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        HalvernApi second;
        QSignalSpy log(&second, &HalvernApi::Log);
        QSignalSpy closeApp(&second, &HalvernApi::CloseApp);
        second.StartServer(holder.serverPort());
        QCOMPARE(log.at(0).at(0).toString(),
                 QStringLiteral("Failed to start the Halvern API interface on port %1.").arg(holder.serverPort()));
        QCOMPARE(closeApp.count(), 1);
        QVERIFY(!second.Running());
    }

    void saveAsName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix gets .hvn") << "run" << "run.hvn";
        QTest::newRow(".hvn is kept") << "run.hvn" << "run.hvn";
        QTest::newRow("the suffix is compared case-sensitively") << "run.HVN" << "run.HVN.hvn";
    }
    void saveAsName()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        QTemporaryDir dir;
        HalvernCfg cfg;
        HActionHandler own(nullptr, &cfg, nullptr, nullptr, nullptr);
        QStringList logs;
        connect(&own, &HActionHandler::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        connect(&own, &HActionHandler::Action, this, [](HAction* action) { delete action; });
        HAHalvernProject saveAs;
        saveAs.saveAs = true;
        saveAs.fileName = dir.filePath(given);
        saveAs.SetAutoDelete(false);
        own.Handle(&saveAs);
        QVERIFY(saveAs.Done());
        QVERIFY(QFileInfo::exists(dir.filePath(written)));
        QCOMPARE(logs, QStringList({"Saved project as '" + dir.filePath(written) + "'."}));
    }

    void saveWithoutProjectAndClose()
    {
        HalvernCfg cfg;
        HActionHandler own(nullptr, &cfg, nullptr, nullptr, nullptr);
        QStringList logs;
        connect(&own, &HActionHandler::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        connect(&own, &HActionHandler::Action, this, [](HAction* action) { delete action; });
        HAHalvernProject save;
        save.save = true;
        own.Handle(&save);
        QVERIFY(save.Done());
        HAHalvernProject close;
        close.close = true;
        own.Handle(&close);
        QVERIFY(close.Done());
        // Nothing was open: nothing saved, nothing closed.
        QVERIFY(logs.isEmpty());
        // No flag: left for others.
        HAHalvernProject none;
        own.Handle(&none);
        QVERIFY(!none.Done());
    }
};

ZAR_TEST(HalvernApiTest)
#include "tst_halvernapi.moc"
