// The main window's part in the Python API: the IP link state it learns from
// the unit goes out on the API's event stream, named by the first slot and
// connector of the current logical unit.
#include "ZarTest.h"

#include "app/MainWindow.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/CommandLineArgs.h"
#include "common/ZarMsgBox.h"
#include "scripting/PythonIntf.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DruneClient.h"
#include "unitclient/DruneIntf.h"

#include "Python.grpc.pb.h"

#include <grpcpp/grpcpp.h>

#include <QTcpServer>

#include <chrono>
#include <memory>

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
#include "tst_mainwindowapi.moc"
