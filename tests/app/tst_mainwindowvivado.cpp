// The main window's link with the user's Vivado when several programs run
// on one machine: each window listens and answers on the datagram ports it
// was given (ZAR_TEST_VIVADO_PORTS, which the test main fills with ports of
// the test process), so the Vivado-side application of one window is never
// answered, nor linked, by another. And a close that does not wait for a
// Vivado that stopped answering.
#include "ZarTest.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/ZarLogWidget.h"
#include "insertion/InitClt.h"
#include "insertion/VivadoIntf.h"
#include "standins/vivado/VivadoStandin.h"

#include <QFile>
#include <QHostInfo>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

// A window with the user's Vivado of its own: the stand-in application on
// the window's two ports, linking to the first program that answers it.
struct WindowAndVivado
{
    std::unique_ptr<MainWindow> window;
    VivadoStandinApp vivado;

    QString Log() const { return window->Form()->zarLogWindow_Widget->toPlainText(); }

    bool Start(const VivadoStandinFolder& folder)
    {
        InitClt* link = window->DatagramLink();
        vivado.SetListenPort(link->TargetPort());
        return vivado.Start(folder, link->ReceivePort(), true) &&
               ZarTest::WaitFor([&] { return window->Vivado()->IsConnected(); }, 30000);
    }

    // A command through the window's link, and whether this Vivado took it.
    bool Serves(const QString& command)
    {
        QString reply;
        window->Vivado()->SendCmd(command, &reply, 10000);
        return !vivado.WaitForEvent(QStringLiteral("command ") + command).isEmpty();
    }
};

}  // namespace

class MainWindowVivadoLinkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::DruneConnected, false);
        AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
        settings.setValue(AppKey::OnCloseConfirm, false);
        settings.setValue(AppKey::OnCloseSaveProject, false);
    }

    void windowsOnPortsOfTheirOwnHearOnlyTheirOwnVivado()
    {
        const QByteArray processPorts = qgetenv("ZAR_TEST_VIVADO_PORTS");
        const auto restore = qScopeGuard([&] { qputenv("ZAR_TEST_VIVADO_PORTS", processPorts); });
        quint16 program = 0;
        quint16 application = 0;
        QVERIFY(InitClt::TakePorts(QString::fromLatin1(processPorts), &program, &application));

        // The first window on the ports of this process, the second on a
        // pair of its own.
        WindowAndVivado first;
        first.window = std::make_unique<MainWindow>();
        QCOMPARE(first.window->DatagramLink()->ReceivePort(), program);
        QCOMPARE(first.window->DatagramLink()->TargetPort(), application);
        const quint16 secondProgram = ZarTest::ReserveUdpPort();
        const quint16 secondApplication = ZarTest::ReserveUdpPort();
        QVERIFY(secondProgram != 0 && secondApplication != 0);
        qputenv("ZAR_TEST_VIVADO_PORTS",
                QStringLiteral("program=%1 application=%2").arg(secondProgram).arg(secondApplication).toLatin1());
        WindowAndVivado second;
        second.window = std::make_unique<MainWindow>();
        QCOMPARE(second.window->DatagramLink()->ReceivePort(), secondProgram);

        const VivadoStandinFolder folder(ZarTest::ScratchDir() + QStringLiteral("/user-vivado"));
        QVERIFY(folder.IsValid());
        QVERIFY(first.Start(folder));
        QVERIFY(second.Start(folder));

        // Each window heard the query of its own Vivado only, and linked to
        // it alone.
        const QString heard = QStringLiteral("Received Vivado query packet (ip=127.0.0.1,host=%1, pid=%2)");
        const QString host = QHostInfo::localHostName();
        QVERIFY(ZarTest::WaitFor(
            [&] { return first.Log().contains(heard.arg(host).arg(first.vivado.ProcessId())); }));
        QVERIFY(ZarTest::WaitFor(
            [&] { return second.Log().contains(heard.arg(host).arg(second.vivado.ProcessId())); }));
        QVERIFY2(!first.Log().contains(heard.arg(host).arg(second.vivado.ProcessId())), qPrintable(first.Log()));
        QVERIFY2(!second.Log().contains(heard.arg(host).arg(first.vivado.ProcessId())), qPrintable(second.Log()));
        // (The log lines come queued.)
        const QString linkRequest = QStringLiteral("Received link to Vivado request.");
        QVERIFY(ZarTest::WaitFor([&] { return first.Log().contains(linkRequest); }));
        QVERIFY(ZarTest::WaitFor([&] { return second.Log().contains(linkRequest); }));
        QCOMPARE(first.Log().count(linkRequest), 1);
        QCOMPARE(second.Log().count(linkRequest), 1);
        QVERIFY(first.Serves(QStringLiteral("set first 1")));
        QVERIFY(second.Serves(QStringLiteral("set second 2")));
        QVERIFY(first.vivado.Events().filter(QStringLiteral("set second")).isEmpty());
        QVERIFY(second.vivado.Events().filter(QStringLiteral("set first")).isEmpty());
        // Each Vivado saw one program answer its query.
        QCOMPARE(first.vivado.Events().filter(QStringLiteral("link_ack ")).size(), 1);
        QCOMPARE(second.vivado.Events().filter(QStringLiteral("link_ack ")).size(), 1);

        for (WindowAndVivado* each : {&first, &second}) {
            each->window->close();
            QVERIFY(each->window->IsShutDown());
            // The goodbye reached the window's own Vivado.
            QVERIFY(!each->vivado.WaitForEvent(QStringLiteral("closing ")).isEmpty());
        }
    }

    // A command of some worker waits for the user's Vivado, which stopped
    // answering, when the window closes: the close does not wait for it,
    // the worker gets its failure at once, and Vivado runs on.
    void closeWhileACommandWaitsForTheUsersVivado()
    {
        const VivadoStandinFolder folder(ZarTest::ScratchDir() + QStringLiteral("/hanging-user-vivado"));
        QFile demo(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QVERIFY(folder.WriteDesign(QString::fromUtf8(demo.readAll()) + QStringLiteral("\nhang_at get_designs\n")));
        WindowAndVivado linked;
        linked.window = std::make_unique<MainWindow>();
        QVERIFY(linked.Start(folder));

        std::atomic<int> result{0};
        QThread* worker = QThread::create([&] {
            QString reply;
            result = linked.window->Vivado()->SendCmd(QStringLiteral("get_designs"), &reply, 0);
        });
        worker->start();
        QVERIFY(!linked.vivado.WaitForEvent(QStringLiteral("command get_designs")).isEmpty());

        linked.window->close();
        QVERIFY(linked.window->IsShutDown());
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(result.load(), int(0x80010408u));
        QVERIFY(!linked.vivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());
        linked.window.reset();
        QVERIFY(linked.vivado.IsRunning());
    }
};

ZAR_TEST(MainWindowVivadoLinkTest)
#include "tst_mainwindowvivado.moc"
