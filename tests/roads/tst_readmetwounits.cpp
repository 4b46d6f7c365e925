// The README's two-unit road ("Two units on one machine") as a user follows
// it, its commands and files taken from the README and standins/ as they
// stand: the folders and the link made by its own lines, the two stand-in
// units and their stand-in mediators started as the README starts them (on
// 127.0.0.2 and 127.0.0.3), Halvern's window on the README's command line,
// a capture with trigger from the Run Capture tab that ends Done with both
// units' signals in the merged database, which Nerith, started as the
// README starts it, then opens. Then unit B stopped while it captures: the run ends failed
// with B named, nothing fused; and with B back, both connect again.
//
// What the test gives values of its own: the folder (the README's
// /tmp/road), the ports (the usual ones are the machine's, not this test's:
// both units on one number, each on its address, told to Halvern and to
// the mediators' programs through ZAR_TEST_UNIT_PORTS, and the mediators'
// host port through ZAR_TEST_MEDIATOR_PORT), the mediators' working folder
// (their programs keep the port pool in ../cfg of it: the test's, not the
// checkout's parent) and the account that Tools > Select User stores.

#include "ReadmeText.h"
#include "RoadProcess.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureFsm.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"
#include "halvern/ui/HCaptureStatus.h"
#include "halvern/ui/HCommandLine.h"
#include "halvern/ui/HRunCaptureWidget.h"
#include "halvern/ui/HSyrinthWrapper.h"
#include "halvern/ui/Halvern.h"
#include "halvern/ui/HalvernForm.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarToggleSwitch.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>

#include <memory>

#include <signal.h>

using namespace RoadProcess;

namespace {

const QString Heading = QStringLiteral("### Two units on one machine");
const QString ReadmeFolder = QStringLiteral("/tmp/road");

// A port number that is free on every address (a listener on each, let go
// again), none of those to avoid; 0 when none was found.
quint16 PortFreeOn(const QStringList& addresses, const QList<quint16>& avoid)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpServer first;
        if (!first.listen(QHostAddress(addresses.first()), 0))
            return 0;
        const quint16 port = first.serverPort();
        bool free = !avoid.contains(port);
        for (const QString& address : addresses.mid(1)) {
            QTcpServer other;
            free = free && other.listen(QHostAddress(address), port);
        }
        if (free)
            return port;
    }
    return 0;
}

QByteArray Digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}

// Whether the process has the file open or mapped.
bool HoldsOpen(qint64 pid, const QString& path)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == path)
            return true;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

QStringList SignalNames(const QString& database)
{
    QStringList names;
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(database)) != 0)
        return names;
    sdf.Lock(false);
    for (const SdfSignal* signal : sdf.Signals())
        names << signal->name;
    sdf.Unlock();
    return names;
}

}  // namespace

class ReadmeTwoUnitsTest : public QObject
{
    Q_OBJECT

    QString section;
    QStringList blocks;
    QString root;
    // The ports of both units and both mediators.
    quint16 dmt = 0, kh = 0, discovery = 0, presence = 0, host = 0;
    // The README's background programs, in its order: unit A, unit B,
    // mediator A, mediator B.
    QList<ReadmeText::Command> started;
    std::unique_ptr<QProcess> programs[4];
    QCommandLineParser parser;
    std::unique_ptr<Halvern> window;
    // The texts of the boxes nobody answers here.
    QStringList boxes;

    QString Local(QString text) const { return text.replace(ReadmeFolder, root); }
    QString Merged() const { return Local(QStringLiteral("/tmp/road/unit-a/home/sessions/session_1/alpha/merged.sdf")); }
    QString LogText() const { return window->Form().logging_widget->toPlainText(); }
    HRunCaptureWidget* Page() const { return window->Form().runCapture_widget; }
    QPushButton* Button(const char* name) const { return Page()->findChild<QPushButton*>(QLatin1String(name)); }
    ZarToggleSwitch* ConnectSwitch() const { return Page()->CaptureStatus()->ConnectSwitch(); }
    QString StatusText() const
    {
        return Page()->CaptureStatus()->findChild<QLabel*>(QStringLiteral("captureStatusValue_label"))->text();
    }
    QString LengthText() const
    {
        return Page()->findChild<QLineEdit*>(QStringLiteral("captureLength_lineEdit"))->text();
    }
    static QList<int> Colours(const LedsWidget* dots)
    {
        QList<int> colours;
        for (const QLabel* dot : dots->Dots())
            colours << dot->property("color").toInt();
        return colours;
    }

