// The link with the user's Vivado as a user meets it: the stand-in Vivado
// with the Vivado-side application finds the program by datagrams, asks it
// to link, and serves its commands; the program is wired as its main window
// wires it.
#include "OtherUser.h"
#include "ProcessUsage.h"
#include "SlowThreadEnd.h"
#include "ZarTest.h"

#include "insertion/InitClt.h"
#include "insertion/VivadoIntf.h"
#include "insertion/VivadoNotRespondingDialog.h"
#include "insertion/VivadoTimeoutDialog.h"

#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "standins/vivado/VivadoStandin.h"

#include "LinkedVivado.h"
#include "ModalDialogs.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>


class VivadoLinkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { ZarMsgBox::setGuiEnabled(false); }

    void linkQueriesAndChecks()
    {
        LinkedVivado linked(QStringLiteral("user-vivado"));
        Program& program = linked.program;
        VivadoStandinApp& vivado = linked.vivado;
        QSignalSpy raises(&program.link, &InitClt::RaiseWindow);
        QVERIFY(linked.Link());
        QVERIFY(vivado.Events().contains(
            QStringLiteral("link_ack %1 1").arg(QCoreApplication::applicationPid())));
        // A successful link raises the window.
        QCOMPARE(raises.count(), 1);
        // (It may come before the acknowledgement.)
        QVERIFY(ZarTest::WaitFor([&] {
            return vivado.Events().contains(QStringLiteral("command set_param tcl.collectionResultDisplayLimit 0"));
        }));

        QString text;
        QCOMPARE(program.intf.GetHierarchySeparator(&text), 0);
        QCOMPARE(text, QStringLiteral("/"));
        QCOMPARE(program.intf.SendCmd(QStringLiteral("get_cells -hier -filter {REF_NAME == FDRE}"), &text), 0);
        QCOMPARE(text, QStringLiteral("{u_counter/cnt_reg[0]} {u_counter/cnt_reg[1]} {u_counter/cnt_reg[2]} "
                                      "{u_counter/cnt_reg[3]}"));
        QCOMPARE(program.intf.SendCmd(QStringLiteral("get_cells nothing"), &text), -2);
        QCOMPARE(program.intf.SendCmd(QStringLiteral("no_such_command"), &text), -1);
        QVERIFY(text.contains(QStringLiteral("invalid command")));
        QCOMPARE(program.intf.LastCommand(), QStringLiteral("no_such_command"));

        const QString script = ZarTest::ScratchDir() + QStringLiteral("/probe.tcl");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("set probe [llength [get_ports]]\n");
        file.close();
        QCOMPARE(program.intf.SourceScript(script, &text), 0);
        QCOMPARE(text, QStringLiteral("5"));

        // The demonstration design is synthesized, not placed.
        QVERIFY(program.intf.CheckSynthesizedDesign(true));
        QVERIFY(!program.intf.CheckImplementedDesign(false));
        QCOMPARE(program.intf.SendCmd(QStringLiteral("set_property STATUS PLACED [get_cells clk_IBUF_BUFG_inst]"),
                                      &text),
                 0);
        QSignalSpy logs(&program.intf, &VivadoIntf::Log);
        QVERIFY(program.intf.CheckImplementedDesign(false));
        QVERIFY(program.intf.CheckSynthesizedDesign(false));
        QCOMPARE(logs.last().at(0).toString(),
                 QStringLiteral("It seems the design has already been placed.\nContinuing anyways."));
        QVERIFY(program.intf.CheckConnected(true));

        // Raise on request, and the goodbye.
        vivado.Press(
            QStringLiteral("raise %1 %2").arg(QCoreApplication::applicationPid()).arg(InitClt::OwnAddress()));
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("raise_ack ")).isEmpty());
        QCOMPARE(raises.count(), 2);
        program.link.SendClosing();
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("closing ")).isEmpty());
        program.intf.Disconnect();
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());
        QVERIFY(!program.intf.CheckConnected(false));
    }

    // The command channel runs every line with the rights of the user who
    // runs Vivado, and every account reaches 127.0.0.1: another account's
    // connection is closed before a line of it runs, and the program's link
    // stays; the program's own user may link again.
    void anotherAccountGetsNoCommandChannel()
    {
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        LinkedVivado linked(QStringLiteral("shared-vivado"));
        Program& program = linked.program;
        VivadoStandinApp& vivado = linked.vivado;
        QVERIFY(linked.Link());
        QString text;
        QCOMPARE(program.intf.GetHierarchySeparator(&text), 0);

        const QString secret = ZarTest::ScratchDir() + QStringLiteral("/vivado-owner-only.txt");
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the owner's own\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QByteArray answer =
            ZarTest::SendLineAsUser(65534, vivado.CommandPort(), QStringLiteral("exec cat %1").arg(secret));
        QCOMPARE(answer, QByteArray("reply"));
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("client refused 127.0.0.1 ")).isEmpty());
        for (const QString& event : vivado.Events()) {
            QVERIFY2(!event.startsWith(QStringLiteral("command exec")), qPrintable(event));
            QVERIFY2(event != QStringLiteral("client closed"), qPrintable(event));
        }
        // The program's link still serves it.
        QCOMPARE(program.intf.SendCmd(QStringLiteral("get_cells -hier -filter {REF_NAME == FDRE}"), &text), 0);
        QVERIFY(text.contains(QStringLiteral("u_counter/cnt_reg[0]")));
        QVERIFY(program.intf.CheckConnected(true));

        program.intf.Disconnect();
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());
    }

    // Another account floods the command channel with connections, each
    // refused: meanwhile the program's link is served, and so is a new
    // connection of the program's user, as soon as it is made; the
    // descriptors and memory of the flood are given back after it.
    void aFloodOfAnotherAccountLeavesTheOwnerServed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("each reset at once") << "reset";
        QTest::newRow("each closed at once") << "close";
        QTest::newRow("all held") << "hold";
    }
    void aFloodOfAnotherAccountLeavesTheOwnerServed()
    {
        QFETCH(QString, how);
        if (::geteuid() != 0)
            QSKIP("Only root can have a test's connection made by another user.");
        LinkedVivado linked(QStringLiteral("flooded-vivado"));
        Program& program = linked.program;
        VivadoStandinApp& vivado = linked.vivado;
        QVERIFY(linked.Link());
        QString text;
        QCOMPARE(program.intf.SendCmd(QStringLiteral("set before 1"), &text), 0);
        const qint64 pid = vivado.ProcessId();
        const int descriptors = ZarTest::DescriptorsOf(pid);
        const qint64 memory = ZarTest::ResidentBytesOf(pid);
        QVERIFY(descriptors > 0 && memory > 0);

        QProcess flood;
        flood.start(ZarTest::BinaryDir() + QStringLiteral("/tests/zar_race_as_user"),
                    {QStringLiteral("65534"), QStringLiteral("127.0.0.1"), QString::number(vivado.CommandPort()),
                     QStringLiteral("/none.None/Nothing"), QString(), how, QStringLiteral("0")});
        QVERIFY(flood.waitForStarted(10000));
        auto stopFlood = qScopeGuard([&] {
            flood.closeWriteChannel();
            if (!flood.waitForFinished(30000))
                flood.kill();
        });
        const auto refused = [&] { return vivado.Events().filter(QStringLiteral("client refused 127.0.0.1 ")).size(); };
        QVERIFY2(ZarTest::WaitFor([&] { return refused() >= 20; }, 20000), qPrintable(QString::number(refused())));

        // While the flood goes on: the link answers, and a new connection of
        // the program's user is served.
        QCOMPARE(program.intf.SendCmd(QStringLiteral("set during 2"), &text), 0);
        QCOMPARE(text, QStringLiteral("2"));
        const int before = refused();
        const auto count = [&](const QString& event) { return vivado.Events().count(event); };
        const int connected = count(QStringLiteral("client connected"));
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, vivado.CommandPort());
        QVERIFY(again.waitForConnected(10000));
        QVERIFY(ZarTest::WaitFor([&] { return count(QStringLiteral("client connected")) > connected; }, 20000));
        again.write("zarnith_ping\n");
        QVERIFY2(ZarTest::WaitFor([&] { return again.canReadLine(); }, 20000), qPrintable(again.errorString()));
        QCOMPARE(again.readLine(), QByteArray("zarnith_pong\n"));
        QVERIFY2(refused() > before, "the flood went on meanwhile");

        stopFlood.dismiss();
        flood.closeWriteChannel();
        QVERIFY(flood.state() == QProcess::NotRunning || flood.waitForFinished(30000));
        // The program's link was replaced by the new connection, which goes.
        const int closed = count(QStringLiteral("client closed"));
        again.write("close_server\n");
        QVERIFY(ZarTest::WaitFor([&] { return count(QStringLiteral("client closed")) > closed; }));
        QVERIFY(ZarTest::WaitFor([&] { return ZarTest::DescriptorsOf(pid) <= descriptors; }));
        QVERIFY2(ZarTest::ResidentBytesOf(pid) < memory + 16 * 1024 * 1024,
                 qPrintable(QStringLiteral("%1 -> %2").arg(memory).arg(ZarTest::ResidentBytesOf(pid))));
    }

    void designChecksWithoutAnOpenDesign()
    {
        LinkedVivado linked(QStringLiteral("empty-vivado"));
        QVERIFY(linked.folder.WriteDesign(QStringLiteral("version 2022.2")));
        QVERIFY(linked.Link());
        Program& program = linked.program;
        VivadoStandinApp& vivado = linked.vivado;
        QSignalSpy logs(&program.intf, &VivadoIntf::Log);
        QVERIFY(!program.intf.CheckSynthesizedDesign(true));
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.first().at(0).toString(),
                 QStringLiteral("Could not detect an open design in Vivado.\n"
                                "Please go to Vivado and open a synthesized design."));
        QCOMPARE(logs.first().at(2).toBool(), true);

        // In the RTL flow nothing is asked.
        linked.project.SetFlow(CfgDB::FlowRtl);
        const int commands = vivado.Events().filter(QStringLiteral("command ")).size();
        QVERIFY(!program.intf.CheckSynthesizedDesign(true));
        QCOMPARE(vivado.Events().filter(QStringLiteral("command ")).size(), commands);
        QCOMPARE(logs.count(), 1);
    }

    // A command on another thread times out while the GUI thread waits for
    // the interface: the time-out dialog still comes up on the GUI thread;
    // Abort sends the command once more, and the second time-out ends it.
    void timeoutDialogFromAnotherThread()
    {
        LinkedVivado linked(QStringLiteral("busy-vivado"));
        QVERIFY(linked.Link());
        Program& program = linked.program;
        VivadoStandinApp& vivado = linked.vivado;
        ZarMsgBox::setGuiEnabled(true);

        std::atomic<int> result{0};
        QThread* run = QThread::create([&] {
            QString reply;
            result = program.intf.SendCmd(QStringLiteral("after 700; set slow 1"), &reply, 200);
        });
        PressWhenShown<VivadoTimeoutDialog>("abort_pushButton");
        run->start();
        QVERIFY(ZarTest::WaitFor(
            [&] { return vivado.Events().contains(QStringLiteral("command after 700; set slow 1")); }));
        // Waits for the interface held by the run thread, serving its dialog.
        QString reply;
        QCOMPARE(program.intf.SendCmd(QStringLiteral("set fast 2"), &reply, 10000), 0);
        QCOMPARE(reply, QStringLiteral("2"));
        QVERIFY(run->wait(10000));
        delete run;
        QCOMPARE(result.load(), int(0x80010403u));
        // Sent twice: the first time, and once more after Abort.
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("command after 700")).isEmpty());
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("command after 700")).isEmpty());
    }

    // Taking the link down goes also when the keep-alive's thread is slow
    // to end: the thread is left to end by itself, never ended by force, and
    // goes with the keep-alive afterwards; the link comes up again meanwhile.
    void linkDownWhileTheKeepAliveThreadIsSlowToEnd()
    {
        LinkedVivado linked(QStringLiteral("slow-keepalive"));
        QVERIFY(linked.Link());
        VivadoIntf& intf = linked.program.intf;
        QThread* keepAlive = intf.findChild<QThread*>(QStringLiteral("VivadoPingWorker"));
        ZarTest::SlowThreadEnd slow(keepAlive);
        QVERIFY(slow.Exists());
        intf.Disconnect();
        QVERIFY(!intf.IsConnected());
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    // The link retrying: a check offers the not-responding dialog, whose
    // resuming dialog closes by itself when the link comes back.
    void notRespondingUntilTheLinkComesBack()
    {
        LinkedVivado linked(QStringLiteral("stalled-vivado"));
        QVERIFY(linked.Link());
        Program& program = linked.program;
        QSignalSpy states(&program.intf, &VivadoIntf::VivadoConnected);
        QCOMPARE(program.intf.SendCmd(QStringLiteral("after 1500"), nullptr), 0);
        QVERIFY(ZarTest::WaitFor([&] { return program.intf.IsRetrying(); }));
        ZarMsgBox::setGuiEnabled(true);
        PressWhenShown<VivadoNotRespondingDialog>("tryToResume_pushButton");
        QVERIFY(program.intf.CheckConnected(true));
        QCOMPARE(states.last().at(1).toString(), QStringLiteral("Link is up."));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The program goes while a command waits for a Vivado that stopped
    // answering (a thread's command without time-out): abandoning the link
    // ends the wait at once, asks nothing, closes the channel and leaves
    // the user's Vivado running; later commands fail at once.
    void abandonEndsTheWaitForAVivadoThatHangs()
    {
        LinkedVivado linked(QStringLiteral("hanging-vivado"));
        const QString demo = QString::fromUtf8(
            [] {
                QFile file(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }());
        QVERIFY(!demo.isEmpty());
        QVERIFY(linked.folder.WriteDesign(demo + QStringLiteral("\nhang_at get_designs\n")));
        QVERIFY(linked.Link());
        VivadoIntf& intf = linked.program.intf;
        VivadoStandinApp& vivado = linked.vivado;
        // Boxes on: a time-out dialog would show (and fail the test below).
        ZarMsgBox::setGuiEnabled(true);

        std::atomic<int> result{0};
        std::atomic<bool> returned{false};
        QString reply = QStringLiteral("unchanged");
        QThread* run = QThread::create([&] {
            result = intf.SendCmd(QStringLiteral("get_designs"), &reply, 0);
            returned = true;
        });
        run->start();
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("command get_designs")).isEmpty());
        QVERIFY(!returned);

        intf.Abandon();
        QVERIFY(intf.IsAbandoned());
        QVERIFY(ZarTest::WaitFor([&] { return bool(returned); }));
        QVERIFY(run->wait(10000));
        delete run;
        QCOMPARE(result.load(), int(0x80010408u));
        QVERIFY(reply.isEmpty());
        QCOMPARE(intf.LastReply(), QStringLiteral("Vivado shell is disconnected."));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());

        // Later commands do not wait either, and no dialog asks.
        QString later;
        QCOMPARE(intf.SendCmd(QStringLiteral("get_cells"), &later, -1), int(0x80010408u));
        QVERIFY(!QApplication::activeModalWidget());
        // The user's Vivado is the user's: it runs on.
        QVERIFY(vivado.Events().filter(QStringLiteral("command get_cells")).isEmpty());
        QVERIFY(vivado.IsRunning());
    }

    // An idle link abandoned: a command is refused at once and the channel
    // closed; a new link serves commands again.
    void abandonedIdleLinkUntilTheNextLink()
    {
        LinkedVivado linked(QStringLiteral("idle-vivado"));
        QVERIFY(linked.Link());
        VivadoIntf& intf = linked.program.intf;
        VivadoStandinApp& vivado = linked.vivado;
        intf.Abandon();
        QString text;
        QCOMPARE(intf.SendCmd(QStringLiteral("get_hierarchy_separator"), &text), int(0x80010408u));
        QVERIFY(!vivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());

        QCOMPARE(intf.Connect({QStringLiteral("127.0.0.1")}, vivado.CommandPort()), 0);
        QVERIFY(!intf.IsAbandoned());
        QCOMPARE(intf.GetHierarchySeparator(&text), 0);
        QCOMPARE(text, QStringLiteral("/"));
    }
};

ZAR_TEST(VivadoLinkTest)
#include "tst_vivadolink.moc"
