// The main window's part in the Python API: the IP link state it learns from
// the unit goes out on the API's event stream, named by the first slot and
// connector of the current logical unit.
#include "ZarTest.h"

#include "tests/debugging/CaptureTestProject.h"
#include "tests/unitclient/ClientFixture.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/ZarLogWidget.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/CommandLineArgs.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBDesignDebugging.h"
#include "scripting/PythonIntf.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcDruneLink.h"
#include "unitclient/DcGrpcClient.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A current unit whose session's first logical unit sits on the given
// slot/connector pairs (none: no pair known).
void SetCurrentUnit(MainWindow& window, const QList<QPair<quint16, quint16>>& pairs)
{
    DruneClient* client = window.Unit()->Client();
    QMutexLocker lock(&client->CfgMutex());
    DcCfgList* units = client->Cfg();
    auto* drune = new DcCfgDrune;
    drune->name = QStringLiteral("bench-unit");
    auto* session = new DcCfgSession;
    session->uuid = 5;
    auto* logical = new DcCfgLogicalUnit;
    logical->uuid = 9;
    logical->connectorIds = pairs;
    session->AddLogicalUnit(logical);
    drune->AddSession(session);
    units->AddDrune(drune);
    units->SetCurrent(drune, session);
}

// The peak of this process's resident memory (VmHWM) in KiB; the peak is
// set back to the present size by ResetPeakMemory.
qint64 PeakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}  // namespace

class MainWindowApiTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
    }

    void linkStateReachesTheEventStream()
    {
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::IpConnected, QVariant());
        auto window = std::make_unique<MainWindow>();
        const int port = FreePort();
        window->HandleCommandLine(CommandLineArgs(
            {QStringLiteral("Kernwell"), QStringLiteral("-python_api:%1").arg(port)}));
        QVERIFY(window->Python());
        QVERIFY(ZarTest::WaitFor([&] { return window->Python()->BoundPort() != 0; }));

        auto stub = pythonGrpc::PythonGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(window->Python()->BoundPort()).toStdString(),
            grpc::InsecureChannelCredentials()));
        grpc::ClientContext context;
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(30));
        auto stream = stub->MsgStream(&context);
        pythonGrpc::MsgStreamRequest start;
        start.set_start(true);
        QVERIFY(stream->Write(start));
        pythonGrpc::MsgStreamReply reply;
        QVERIFY(stream->Read(&reply));
        QVERIFY(reply.started());

        // No current logical unit with a pair: nothing to name the link by.
        SetCurrentUnit(*window, {});
        window->IpLinkState(7, true);
        SetCurrentUnit(*window, {qMakePair(quint16(3), quint16(1)), qMakePair(quint16(4), quint16(0))});
        window->IpLinkState(7, false);
        QVERIFY(stream->Read(&reply));
        QCOMPARE(QString::fromStdString(reply.ShortDebugString()),
                 QStringLiteral("ipLinkState { slotNr: 3 connectorNr: 1 }"));
        window->IpLinkState(7, true);
        QVERIFY(stream->Read(&reply));
        QCOMPARE(QString::fromStdString(reply.ShortDebugString()),
                 QStringLiteral("ipLinkState { slotNr: 3 connectorNr: 1 linkUp: true }"));

        pythonGrpc::MsgStreamRequest stop;
        stop.set_stop(true);
        QVERIFY(stream->Write(stop));
        QVERIFY(stream->Read(&reply));
        QVERIFY(reply.stopped());
        QVERIFY(stream->Finish().ok());

        ZarMsgBox::setGuiEnabled(false);
        QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
    }
};

ZAR_TEST(MainWindowApiTest)