    // A line of the README's shell that makes folders and files, run by
    // the shell from the checkout, in the test's folder.
    bool RunShellLine(const QString& line)
    {
        QProcess shell;
        shell.setWorkingDirectory(ZarTest::SourceDir());
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), Local(line)});
        const bool ended = shell.waitForFinished(30000);
        if (!ended || shell.exitCode() != 0)
            qWarning("'%s' failed: %s", qPrintable(Local(line)), shell.readAll().constData());
        return ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    }

    // The README's n-th background program, on the test's ports, waiting
    // for the line that says it listens.
    bool StartProgram(int n)
    {
        const ReadmeText::Command& command = started.at(n);
        const bool unit = command.program == QLatin1String("build/bin/DruneStandin");
        QStringList arguments;
        for (const QString& argument : command.arguments)
            arguments << Local(argument);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing of this test process's own settings for its in-process
        // Halvern reaches the mediators: they set their programs' address
        // and announcement port themselves.
        for (const char* name : {"ZAR_TEST_LISTEN_HOST", "ZAR_TEST_MEDIATOR_PORT"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("ZAR_TEST_UNIT_PORTS"),
                           QStringLiteral("dmt=%1 kh=%2 discovery=%3").arg(dmt).arg(kh).arg(discovery));
        for (const QString& variable : command.environment) {
            const int equals = variable.indexOf(QLatin1Char('='));
            environment.insert(variable.left(equals), Local(variable.mid(equals + 1)));
        }
        if (unit)
            arguments << QStringLiteral("--dmt-port") << QString::number(dmt) << QStringLiteral("--kh-port")
                      << QString::number(kh) << QStringLiteral("--discovery-port") << QString::number(discovery);
        else
            arguments << QStringLiteral("--port") << QString::number(presence) << QStringLiteral("--host-port")
                      << QString::number(host);
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(unit ? ZarTest::SourceDir() : root + QStringLiteral("/run"));
        StartInOwnGroup(*process, ZarTest::BinaryDir() + QLatin1Char('/') + command.program.mid(6), arguments,
                        environment);
        const QByteArray ready = unit ? "DruneStandin ready" : "MediatorStandin ready";
        QByteArray output;
        const bool listening = ZarTest::WaitFor(
            [&] {
                output += process->readAll();
                return output.contains(ready) || process->state() == QProcess::NotRunning;
            },
            30000) &&
                               output.contains(ready);
        if (!listening)
            qWarning("%s did not start: %s", qPrintable(command.program), output.constData());
        programs[n] = std::move(process);
        return listening;
    }

    void EndProgram(int n)
    {
        if (!programs[n] || programs[n]->state() == QProcess::NotRunning)
            return;
        // A mediator ends the programs it started on SIGTERM.
        ::kill(pid_t(programs[n]->processId()), SIGTERM);
        if (!programs[n]->waitForFinished(30000))
            KillGroup(*programs[n]);
    }

    // Connect Drunes on, as a user clicks it; true once both sessions are
    // ready and the capture can start.
    bool Connect()
    {
        ZarToggleSwitch* toggle = ConnectSwitch();
        if (!ZarTest::WaitFor([&] { return toggle->isEnabled(); }, 20000))
            return false;
        QTest::mouseClick(toggle, Qt::LeftButton);
        return ZarTest::WaitFor(
            [&] {
                return window->Capture()->AllLinksUpAndValid() &&
                       Button("captureWithTrigger_pushButton")->isEnabled() && LengthText() != QLatin1String("-");
            },
            90000);
    }

    bool SwitchOff()
    {
        ZarToggleSwitch* toggle = ConnectSwitch();
        if (toggle->isChecked()) {
            if (!ZarTest::WaitFor([&] { return toggle->isEnabled(); }, 20000))
                return false;
            QTest::mouseClick(toggle, Qt::LeftButton);
        }
        return ZarTest::WaitFor([&] { return !toggle->isChecked() && !window->Capture()->AnyOpen(); }, 30000);
    }

    // Halvern's log, a line at a time (a failure message cuts it short).
    void DumpLog() const
    {
        for (const QString& line : LogText().split(QLatin1Char('\n')))
            qInfo("%s", qPrintable(line));
        for (const auto& program : programs)
            if (program)
                qInfo("%s", program->readAll().constData());
        for (const QString& box : boxes)
            qInfo("box: %s", qPrintable(box));
    }

    int CapturesStartedOnB() const
    {
        QFile log(Local(QStringLiteral("/tmp/road/unit-b/log/DruneStandin.log")));
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("Capture started") : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZarMsgBox::setGuiEnabled(false);
        connect(ZarMsgBox::Instance(), &ZarMsgBox::MessageChannel, this, [this](const QString& text) { boxes << text; });
        section = ReadmeText::Section(Heading);
        blocks = ReadmeText::Blocks(section, QStringLiteral("sh"));
        QVERIFY2(blocks.size() == 3, qPrintable(section));
        root = ZarTest::ScratchDir() + QStringLiteral("/road");
        QVERIFY(QDir().mkpath(root + QStringLiteral("/run")));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/cfg")));

        // Every unit and every mediator on one port number, each on its
        // address.
        const QStringList addresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
        dmt = PortFreeOn(addresses, {});
        kh = PortFreeOn(addresses, {dmt});
        discovery = PortFreeOn(addresses, {dmt, kh});
        presence = PortFreeOn(addresses, {dmt, kh, discovery});
        host = PortFreeOn(addresses, {dmt, kh, discovery, presence});
        QVERIFY(dmt && kh && discovery && presence && host);

        // The README's lines in order: the folders, the link and the files
        // by the shell, the programs by the test.
        for (const QString& line : blocks.first().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const ReadmeText::Command command = ReadmeText::Parse(line);
            if (command.program == QLatin1String("build/bin/Halvern"))
                continue;
            if (command.background) {
                started << command;
                continue;
            }
            QVERIFY(RunShellLine(line));
            // Unit B's share names the README's folder.
            if (command.program == QLatin1String("cp")) {
                const QString config = root + QStringLiteral("/unit-b.json");
                QFile file(config);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray text = file.readAll();
                QVERIFY(text.contains(ReadmeFolder.toUtf8() + "/unit-a/home/sessions"));
                file.close();
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(Local(QString::fromUtf8(text)).toUtf8());
            }
        }
        QCOMPARE(started.size(), 4);
        QCOMPARE(started.at(1).arguments.mid(0, 2), (QStringList{"--address", "127.0.0.3"}));
        for (int n = 0; n < 4; ++n)
            QVERIFY(StartProgram(n));

        // Halvern on the README's command line, on the test's ports, with
        // the account Tools > Select User stores.
        qputenv("ZAR_TEST_UNIT_PORTS",
                QStringLiteral("dmt=%1 kh=%2 discovery=%3").arg(dmt).arg(kh).arg(discovery).toLatin1());
        qputenv("ZAR_TEST_MEDIATOR_PORT", QByteArray::number(host));
        qunsetenv("ZAR_TEST_LISTEN_HOST");
        QVERIFY(section.contains(QStringLiteral("user `admin`, password `demo`")));
        QVERIFY(HAccountStore::WritePassword(HalvernCfg::Drune, QStringLiteral("demo")));
        const QList<ReadmeText::Command> halvern = ReadmeText::CommandsOf(blocks.first(), QStringLiteral("build/bin/Halvern"));
        QCOMPARE(halvern.size(), 1);
        QStringList arguments{QStringLiteral("Halvern")};
        for (const QString& argument : halvern.first().arguments)
            arguments << Local(argument);
        BuildCommandLineParser(parser, arguments);
        window = std::make_unique<Halvern>(&parser);
        window->resize(1400, 900);
        window->show();
        QVERIFY2(ZarTest::WaitFor([&] { return LogText().contains("Successfully rechecked the Drune states."); }, 60000),
                 qPrintable(LogText()));
        QCOMPARE(window->Capture()->Project()->Drunes().Selected().size(), 2);
        QTabBar* tabs = window->Form().signals_tabWidget->tabBar();
        QCOMPARE(tabs->tabText(2), QStringLiteral("Run Capture"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QVERIFY(ZarTest::WaitFor([&] { return Page()->isVisible(); }));
    }

    void cleanupTestCase()
    {
        if (window) {
            window->CloseWithoutQuestion();
            ZarTest::WaitFor([&] { return !window->isVisible(); }, 20000);
            window.reset();
        }
        for (int n = 3; n >= 0; --n)
            EndProgram(n);
    }

    // Connect, capture with trigger: Done, with both units' signals in the
    // merged database where the README says, beside the raw captures it
    // names; Nerith opens it on the README's command line.
    void twoUnitCaptureEndsDone()
    {
        const bool connected = Connect();
        if (!connected)
            DumpLog();
        QVERIFY(connected);
        QVERIFY2(ZarTest::WaitFor([&] { return LengthText() == QLatin1String("2"); }, 20000), qPrintable(LengthText()));
        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor(
                     [&] {
                         return LogText().contains("Waves loaded.") || LogText().contains("Capture failed") ||
                                LogText().contains("Mergent failed.");
                     },
                     120000) &&
                     LogText().contains("Waves loaded."),
                 qPrintable(LogText()));
        QVERIFY(ZarTest::WaitFor([&] { return StatusText() == QLatin1String("Done"); }, 20000));
        QCOMPARE(window->Capture()->Fsm()->MergedFile(), QStringLiteral("HOME/sessions/session_1/alpha/merged.sdf"));
        const QStringList names = SignalNames(Merged());
        for (const char* name : {"ipA/bus", "ipA/counter", "ipB/bus", "ipB/counter"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(Merged() + QLatin1Char(' ') + names.join(',')));
        // The raw captures the README names, which Halvern keeps.
        for (const char* folder : {"alpha", "beta"})
            for (const char* suffix : {"rawi", "rawd", "rawt"})
                QVERIFY2(QFileInfo(Local(QStringLiteral("/tmp/road/unit-a/home/sessions/session_1/%1/cu0_dg0.%2")
                                             .arg(QLatin1String(folder), QLatin1String(suffix))))
                             .size() > 0,
                         qPrintable(QStringLiteral("%1 .%2").arg(QLatin1String(folder), QLatin1String(suffix))));

        // The README's Nerith line, as a program of its own: it opens the
        // merged database (the file is open in the process, read as a
        // database is read) and stays up.
        const QList<ReadmeText::Command> nerith = ReadmeText::CommandsOf(blocks.at(1), QStringLiteral("build/bin/Nerith"));
        QCOMPARE(nerith.size(), 1);
        QStringList arguments;
        for (const QString& argument : nerith.first().arguments)
            arguments << Local(argument);
        QProcess viewer;
        StartInOwnGroup(viewer, ZarTest::BinaryDir() + QStringLiteral("/bin/Nerith"), arguments,
                        QProcessEnvironment::systemEnvironment());
        const auto end = qScopeGuard([&] { KillGroup(viewer); });
        const QString merged = QFileInfo(Merged()).canonicalFilePath();
        QVERIFY2(ZarTest::WaitFor([&] { return HoldsOpen(viewer.processId(), merged); }, 60000),
                 viewer.readAll().constData());
        QCOMPARE(viewer.state(), QProcess::Running);
    }

    // Unit B stopped while it captures, as the README stops it: the run
    // ends failed naming B, is not counted Done, fuses nothing; B's dots go
    // red. With the fault file gone and B started again, both connect.
    void stoppedUnitIsReported()
    {
        const QByteArray mergedBefore = Digest(Merged());
        QVERIFY(!mergedBefore.isEmpty());
        const int loaded = LogText().count("Waves loaded.");
        const int fusions = LogText().count("Starting Mergent...");
        QStringList lines = blocks.at(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(RunShellLine(lines.at(0)));
        QCOMPARE(lines.at(1), QStringLiteral("kill %2"));

        const int before = CapturesStartedOnB();
        QVERIFY(ZarTest::WaitFor([&] { return Button("captureWithTrigger_pushButton")->isEnabled(); }, 20000));
        QTest::mouseClick(Button("captureWithTrigger_pushButton"), Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor([&] { return CapturesStartedOnB() > before; }, 60000), qPrintable(LogText()));
        // "kill %2": the shell's second job, unit B.
        QCOMPARE(::kill(pid_t(programs[1]->processId()), SIGTERM), 0);
        QVERIFY(programs[1]->waitForFinished(30000));

        QVERIFY2(ZarTest::WaitFor([&] { return LogText().contains("Capture failed: lost Drune 'B'."); }, 60000),
                 qPrintable(LogText()));
        QVERIFY(ZarTest::WaitFor([&] { return !window->Capture()->Fsm()->IsBusy(); }, 30000));
        QVERIFY2(ZarTest::WaitFor([&] { return StatusText() == QLatin1String("Capture failed: lost Drune 'B'."); },
                                  20000),
                 qPrintable(StatusText()));
        QCOMPARE(LogText().count("Waves loaded."), loaded);
        QCOMPARE(LogText().count("Starting Mergent..."), fusions);
        QCOMPARE(Digest(Merged()), mergedBefore);
        const QList<int> aUpBDown{LedsWidget::Green, LedsWidget::Red};
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->SessionLeds()) == aUpBDown; }, 30000));

        // Back: no fault file, B on the same command, Connect off and on.
        QVERIFY(QFile::remove(Local(QStringLiteral("/tmp/road/unit-b/capture-faults.json"))));
        QVERIFY(StartProgram(1));
        QVERIFY(SwitchOff());
        const int mark = LogText().size();
        QVERIFY2(Connect(), qPrintable(LogText().mid(mark)));
        const QList<int> bothUp{LedsWidget::Green, LedsWidget::Green};
        QVERIFY(ZarTest::WaitFor([&] { return Colours(Page()->CaptureStatus()->SessionLeds()) == bothUp; }, 30000));
    }
};

ZAR_TEST(ReadmeTwoUnitsTest)
#include "tst_readmetwounits.moc"
