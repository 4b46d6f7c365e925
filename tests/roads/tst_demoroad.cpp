// The main job as a newcomer meets it: scripts/main-job.sh (what ./run.sh
// starts) runs the stand-in unit and the Drune Client edition, which logs
// in, sends the demo project and runs one capture; stopping the job ends
// everything it started. Real processes on loopback, offscreen.
#include "ZarTest.h"

#include "RoadProcess.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdlib>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace RoadProcess;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files below the folder whose bytes hold the text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (ReadAll(path).contains(text))
            found.append(path);
    }
    return found;
}

// A pseudo-terminal, as a user's terminal window is: the job runs with it
// as its controlling terminal and its input and outputs, in a session of
// its own, whose process group is the terminal's foreground group (the one
// Ctrl+C goes to).
class Terminal
{
public:
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return;
        slaveName = QByteArray(::ptsname(master));
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal()
    {
        if (master >= 0)
            ::close(master);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool IsOpen() const { return master >= 0 && !slaveName.isEmpty(); }

    // The modes a shell's line editing and Ctrl+C depend on.
    tcflag_t LocalModes() const
    {
        termios modes {};
        return ::tcgetattr(master, &modes) == 0 ? modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN) : 0;
    }
    termios Modes() const
    {
        termios modes {};
        ::tcgetattr(master, &modes);
        return modes;
    }

    // What the job wrote to the terminal so far (its line ends as the
    // terminal gives them).
    QString Read()
    {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(master, buffer, sizeof buffer)) > 0)
            text += QString::fromLocal8Bit(buffer, int(got));
        return text;
    }

    // What the user types.
    bool Type(const QByteArray& keys) { return ::write(master, keys.constData(), size_t(keys.size())) == keys.size(); }

    int master = -1;
    QByteArray slaveName;
    QString text;
};

class TerminalProcess : public QProcess
{
public:
    explicit TerminalProcess(const QByteArray& terminal) : terminal(terminal) {}

protected:
    void setupChildProcess() override
    {
        ::setsid();
        const int fd = ::open(terminal.constData(), O_RDWR);
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
            ::_exit(126);
        for (int standard = 0; standard <= 2; ++standard)
            ::dup2(fd, standard);
        if (fd > 2)
            ::close(fd);
    }

private:
    const QByteArray terminal;
};

}  // namespace

class MainJobDemoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void demoCapturesAtStart_data()
    {
        QTest::addColumn<QString>("password");
        // A project left in the demo's folder by an earlier run, as a user
        // changed it (twice the samples per capture), or none.
        QTest::addColumn<bool>("earlierProject");
        QTest::addColumn<QString>("awaited");
        QTest::addColumn<bool>("captured");
        // DISPLAY naming a display that is gone (an ssh session whose
        // forwarding ended): the job runs the window on a virtual one.
        QTest::addColumn<bool>("displayGone");
        // Without ZAR_DEMO_PASSWORD the demo unit's own password is used.
        QTest::newRow("a fresh start captures") << QString() << false
                                                << "Demo: capture done: the Design Debugging page shows its waves"
                                                << true << false;
        QTest::newRow("a project from an earlier run is kept and used")
            << QString() << true
            << "Demo: capture done: the Design Debugging page shows its waves" << true << false;
        QTest::newRow("a display that is gone: the window runs under Xvfb")
            << QString() << false << "Demo: capture done: the Design Debugging page shows its waves" << true << true;
        QTest::newRow("a wrong password is refused and never shown")
            << QStringLiteral("Not-The-Password-4711") << false
            << "Demo: Logging in to the unit at 127.0.0.1 as demo failed:" << false << false;
    }

    void demoCapturesAtStart()
    {
        QFETCH(QString, password);
        QFETCH(bool, earlierProject);
        QFETCH(QString, awaited);
        QFETCH(bool, captured);
        QFETCH(bool, displayGone);
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/mainjob-XXXXXX"));
        const QString demo = scratch.filePath(QStringLiteral("demo"));
        const QString project = demo + QStringLiteral("/demo-project.dpf");
        const QByteArray shipped = ReadAll(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-project.dpf"));
        const QByteArray shippedSamples = "SamplesPerSegmentBurst=\"32\"";
        const QByteArray changedSamples = "SamplesPerSegmentBurst=\"64\"";
        QVERIFY(shipped.contains(shippedSamples));
        if (earlierProject) {
            QVERIFY(QDir().mkpath(demo));
            QFile file(project);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(shipped).replace(shippedSamples, changedSamples));
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString gone = displayGone ? ZarTest::GoneDisplay() : QString();
        if (displayGone) {
            environment.insert(QStringLiteral("DISPLAY"), gone);
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
        environment.insert(QStringLiteral("ZAR_BUILD_DIR"), ZarTest::BinaryDir());
        environment.insert(QStringLiteral("ZAR_DEMO_DIR"), demo);
        environment.remove(QStringLiteral("ZAR_DEMO_PASSWORD"));
        if (!password.isEmpty())
            environment.insert(QStringLiteral("ZAR_DEMO_PASSWORD"), password);

        QProcess job;
        StartInOwnGroup(job, QStringLiteral("bash"),
                        {ZarTest::SourceDir() + QStringLiteral("/scripts/main-job.sh")}, environment);
        QVERIFY2(job.waitForStarted(10000), qPrintable(job.errorString()));
        const qint64 group = job.processId();
        auto cleanUp = qScopeGuard([&] { KillGroup(job); });

        QString output;
        ZarTest::WaitFor(
            [&] {
                output += QString::fromLocal8Bit(job.readAll());
                return output.contains(awaited) || job.state() == QProcess::NotRunning;
            },
            120000);
        QVERIFY2(output.contains(awaited), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Stand-in capture unit on 127.0.0.1 (dmt=")), qPrintable(output));
        if (displayGone) {
            QVERIFY2(output.contains(QStringLiteral("The display %1 cannot be opened.").arg(gone)), qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("running DruneClient under Xvfb")), qPrintable(output));
        }

        const QString database = demo + QStringLiteral("/unit/home/sessions/session_1/demo-project/cu0_dg0.sdf");
        if (captured) {
            QVERIFY2(output.contains(QStringLiteral("Demo: logged in to the stand-in unit at 127.0.0.1 as demo")),
                     qPrintable(output));
            // The unit wrote the capture, and the client followed it to its
            // end: the page's pointer file beside the project names it.
            QVERIFY(QFile::exists(database));
            const QByteArray pointer = ReadAll(demo + QStringLiteral("/demo-project_cu0_dg0.rsdf"));
            QVERIFY2(pointer.contains("cu0_dg0.sdf"), pointer.constData());
        } else {
            QVERIFY(!QFile::exists(database));
        }
        // The program saves the project when it sends it to the unit: a
        // project found there is the one it used, the shipped one a copy.
        QVERIFY(output.contains(QStringLiteral("(kept from an earlier run; remove it for a fresh copy)")) ==
                earlierProject);
        QVERIFY(ReadAll(project).contains(earlierProject ? changedSamples : shippedSamples));
        // Nothing of the program's lands outside the demo's folder.
        QVERIFY(QFile::exists(demo + QStringLiteral("/data/Zarnith Drune Client/DruneClient.cfg")));

        // Stopping the job ends the program and the stand-in unit with it.
        QVERIFY(!ProcessesInGroup(group).isEmpty());
        ::kill(pid_t(group), SIGTERM);
        QVERIFY(ZarTest::WaitFor([&] { return job.state() == QProcess::NotRunning; }, 30000));
        QVERIFY2(ZarTest::WaitFor([&] { return ProcessesInGroup(group).isEmpty(); }, 30000),
                 qPrintable(QStringLiteral("left running: %1").arg(ProcessesInGroup(group).size())));
        output += QString::fromLocal8Bit(job.readAll());

        if (!password.isEmpty()) {
            QVERIFY2(!output.contains(password), qPrintable(output));
            QCOMPARE(FilesHolding(demo, password.toUtf8()), QStringList());
        }
    }

    // Started from a terminal, as ./run.sh is: the demonstration tells its
    // steps on the terminal, which keeps its modes (line editing, echo,
    // Ctrl+C) while the job runs; Ctrl+C ends the job and everything it
    // started, and the terminal is left as it was.
    void ctrlCEndsTheDemoAndTheTerminalStaysAsItWas()
    {
        Terminal terminal;
        QVERIFY(terminal.IsOpen());
        const tcflag_t before = terminal.LocalModes();
        QCOMPARE(before & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
        const termios modesBefore = terminal.Modes();

        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/mainjob-terminal-XXXXXX"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAR_BUILD_DIR"), ZarTest::BinaryDir());
        environment.insert(QStringLiteral("ZAR_DEMO_DIR"), scratch.filePath(QStringLiteral("demo")));
        environment.remove(QStringLiteral("ZAR_DEMO_PASSWORD"));
        TerminalProcess job(terminal.slaveName);
        job.setProcessEnvironment(environment);
        job.start(QStringLiteral("bash"), {ZarTest::SourceDir() + QStringLiteral("/scripts/main-job.sh")});
        QVERIFY2(job.waitForStarted(10000), qPrintable(job.errorString()));
        const qint64 group = job.processId();
        auto cleanUp = qScopeGuard([&] {
            ::kill(pid_t(-group), SIGKILL);
            job.waitForFinished(10000);
        });

        // A step of the demonstration's own script, told on the terminal.
        const QString told = QStringLiteral("Demo: logged in to the stand-in unit at 127.0.0.1 as demo");
        QVERIFY2(ZarTest::WaitFor([&] { return terminal.Read().contains(told) || job.state() == QProcess::NotRunning; },
                                  120000),
                 qPrintable(terminal.text));
        QVERIFY2(terminal.text.contains(told), qPrintable(terminal.text));
        QCOMPARE(job.state(), QProcess::Running);
        QCOMPARE(terminal.LocalModes(), before);

        // Ctrl+C, as the job's own line says ("Stop it with Ctrl+C").
        QVERIFY(terminal.Type("\x03"));
        QVERIFY2(ZarTest::WaitFor([&] {
                     terminal.Read();
                     return job.state() == QProcess::NotRunning;
                 },
                                  30000),
                 qPrintable(terminal.text));
        QCOMPARE(job.exitStatus(), QProcess::NormalExit);
        QCOMPARE(job.exitCode(), 130);
        QVERIFY2(ZarTest::WaitFor([&] { return ProcessesInGroup(group).isEmpty(); }, 30000),
                 qPrintable(QStringLiteral("left running: %1").arg(ProcessesInGroup(group).size())));
        const termios modesAfter = terminal.Modes();
        QCOMPARE(modesAfter.c_lflag, modesBefore.c_lflag);
        QCOMPARE(modesAfter.c_iflag, modesBefore.c_iflag);
        QCOMPARE(modesAfter.c_oflag, modesBefore.c_oflag);
    }

    // Kernwell's job starts its stand-in unit on the unit's usual ports and
    // Kernwell only once the unit listens: with the management port taken,
    // the job stops at once with the unit's own error, and nothing it
    // started stays.
    void kernwellStopsWhenItsUnitCannotListen()
    {
        // Held here; a port another program holds stops the unit alike.
        QTcpServer holder;
        holder.listen(QHostAddress::LocalHost, 5000);
        QTemporaryDir scratch(ZarTest::ScratchDir() + QStringLiteral("/kernwell-job-XXXXXX"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ZAR_BUILD_DIR"), ZarTest::BinaryDir());
        environment.insert(QStringLiteral("ZAR_DEMO_DIR"), scratch.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
        QProcess job;
        StartInOwnGroup(job, QStringLiteral("bash"),
                        {ZarTest::SourceDir() + QStringLiteral("/scripts/main-job.sh"), QStringLiteral("--kernwell")},
                        environment);
        QVERIFY2(job.waitForStarted(10000), qPrintable(job.errorString()));
        const qint64 group = job.processId();
        auto cleanUp = qScopeGuard([&] { KillGroup(job); });
        QVERIFY(ZarTest::WaitFor([&] { return job.state() == QProcess::NotRunning; }, 60000));
        const QString output = QString::fromLocal8Bit(job.readAll());
        QCOMPARE(job.exitCode(), 1);
        QVERIFY2(output.contains(QStringLiteral("The stand-in unit did not start:")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("DruneStandin: cannot listen on 127.0.0.1 port 5000")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("Stand-in capture unit on")), qPrintable(output));
        QVERIFY2(ZarTest::WaitFor([&] { return ProcessesInGroup(group).isEmpty(); }, 30000),
                 qPrintable(QStringLiteral("left running: %1").arg(ProcessesInGroup(group).size())));
    }
};

ZAR_TEST(MainJobDemoTest)

#include "tst_demoroad.moc"
