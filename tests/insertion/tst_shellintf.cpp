#include "ZarTest.h"

#include "insertion/ShellIntf.h"
#include "insertion/VivadoLogScanner.h"

#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "standins/vivado/VivadoStandin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace {

const int Unknown = int(0x8001040bu);

// A Vivado folder of the stand-in, named by the setting "Vivado/Path".
VivadoStandinFolder MakeVivado(const QString& name)
{
    VivadoStandinFolder folder(ZarTest::ScratchDir() + QLatin1Char('/') + name);
    folder.UseAsVivadoPath();
    return folder;
}

QString Texts(const QSignalSpy& logs)
{
    QStringList texts;
    for (const QList<QVariant>& line : logs)
        texts << line.at(0).toString();
    return texts.join(QLatin1Char('\n'));
}

}  // namespace

class ShellIntfTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parseVersionOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("version");
        const QString header = QStringLiteral("SW Build 1 on today\nIP Build 2 on today\n");
        QTest::newRow("banner before the header")
            << QStringLiteral("****** banner\nVivado v2022.2 (64-bit)\n") + header << 0 << "2022.2";
        QTest::newRow("warnings before the header, CRLF")
            << QStringLiteral("WARNING: x\r\nINFO: y\r\nVivado v2023.1.1 (64-bit)\r\nSW Build 1\r\nIP Build 2\r\n")
            << 0 << "2023.1.1";
        QTest::newRow("capital V dropped") << QStringLiteral("Vivado V2021.2\n") + header << 0 << "2021.2";
        QTest::newRow("no v at all") << QStringLiteral("Vivado 2020.1\n") + header << 0 << "2020.1";
        QTest::newRow("second word without a dot") << QStringLiteral("Vivado 2022\n") + header << Unknown << "";
        QTest::newRow("second word not a number") << QStringLiteral("Vivado v2022.2a\n") + header << Unknown << "";
        QTest::newRow("header of one word") << QStringLiteral("Vivado\n") + header << Unknown << "";
        QTest::newRow("build lines out of order")
            << QStringLiteral("Vivado v2022.2\nIP Build 2\nSW Build 1\n") << Unknown << "";
        QTest::newRow("nothing printed") << QString() << Unknown << "";
    }

    void parseVersionOutput()
    {
        QFETCH(QString, output);
        QFETCH(int, result);
        QFETCH(QString, version);
        QString found = QStringLiteral("untouched");
        QCOMPARE(ShellIntf::ParseVersionOutput(output, &found), result);
        QCOMPARE(found, result == 0 ? version : QStringLiteral("untouched"));
    }

    void logScanner_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("errors");
        QTest::addColumn<QString>("ignored");
        QTest::newRow("clean log") << "INFO: fine\nWARNING: careful\n" << false << "" << "";
        QTest::newRow("harmless identifier loses its prefix")
            << "ERROR:  [Common 17-354]   cannot   write\n" << false << "" << "[Common 17-354] cannot write";
        QTest::newRow("harmless identifier in mixed case keeps its text")
            << "Error: [common 17-356] skipped\n" << false << "" << "Error: [common 17-356] skipped";
        QTest::newRow("real errors collected in order")
            << "ERROR: [Synth 8-1] one\nINFO: x\nsome error: [Place 30-2]  two\n" << true
            << "ERROR: [Synth 8-1] one\nsome error: [Place 30-2] two" << "";
    }

    void logScanner()
    {
        QFETCH(QString, log);
        QFETCH(bool, failed);
        QFETCH(QString, errors);
        QFETCH(QString, ignored);
        VivadoLogScanner scanner;
        scanner.SetText(log.toUtf8());
        QString foundErrors = QStringLiteral("old");
        QString foundIgnored;
        QCOMPARE(scanner.Scan(&foundErrors, &foundIgnored), failed);
        QCOMPARE(foundErrors, errors);
        QCOMPARE(foundIgnored, ignored);
    }

    void logScannerLoad()
    {
        VivadoLogScanner scanner;
        QCOMPARE(scanner.Load(ZarTest::ScratchDir() + QStringLiteral("/no-such.log")), int(0x80030416u));
        const QString path = ZarTest::ScratchDir() + QStringLiteral("/runme.log");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ERROR: [Synth 8-1] broken\n");
        file.close();
        QCOMPARE(scanner.Load(path), 0);
        QString errors;
        QString ignored;
        QVERIFY(scanner.Scan(&errors, &ignored));
    }

    // The whole link against the stand-in Vivado: start, replies, end.
    void commandsAndReplies()
    {
        // A Vivado folder with a blank in its name is started whole.
        const VivadoStandinFolder vivado = MakeVivado(QStringLiteral("vivado replies"));
        QVERIFY(vivado.IsValid());
        ShellIntf shell;
        QSignalSpy logs(&shell, &ShellIntf::Log);
        QCOMPARE(shell.Start(), 0);
        QVERIFY(Texts(logs).contains(QStringLiteral("Connected to shell 127.0.0.1:")));

        QString reply;
        // Three lines at once, the middle one empty.
        QCOMPARE(shell.SendCmd(QStringLiteral("set x \"a\\n\\nb\""), &reply), 0);
        QCOMPARE(reply, QStringLiteral("a\nb"));
        // A command that ends in a line end is sent as it is.
        QCOMPARE(shell.SendCmd(QStringLiteral("get_property STATUS [get_cells clk_IBUF_BUFG_inst]\n"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("UNPLACED"));
        // A failing command is no link failure: the reply tells.
        QCOMPARE(shell.SendCmd(QStringLiteral("get_property NOPE [get_cells u_counter]"), &reply), 0);
        QVERIFY(reply.startsWith(QStringLiteral("ERROR: ")));

        // An empty reply completes a command only when accepted.
        const int shortWait = 300;
        QCOMPARE(shell.SendCmd(QStringLiteral("set_property DONT_TOUCH 1 [get_cells u_counter]"), &reply, &shortWait,
                               false),
                 int(0x80010403u));
        QVERIFY(Texts(logs).contains(QStringLiteral("Vivado shell command reply timed out.")));
        QCOMPARE(
            shell.SendCmd(QStringLiteral("set_property DONT_TOUCH 1 [get_cells u_counter]"), &reply, nullptr, true), 0);
        QCOMPARE(reply, QString());
        QCOMPARE(shell.SendCmdWithTimeout(QStringLiteral("get_property DONT_TOUCH [get_cells u_counter]"), &reply, 0),
                 0);
        QCOMPARE(reply, QStringLiteral("1"));

        QCOMPARE(shell.Close(), 0);
        QVERIFY(Texts(logs).endsWith(QStringLiteral("Closed shell.")));
        QVERIFY(!shell.IsStarted());
    }

    // The reply of a command that nobody waits for any more is dropped,
    // never taken as the next command's reply.
    void staleRepliesAreDropped()
    {
        MakeVivado(QStringLiteral("stale"));
        ShellIntf shell;
        QCOMPARE(shell.Start(), 0);
        QString reply;
        const int shortWait = 100;
        QCOMPARE(shell.SendCmd(QStringLiteral("after 600; set late 1"), &reply, &shortWait), int(0x80010403u));
        QCOMPARE(shell.SendCmd(QStringLiteral("set now 2"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("2"));
        QCOMPARE(shell.SendCmd(QStringLiteral("after 200; set unread 3"), nullptr), 0);
        QCOMPARE(shell.SendCmd(QStringLiteral("set next 4"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("4"));
        // A command of two lines: the reply is the last line's.
        QCOMPARE(shell.SendCmd(QStringLiteral("set first 5\nset second 6"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("6"));
        shell.Close();
    }

    // A shell can be started again after it was closed.
    void closedShellStartsAgain()
    {
        MakeVivado(QStringLiteral("again"));
        ShellIntf shell;
        QCOMPARE(shell.Start(), 0);
        shell.Close();
        QCOMPARE(shell.Start(), 0);
        QString reply;
        QCOMPARE(shell.SendCmd(QStringLiteral("version -short"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("2022.2"));
        shell.Close();
    }

    void versionProbe_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("foundBy");
        QTest::newRow("from -version") << QStringLiteral("version 2022.2") << "2022.2"
                                       << "Filtered Vivado version: 2022.2";
        QTest::newRow("banner and header")
            << QStringLiteral("version 2019.1 version_output {{****** banner} {Vivado v2019.1 (64-bit)} "
                              "{SW Build 5} {IP Build 6}}")
            << "2019.1" << "Filtered Vivado version: 2019.1";
        QTest::newRow("header without a dot: from the shell")
            << QStringLiteral("version 2023.2 version_output {{Vivado 2022} {SW Build 5} {IP Build 6}}") << "2023.2"
            << "Found Vivado version: 2023.2";
    }

    void versionProbe()
    {
        QFETCH(QString, design);
        QFETCH(QString, version);
        QFETCH(QString, foundBy);
        const VivadoStandinFolder vivado = MakeVivado(QStringLiteral("version-") + QTest::currentDataTag());
        QVERIFY(vivado.WriteDesign(design));
        ShellIntf shell;
        QSignalSpy logs(&shell, &ShellIntf::Log);
        QString found;
        QCOMPARE(shell.CheckVivadoVersion(&found), 0);
        QCOMPARE(found, version);
        QVERIFY2(Texts(logs).contains(foundBy), qPrintable(Texts(logs)));
        // The shell the probe started is closed again.
        QVERIFY(!shell.IsStarted());
    }

    void missingVivado()
    {
        AppPersistentSettings().setValue(AppKey::VivadoPath, ZarTest::ScratchDir() + QStringLiteral("/nowhere"));
        ShellIntf shell;
        QSignalSpy logs(&shell, &ShellIntf::Log);
        QCOMPARE(shell.Start(), int(0x80010401u));
        QString version;
        QCOMPARE(shell.CheckVivadoVersion(&version), int(0x80010401u));
        QVERIFY(Texts(logs).contains(QStringLiteral("Vivado shell executable not found.")));
    }

    // A Vivado that ends before it connects back ends the wait.
    void vivadoExitingBeforeLinking()
    {
        const VivadoStandinFolder vivado = MakeVivado(QStringLiteral("broken"));
        QVERIFY(vivado.WriteDesign(QStringLiteral("not {a dict")));
        ShellIntf shell;
        QSignalSpy logs(&shell, &ShellIntf::Log);
        QCOMPARE(shell.Start(), int(0x80030405u));
        QVERIFY(Texts(logs).contains(QStringLiteral("Failed to connect to shell.")));
    }

    // Neither end takes a stranger: the program's server wants the token
    // with Vivado's port, Vivado's server wants it before any command and
    // serves one client. A stranger that connected while the program waited
    // for Vivado is dropped whether it spoke before Vivado linked or only
    // after.
    void strangersAreRefused_data()
    {
        QTest::addColumn<bool>("speaksFirst");
        QTest::newRow("a stranger that speaks at once") << true;
        QTest::newRow("a stranger that speaks after the link") << false;
    }

    void strangersAreRefused()
    {
        QFETCH(bool, speaksFirst);
        MakeVivado(QStringLiteral("strangers"));
        ShellIntf shell;
        QSignalSpy out(&shell, &ShellIntf::VivadoStdOut);
        QTcpSocket stranger;
        bool strangerKnocked = false;
        QTimer knock;
        knock.setInterval(1);
        connect(&knock, &QTimer::timeout, [&] {
            if (strangerKnocked || shell.ClientPort() == 0)
                return;
            stranger.connectToHost(QHostAddress::LocalHost, shell.ClientPort());
            if (speaksFirst)
                stranger.write("0123 1\n");
            strangerKnocked = true;
        });
        knock.start();
        QCOMPARE(shell.Start(), 0);
        knock.stop();
        QVERIFY(strangerKnocked);
        if (!speaksFirst)
            stranger.write("0123 1\n");
        QVERIFY(ZarTest::WaitFor([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));

        quint16 vivadoPort = 0;
        const QRegularExpression started(QStringLiteral("Started TCP server on port (\\d+)"));
        QVERIFY(ZarTest::WaitFor([&] {
            for (const QList<QVariant>& text : out) {
                const QRegularExpressionMatch match = started.match(text.at(0).toString());
                if (match.hasMatch())
                    vivadoPort = quint16(match.captured(1).toUInt());
            }
            return vivadoPort != 0;
        }));
        QTcpSocket intruder;
        intruder.connectToHost(QHostAddress::LocalHost, vivadoPort);
        intruder.waitForConnected(1000);
        intruder.write("set owned 1\n");
        intruder.flush();
        QVERIFY(ZarTest::WaitFor([&] { return intruder.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(intruder.readAll(), QByteArray());
        QString reply;
        QCOMPARE(shell.SendCmd(QStringLiteral("info exists owned"), &reply), 0);
        QCOMPARE(reply, QStringLiteral("0"));
        shell.Close();
    }

    // The program goes while its Vivado hangs in a command: abandoned from
    // another thread, the link stops waiting at once, Close ends the
    // process (it is the program's own), and nothing starts again.
    void abandonedWhileVivadoHangs()
    {
        const VivadoStandinFolder vivado = MakeVivado(QStringLiteral("hanging"));
        const QString pidFile = ZarTest::ScratchDir() + QStringLiteral("/hanging.pid");
        QFile demo(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QVERIFY(vivado.WriteDesign(QString::fromUtf8(demo.readAll()) +
                                   QStringLiteral("\npid_file {%1}\nhang_at get_designs\n").arg(pidFile)));
        ShellIntf shell;
        QCOMPARE(shell.Start(), 0);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const qint64 pid = pidText.readAll().trimmed().toLongLong();
        pidText.close();
        QVERIFY(pid > 1);

        // Once Vivado has taken the command, another thread abandons the
        // link.
        QThread* closing = QThread::create([&shell] { shell.Abandon(); });
        connect(&shell, &ShellIntf::VivadoStdOut, closing, [closing](const QString& text) {
            if (text.contains(QLatin1String("get_designs")) && !closing->isRunning() && !closing->isFinished())
                closing->start();
        });
        QString reply = QStringLiteral("old");
        QCOMPARE(shell.SendCmdWithTimeout(QStringLiteral("get_designs"), &reply, 0), int(0x80010408u));
        QVERIFY(closing->wait(10000));
        delete closing;
        QVERIFY(shell.IsAbandoned());
        QVERIFY(reply.isEmpty());
        QVERIFY(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));

        QCOMPARE(shell.Close(), 0);
        QVERIFY(ZarTest::WaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }));

        // Nothing starts again, and no command waits.
        QVERIFY(QFile::remove(pidFile));
        QCOMPARE(shell.Start(), int(0x80030405u));
        QCOMPARE(shell.SendCmd(QStringLiteral("set x 1"), &reply), int(0x80010408u));
        QString version;
        QVERIFY(shell.CheckVivadoVersion(&version) != 0);
        QVERIFY(!QFile::exists(pidFile));
    }

    void keptVivadoLogs_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("kept");
        QTest::newRow("upper case, CRLF line end") << QStringLiteral("KeepVivadoLog = TRUE\r") << true;
        QTest::newRow("no blanks around the equals sign") << QStringLiteral("KeepVivadoLog=true") << false;
        QTest::newRow("false") << QStringLiteral("KeepVivadoLog = false") << false;
    }

    void keptVivadoLogs()
    {
        QFETCH(QString, line);
        QFETCH(bool, kept);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        MakeVivado(QStringLiteral("logs-") + tag);
        const QString logFolder = ZarTest::ScratchDir() + QStringLiteral("/vivadologs-") + tag;
        QVERIFY(QDir().mkpath(logFolder));
        const QString switches = ZarTest::ScratchDir() + QStringLiteral("/DbgCfg-") + tag + QStringLiteral(".ini");
        QFile file(switches);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write((line + QStringLiteral("\nVivadoLogPath = ") + logFolder + QLatin1Char('\n')).toUtf8());
        file.close();
        ShellIntf shell;
        shell.SetDebugSwitchesFile(switches);
        QCOMPARE(shell.Start(), 0);
        shell.Close();
        QCOMPARE(QFile::exists(logFolder + QStringLiteral("/vivado_log.txt")), kept);
        QCOMPARE(QFile::exists(logFolder + QStringLiteral("/vivado_journal.txt")), kept);
    }
};

ZAR_TEST(ShellIntfTest)
#include "tst_shellintf.moc"