// The client edition driven headless through its Python API by a real gRPC
// client, against a stand-in unit on loopback: failures on the way must end
// as clear answers, lose no file and leave the program usable.
class MainWindowApiUnitTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<pythonGrpc::PythonGrpc::Stub> stub;
    QString project;
    QString unitName;
    QByteArray previousHome;

    // Runs the client's calls on a thread of their own while this (the GUI)
    // thread serves the commands they send.
    bool Call(const std::function<void(pythonGrpc::PythonGrpc::Stub& stub)>& call, int timeoutMs = 60000)
    {
        std::atomic<bool> done{false};
        std::thread client([&] {
            call(*stub);
            done = true;
        });
        const bool ended = ZarTest::WaitFor([&] { return done.load(); }, timeoutMs);
        client.join();
        return ended;
    }

    static void Deadline(grpc::ClientContext& context, int seconds = 30)
    {
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(seconds));
    }

    // Sends a project file as a single message that holds its name and
    // data; whether the call ended.
    bool SendInOneMessage(const char* name, const QByteArray& data, pythonGrpc::ProjectFileSendReply& reply)
    {
        return Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context);
            auto writer = s.ProjectFileSend(&context, &reply);
            pythonGrpc::ProjectFileSendRequest piece;
            piece.set_startoffile(true);
            piece.set_filename(name);
            piece.set_data(data.toStdString());
            writer->Write(piece);
            writer->WritesDone();
            writer->Finish();
        });
    }

    QString SessionFolder() const
    {
        return unit->HomeFolder() + QStringLiteral("/sessions/session_%1").arg(StandinFixture::SessionUuid);
    }

    QString LogText() const { return window->Form()->zarLogWindow_Widget->toPlainText(); }

    // Logs in through the API, takes the session and the IP the project
    // describes; what failed, or an empty text.
    QString Connect()
    {
        QString failed;
        const bool called = Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            const auto step = [&](const char* what, const std::function<bool(grpc::ClientContext&)>& run) {
                if (!failed.isEmpty())
                    return;
                grpc::ClientContext context;
                Deadline(context);
                if (!run(context))
                    failed = QLatin1String(what);
            };
            step("open", [&](grpc::ClientContext& c) {
                pythonGrpc::ProjectFileAction open;
                open.set_open(true);
                open.set_filename(project.toStdString());
                pythonGrpc::Success answer;
                return s.ProjectFile(&c, open, &answer).ok() && answer.success();
            });
            step("login", [&](grpc::ClientContext& c) {
                pythonGrpc::DruneConnectionRequest login;
                login.set_connect(true);
                login.set_ipaddress("127.0.0.1");
                login.set_username(StandinFixture::UserName.toStdString());
                login.set_userpassword(StandinFixture::UserPassword.toStdString());
                pythonGrpc::Success answer;
                return s.DruneConnection(&c, login, &answer).ok() && answer.success();
            });
            step("session", [&](grpc::ClientContext& c) {
                pythonGrpc::SessionConnectionRequest session;
                session.set_connect(true);
                session.set_uuid(StandinFixture::SessionUuid);
                pythonGrpc::Success answer;
                return s.SessionConnection(&c, session, &answer).ok() && answer.success();
            });
            step("ip", [&](grpc::ClientContext& c) {
                pythonGrpc::IpConnectionRequest ip;
                ip.set_connect(true);
                pythonGrpc::Success answer;
                return s.IpConnection(&c, ip, &answer).ok() && answer.success();
            });
            for (int attempt = 0; attempt < 20 && failed.isEmpty(); ++attempt) {
                grpc::ClientContext context;
                Deadline(context);
                pythonGrpc::IpValidReply valid;
                if (s.IpValid(&context, pythonGrpc::Empty(), &valid).ok() && valid.valid())
                    return;
            }
            if (failed.isEmpty())
                failed = QStringLiteral("ip valid");
        });
        if (!called)
            return QStringLiteral("no answer");
        return failed.isEmpty() ? failed : failed + QLatin1Char('\n') + LogText().right(2000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        // Downloads come in slices of 256 KiB, 20 ms apart.
        config[QStringLiteral("downloadSliceBytes")] = 256 * 1024;
        config[QStringLiteral("downloadSliceDelayMs")] = 20;
        unit = StandinFixture::Start(QStringLiteral("api-unit"), config);
        QVERIFY(unit);
        previousHome = qgetenv("ZAR_TEST_UNIT_HOME");
        qputenv("ZAR_TEST_UNIT_HOME", unit->HomeFolder().toUtf8());

        project = ZarTest::ScratchDir() + QStringLiteral("/api-unit-project/api.dpf");
        QVERIFY(QDir().mkpath(QFileInfo(project).path()));
        QVERIFY(StandinFixture::WriteLocal(
            project, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
        {
            CfgDB cfg;
            QCOMPARE(cfg.Load(project, true), 0u);
            CaptureTestProject::AddCaptureUnits(cfg, 1,
                                                {{QStringLiteral("bus"), 8, true, true},
                                                 {QStringLiteral("counter"), 16, true, false}},
                                                QStringLiteral("DRS-0001"), qint32(StandinFixture::LogicalUnitUuid));
            unitName = cfg.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->DisplayName();
            QCOMPARE(cfg.Save(project), 0u);
        }

        AppEdition::Set(AppEdition::DruneClient);
        for (const QString& key : {AppKey::ProbeConnected, AppKey::ProbeUsed, AppKey::IpIdRead, AppKey::IpValidId,
                                   AppKey::IpConnected})
            AppState::Instance()->setValue(key, QVariant());
        window = std::make_unique<MainWindow>();
        ClientFixture::Isolate(window->Unit()->Client(), *unit, QStringLiteral("api-unit"));
        window->HandleCommandLine(CommandLineArgs({QStringLiteral("DruneClient"), QStringLiteral("-ui_mode"),
                                                   QStringLiteral("headless"),
                                                   QStringLiteral("-python_api:%1").arg(FreePort())}));
        QVERIFY(window->Python());
        QVERIFY(ZarTest::WaitFor([&] { return window->Python()->BoundPort() != 0; }));
        stub = pythonGrpc::PythonGrpc::NewStub(grpc::CreateChannel(
            QStringLiteral("127.0.0.1:%1").arg(window->Python()->BoundPort()).toStdString(),
            grpc::InsecureChannelCredentials()));

        // Logged in, on the session, with the IP the project describes.
        const QString failed = Connect();
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void cleanupTestCase()
    {
        if (window) {
            QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
            QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
        }
        window.reset();
        unit.reset();
        qputenv("ZAR_TEST_UNIT_HOME", previousHome);
    }

    // An open that fails (a missing file, a damaged one) leaves the program
    // as it was: the project, its capture units and pages, its paths and
    // the current folder. The calls after it work on that project.
    void failedOpenLeavesTheProject()
    {
        const QString damaged = ZarTest::ScratchDir() + QStringLiteral("/api-damaged/damaged.dpf");
        QVERIFY(StandinFixture::WriteLocal(damaged, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\"><Core"));
        const QString missing = ZarTest::ScratchDir() + QStringLiteral("/api-missing/missing.dpf");
        const QString folder = QDir::currentPath();
        const QString filePath = AppState::Instance()->value(AppKey::ProjectFilePath).toString();
        QString failed;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            for (int round = 0; round < 20 && failed.isEmpty(); ++round) {
                {
                    grpc::ClientContext context;
                    Deadline(context);
                    pythonGrpc::ProjectFileAction open;
                    open.set_open(true);
                    open.set_filename((round % 2 ? damaged : missing).toStdString());
                    pythonGrpc::Success answer;
                    if (!s.ProjectFile(&context, open, &answer).ok() || answer.success())
                        failed = QStringLiteral("round %1: the open did not fail").arg(round);
                }
                {
                    grpc::ClientContext context;
                    Deadline(context);
                    pythonGrpc::Name name;
                    name.set_name(unitName.toStdString());
                    pythonGrpc::Success answer;
                    if (!s.SelectCaptureUnit(&context, name, &answer).ok() || !answer.success())
                        failed = QStringLiteral("round %1: select: %2").arg(round).arg(QString::fromStdString(answer.errmsg()));
                }
                const qint64 position = 5 + round % 3;
                {
                    grpc::ClientContext context;
                    Deadline(context);
                    pythonGrpc::ValueLong value;
                    value.set_value(position);
                    pythonGrpc::Success answer;
                    if (!s.SetTriggerPosition(&context, value, &answer).ok() || !answer.success())
                        failed = QStringLiteral("round %1: trigger position: %2")
                                     .arg(round)
                                     .arg(QString::fromStdString(answer.errmsg()));
                }
                {
                    grpc::ClientContext context;
                    Deadline(context);
                    pythonGrpc::ValueLong value;
                    if (!s.GetTriggerPosition(&context, pythonGrpc::Empty(), &value).ok() || value.value() != position)
                        failed = QStringLiteral("round %1: trigger position reads %2").arg(round).arg(value.value());
                }
            }
        }));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(window->GetProjectFile(), project);
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectFilePath).toString(), filePath);
        QCOMPARE(QDir::currentPath(), folder);
        QCOMPARE(window->Project()->CoreInsertion()->CaptureUnits()->Count(), 1);
    }


    // A download with RemoveFile takes the file off the unit only once every
    // piece reached the caller: a caller that leaves after the first piece
    // finds the file still there; one that reads it all gets it whole, and
    // the unit's copy goes.
    void getDruneFileRemovesOnlyWhatTheCallerGot()
    {
        QByteArray content(4 << 20, Qt::Uninitialized);
        QRandomGenerator random(76);
        random.fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
        const QString onUnit = unit->HomeFolder() + QStringLiteral("/scripts/big.bin");
        QVERIFY(StandinFixture::WriteLocal(onUnit, content));
        pythonGrpc::GetDruneFileRequest request;
        request.set_filename("HOME/scripts/big.bin");
        request.set_removefile(true);

        bool firstPiece = false;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context);
            auto reader = s.GetDruneFile(&context, request);
            pythonGrpc::GetDruneFileReply piece;
            firstPiece = reader->Read(&piece) && piece.success().success() && !piece.data().empty();
            context.TryCancel();
            reader->Finish();
            // Calls run one at a time: this one waits until the download
            // has ended on the program's side.
            grpc::ClientContext next;
            Deadline(next);
            pythonGrpc::Name folder;
            s.GetCaptureFolder(&next, pythonGrpc::Empty(), &folder);
        }));
        QVERIFY(firstPiece);
        QVERIFY(QFile::exists(onUnit));
        QCOMPARE(QCryptographicHash::hash(StandinFixture::ReadLocal(onUnit), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(content, QCryptographicHash::Sha256));

        QByteArray received;
        bool allOk = true;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context);
            auto reader = s.GetDruneFile(&context, request);
            pythonGrpc::GetDruneFileReply piece;
            while (reader->Read(&piece)) {
                allOk = allOk && piece.success().success();
                // The pieces are the file's own bytes.
                received += QByteArray::fromStdString(piece.data());
            }
            allOk = allOk && reader->Finish().ok();
        }));
        QVERIFY(allOk);
        QVERIFY(received == content);
        QVERIFY(!QFile::exists(onUnit));
    }

    // A project file sent by the caller lands in the session's folder of
    // the unit's home folder on this machine ("HOME", whatever the current
    // folder): whole when the caller ended its stream, also when the first
    // message carries the data; a stream cut off after its first MiB
    // leaves the file that was there as it was.
    void projectFileSendWritesWholeFilesOnly()
    {
        QByteArray whole(3 << 20, Qt::Uninitialized);
        QRandomGenerator random(3);
        random.fillRange(reinterpret_cast<quint32*>(whole.data()), whole.size() / 4);
        const QString target = SessionFolder() + QStringLiteral("/p.dpf");
        // Sends the file in MiB messages after a first one with the name
        // only; cutAfter > 0 breaks the stream off after that many bytes.
        const auto send = [&](const QByteArray& content, qint64 cutAfter, pythonGrpc::ProjectFileSendReply& reply) {
            return Call([&](pythonGrpc::PythonGrpc::Stub& s) {
                grpc::ClientContext context;
                Deadline(context);
                auto writer = s.ProjectFileSend(&context, &reply);
                pythonGrpc::ProjectFileSendRequest piece;
                piece.set_startoffile(true);
                piece.set_filename("p.dpf");
                writer->Write(piece);
                piece.Clear();
                for (qint64 at = 0; at < content.size(); at += 1 << 20) {
                    if (cutAfter > 0 && at >= cutAfter) {
                        context.TryCancel();
                        break;
                    }
                    piece.set_data(content.mid(int(at), 1 << 20).toStdString());
                    writer->Write(piece);
                }
                if (cutAfter == 0)
                    writer->WritesDone();
                writer->Finish();
            });
        };
        pythonGrpc::ProjectFileSendReply reply;
        QVERIFY(send(whole, 0, reply));
        QVERIFY2(reply.success().success(), reply.success().errmsg().c_str());
        QCOMPARE(QString::fromStdString(reply.filename()),
                 QStringLiteral("HOME/sessions/session_%1/p.dpf").arg(StandinFixture::SessionUuid));
        QVERIFY(StandinFixture::ReadLocal(target) == whole);

        QByteArray other = whole;
        other.fill('x');
        const int broken = LogText().count(QStringLiteral("A project file transfer broke off"));
        QVERIFY(send(other, 1 << 20, reply));
        QVERIFY(ZarTest::WaitFor(
            [&] { return LogText().count(QStringLiteral("A project file transfer broke off")) > broken; }));
        QVERIFY(StandinFixture::ReadLocal(target) == whole);

        // Name and data in one message.
        QVERIFY(SendInOneMessage("one.dpf", "<?xml version=\"1.0\"?>\n<Cfg/>\n", reply));
        QVERIFY(reply.success().success());
        QCOMPARE(StandinFixture::ReadLocal(SessionFolder() + QStringLiteral("/one.dpf")),
                 QByteArray("<?xml version=\"1.0\"?>\n<Cfg/>\n"));
    }

    // The session's folder is in the unit's home folder on this machine
    // (ZAR_TEST_UNIT_HOME here): one that cannot be written fails the call,
    // naming the folder and why.
    void projectFileSendSaysWhenTheFolderCannotBeWritten()
    {
        QTemporaryDir outer;
        const QString blocker = outer.filePath(QStringLiteral("a-file"));
        // Below a plain file nothing can be made, not even by root.
        QVERIFY(StandinFixture::WriteLocal(blocker, "not a folder"));
        const QString home = blocker + QStringLiteral("/home");
        qputenv("ZAR_TEST_UNIT_HOME", home.toUtf8());
        auto restore = qScopeGuard([&] { qputenv("ZAR_TEST_UNIT_HOME", unit->HomeFolder().toUtf8()); });
        pythonGrpc::ProjectFileSendReply reply;
        QVERIFY(SendInOneMessage("blocked.dpf", "<?xml version=\"1.0\"?>\n<Cfg/>\n", reply));
        QVERIFY(!reply.success().success());
        const QString folder = home + QStringLiteral("/sessions/session_%1").arg(StandinFixture::SessionUuid);
        QCOMPARE(QString::fromStdString(reply.success().errmsg()),
                 QStringLiteral("Failed to open project file '%1/blocked.dpf' for write: the folder '%1' cannot be "
                                "written ('%2' is a file, not a folder).")
                     .arg(folder, blocker));
        QCOMPARE(StandinFixture::ReadLocal(blocker), QByteArray("not a folder"));
    }

    // A large project file goes through a temporary file, not through
    // memory: sending 96 MiB raises the program's peak memory by far less.
    void projectFileSendKeepsMemoryLow()
    {
        if (!ResetPeakMemory() || PeakMemoryKiB() < 0)
            QSKIP("the peak of resident memory cannot be reset here");
        const qint64 before = PeakMemoryKiB();
        const std::string mebibyte(1 << 20, 'm');
        constexpr int Mebibytes = 96;
        pythonGrpc::ProjectFileSendReply reply;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context, 120);
            auto writer = s.ProjectFileSend(&context, &reply);
            pythonGrpc::ProjectFileSendRequest piece;
            piece.set_startoffile(true);
            piece.set_filename("large.dpf");
            writer->Write(piece);
            piece.Clear();
            piece.set_data(mebibyte);
            for (int i = 0; i < Mebibytes; ++i)
                writer->Write(piece);
            writer->WritesDone();
            writer->Finish();
        }, 120000));
        QVERIFY2(reply.success().success(), reply.success().errmsg().c_str());
        const QString target = SessionFolder() + QStringLiteral("/large.dpf");
        QCOMPARE(QFileInfo(target).size(), qint64(Mebibytes) << 20);
        const qint64 grownKiB = PeakMemoryKiB() - before;
        QVERIFY2(grownKiB < (qint64(Mebibytes) << 10) / 2, qPrintable(QStringLiteral("%1 KiB more").arg(grownKiB)));
        QFile::remove(target);
    }

    // The export's range takes a list of sample numbers ("n" or "a-b")
    // only: any other text is refused with the reason, as the export would
    // read it as other samples than it says, and the range set before
    // stays.
    void exportRangeTakesListsOfSamplesOnly_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("refusal");  // empty: taken
        QTest::newRow("samples and a range") << "3,5-9" << QString();
        QTest::newRow("blanks around the numbers") << " 2 - 4 , 8" << QString();
        QTest::newRow("empty") << "" << "Missing parameters.\nCommand range requires at least one paramater.";
        QTest::newRow("a word") << "abc"
                                << "Invalid syntax, failed to set range to : abc\n\"abc\" is no sample number n or "
                                   "range a-b.";
        QTest::newRow("three numbers in a range")
            << "1-2-3" << "Invalid syntax, failed to set range to : 1-2-3\n\"1-2-3\" is no sample number n or range a-b.";
        QTest::newRow("an exponent")
            << "1e9999" << "Invalid syntax, failed to set range to : 1e9999\n\"1e9999\" is no sample number n or range a-b.";
        QTest::newRow("a lone minus")
            << "-" << "Invalid syntax, failed to set range to : -\n\"-\" is no sample number n or range a-b.";
        QTest::newRow("hexadecimal")
            << "0x10" << "Invalid syntax, failed to set range to : 0x10\n\"0x10\" is no sample number n or range a-b.";
        QTest::newRow("past 2^63 - 1") << "5,9223372036854775808"
                                       << "Invalid syntax, failed to set range to : 5,9223372036854775808\n"
                                          "\"9223372036854775808\" is no sample number n or range a-b.";
        QTest::newRow("an empty entry")
            << "1,,2" << "Invalid syntax, failed to set range to : 1,,2\n\"\" is no sample number n or range a-b.";
    }
    void exportRangeTakesListsOfSamplesOnly()
    {
        QFETCH(QString, range);
        QFETCH(QString, refusal);
        pythonGrpc::Success selected;
        pythonGrpc::Success earlier;
        pythonGrpc::Success answer;
        pythonGrpc::WavesExportRange read;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            {
                grpc::ClientContext context;
                Deadline(context);
                pythonGrpc::Name name;
                name.set_name(unitName.toStdString());
                s.SelectCaptureUnit(&context, name, &selected);
            }
            for (const QString& text : {QStringLiteral("0-1"), range}) {
                grpc::ClientContext context;
                Deadline(context);
                pythonGrpc::WavesExportRange request;
                request.set_range(text.toStdString());
                s.SetExportWavesRange(&context, request, text == range ? &answer : &earlier);
            }
            grpc::ClientContext context;
            Deadline(context);
            s.GetExportWavesRange(&context, pythonGrpc::Empty(), &read);
        }));
        QVERIFY2(selected.success(), selected.errmsg().c_str());
        QVERIFY2(earlier.success(), earlier.errmsg().c_str());
        QCOMPARE(answer.success(), refusal.isEmpty());
        QCOMPARE(QString::fromStdString(answer.errmsg()), refusal);
        QCOMPARE(QString::fromStdString(read.range()), refusal.isEmpty() ? range : QStringLiteral("0-1"));
    }

    // A folder listing that fails says what happened, with the path asked
    // for: a path the unit refuses is not one it did not find.
    void dirInfoSaysWhatHappened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("notSaid");
        QTest::newRow("out of the unit's storage")
            << "HOME/../../elsewhere" << "Access outside the storage of the Drune is refused. (HOME/../../elsewhere)"
            << "not found";
        QTest::newRow("not there") << "HOME/none" << "Path HOME/none not found." << "outside";
    }
    void dirInfoSaysWhatHappened()
    {
        QFETCH(QString, path);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        pythonGrpc::GetDirInfoReply reply;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context);
            pythonGrpc::GetDirInfoRequest request;
            request.set_path(path.toStdString());
            s.GetDirInfo(&context, request, &reply);
        }));
        const QString message = QString::fromStdString(reply.success().errmsg());
        QVERIFY(!reply.success().success());
        QVERIFY2(message.contains(said), qPrintable(message));
        QVERIFY2(!message.contains(notSaid), qPrintable(message));
    }

    // The name a send answers ("HOME/sessions/..."), as Halvern opens the
    // project it sent, opens the file the send wrote, in the unit's home
    // here whatever the current folder (which holds no "HOME"). Last of the
    // cases: the program then holds the sent project.
    void sentProjectOpensByItsUnitName()
    {
        QVERIFY(!QFileInfo::exists(QStringLiteral("HOME")));
        const QByteArray content = StandinFixture::ReadLocal(project);
        QVERIFY(!content.isEmpty());
        pythonGrpc::ProjectFileSendReply reply;
        QVERIFY(SendInOneMessage("sent.dpf", content, reply));
        QVERIFY2(reply.success().success(), reply.success().errmsg().c_str());
        const std::string unitName = reply.filename();
        QCOMPARE(QString::fromStdString(unitName),
                 QStringLiteral("HOME/sessions/session_%1/sent.dpf").arg(StandinFixture::SessionUuid));
        pythonGrpc::Success answer;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext context;
            Deadline(context);
            pythonGrpc::ProjectFileAction open;
            open.set_open(true);
            open.set_filename(unitName);
            s.ProjectFile(&context, open, &answer);
        }));
        QVERIFY2(answer.success(), answer.errmsg().c_str());
        QCOMPARE(AppState::Instance()->value(AppKey::ProjectFilePath).toString(),
                 QFileInfo(SessionFolder() + QStringLiteral("/sent.dpf")).absoluteFilePath());
    }

    // A unit that stops answering during a capture: a download asked for
    // meanwhile says that the unit could not be reached (not that the file
    // is missing); the capture the tracking gives up on reads as not
    // received, never as done, also once the unit answers again. Last of
    // the cases: the program has let the unit go.
    void unitThatStopsAnsweringIsSaidSo()
    {
        const QString onUnit = unit->HomeFolder() + QStringLiteral("/scripts/there.txt");
        QVERIFY(StandinFixture::WriteLocal(onUnit, "there"));
        // The capture stays in "Capturing" until it is stopped.
        QVERIFY(StandinFixture::WriteLocal(unit->StorageFolder() + QStringLiteral("/capture-faults.json"),
                                           "{\"holdInState\":3}"));
        const QString notReceived = QStringLiteral("Not received: the Drune could not be reached");
        const auto state = [&] {
            std::string text;
            Call([&](pythonGrpc::PythonGrpc::Stub& s) {
                grpc::ClientContext context;
                Deadline(context);
                pythonGrpc::CaptureState reply;
                s.GetCaptureState(&context, pythonGrpc::Empty(), &reply);
                text = reply.state();
            });
            return QString::fromStdString(text);
        };
        const auto download = [&](pythonGrpc::Success& last) {
            Call([&](pythonGrpc::PythonGrpc::Stub& s) {
                grpc::ClientContext context;
                Deadline(context);
                pythonGrpc::GetDruneFileRequest request;
                request.set_filename("HOME/scripts/there.txt");
                auto reader = s.GetDruneFile(&context, request);
                pythonGrpc::GetDruneFileReply piece;
                while (reader->Read(&piece))
                    last = piece.success();
                reader->Finish();
            });
        };
        pythonGrpc::Success answer;
        QVERIFY(Call([&](pythonGrpc::PythonGrpc::Stub& s) {
            grpc::ClientContext configure;
            Deadline(configure);
            pythonGrpc::CaptureConfigRequest config;
            config.set_cuname(unitName.toStdString());
            s.CaptureConfig(&configure, config, &answer);
            if (!answer.success())
                return;
            grpc::ClientContext start;
            Deadline(start);
            pythonGrpc::CaptureStartRequest run;
            run.set_cuname(unitName.toStdString());
            run.set_forced(true);
            s.CaptureStart(&start, run, &answer);
        }));
        QVERIFY2(answer.success(), answer.errmsg().c_str());
        QVERIFY(ZarTest::WaitFor([&] { return state() == QStringLiteral("Capturing..."); }, 20000));

        // Each read of the unit waits half a second at most from now on.
        ZarResV<DcDruneLink*> link = window->Unit()->GetLink();
        QVERIFY(!link.HasError());
        // The program lets the link go while the unit does not answer.
        const std::shared_ptr<DcGrpcClient> client = link.value->SharedGrpc();
        client->SetDeadline(500);
        auto restore = qScopeGuard([&] {
            unit->Resume();
            client->SetDeadline(DcGrpcClient::DefaultDeadlineMs);
            QFile::remove(unit->StorageFolder() + QStringLiteral("/capture-faults.json"));
        });
        QVERIFY(unit->Pause());
        pythonGrpc::Success last;
        download(last);
        QVERIFY(!last.success());
        const QString message = QString::fromStdString(last.errmsg());
        QVERIFY2(message.startsWith(QLatin1String("File HOME/scripts/there.txt could not be read: the Drune could "
                                                  "not be reached.")),
                 qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("not found")), qPrintable(message));

        QVERIFY2(ZarTest::WaitFor([&] { return state() == notReceived; }, 60000), qPrintable(state()));
        // The unit answers again (the program let its link go meanwhile):
        // the capture that was not received still reads so.
        QVERIFY(unit->Resume());
        DcGrpcClient probe;
        VERIFY_OK(probe.CreateStub(QHostAddress(QHostAddress::LocalHost), unit->DmtPort()));
        QVERIFY(ZarTest::WaitFor([&] {
            QString message;
            bool up = false;
            return !probe.GetInitState(message, up).HasError() && up;
        }));
        QCOMPARE(state(), notReceived);
    }
};

ZAR_TEST(MainWindowApiUnitTest)
#include "tst_mainwindowapi.moc"
