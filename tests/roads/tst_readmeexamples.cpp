// The README's Tcl shell and Python API examples, taken from README.md as
// they stand and run the way the README starts them, against a stand-in
// unit on loopback (on ports the system chose, which the program is told):
// the README cannot drift from what the programs do. Beside them, what a
// script reads of the capture status right after such a start.
#include "ZarTest.h"

#include "ReadmeText.h"
#include "RoadProcess.h"

#include "standins/unit/DruneStandinProcess.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace RoadProcess;

namespace {

// The first fenced block of that language in the README's section, or an
// empty text.
QString ReadmeBlock(const QString& heading, const QString& language)
{
    return ReadmeText::Blocks(ReadmeText::Section(heading), language).value(0);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The demo unit of the README (standins/unit/demo-unit.json), in a fresh
// storage folder, its states a little faster.
std::unique_ptr<DruneStandinProcess> StartDemoUnit(const QString& storage)
{
    QFile file(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-unit.json"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto unit = std::make_unique<DruneStandinProcess>(storage);
    unit->config = QJsonDocument::fromJson(file.readAll()).object();
    unit->config[QStringLiteral("captureStepMs")] = 20;
    if (!unit->Start()) {
        qWarning("stand-in did not start: %s", qPrintable(unit->Output()));
        return nullptr;
    }
    return unit;
}

// The environment of a program that talks to the stand-in: its ports, and
// settings kept in the test's own folder.
QProcessEnvironment ProgramEnvironment(const DruneStandinProcess& unit, const QString& folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZAR_TEST_UNIT_PORTS"), QStringLiteral("dmt=%1 kh=%2 discovery=%3")
                                                                  .arg(unit.DmtPort())
                                                                  .arg(unit.KhPort())
                                                                  .arg(unit.DiscoveryPort()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

QString DemoProjectCopy(const QString& folder)
{
    const QString path = folder + QStringLiteral("/demo.dpf");
    QFile::remove(path);
    return QFile::copy(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-project.dpf"), path) ? path
                                                                                                      : QString();
}

QString WaitForEnd(QProcess& process, int timeoutMs)
{
    QString output;
    ZarTest::WaitFor(
        [&] {
            output += QString::fromLocal8Bit(process.readAll());
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    output += QString::fromLocal8Bit(process.readAll());
    return output;
}

QString PythonWithGrpc()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import grpc")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

}  // namespace

class ReadmeExamplesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Tcl example, sourced by Kernwell in shell mode with the demo
    // project: it captures and ends the program (exit code 0); a script
    // that stopped on an error would leave the console waiting.
    void tclExampleCaptures()
    {
        const QString script = ReadmeBlock(QStringLiteral("### A Tcl shell example"), QStringLiteral("tcl"));
        QVERIFY2(script.contains(QStringLiteral("execute connect 127.0.0.1 demo demo")), qPrintable(script));
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/readme-tcl-XXXXXX"));
        // What the script prints goes to the console page; a copy of each
        // line goes to a file here.
        const QString said = folder.filePath(QStringLiteral("said.txt"));
        const QString copy = QStringLiteral(
                                 "rename puts readme_puts\n"
                                 "proc puts {args} {\n"
                                 "    set copy [open {%1} a]\n"
                                 "    readme_puts $copy [lindex $args end]\n"
                                 "    close $copy\n"
                                 "    readme_puts {*}$args\n"
                                 "}\n")
                                 .arg(said);
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("capture.tcl")), (copy + script).toUtf8()));
        const QString project = DemoProjectCopy(folder.path());
        QVERIFY(!project.isEmpty());
        auto unit = StartDemoUnit(folder.filePath(QStringLiteral("unit")));
        QVERIFY(unit);

        QProcess program;
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                        {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"), project,
                         QStringLiteral("-source"), folder.filePath(QStringLiteral("capture.tcl"))},
                        ProgramEnvironment(*unit, folder.path()));
        auto cleanUp = qScopeGuard([&] { KillGroup(program); });
        const QString output = WaitForEnd(program, 120000);
        QVERIFY2(program.state() == QProcess::NotRunning, "the script did not reach its exit");
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(QFile::exists(unit->HomeFolder() + QStringLiteral("/sessions/session_1/demo/cu0_dg0.sdf")),
                 qPrintable(output));
        // What it says of the folder is where the capture is, below it.
        QFile printed(said);
        QVERIFY2(printed.open(QIODevice::ReadOnly), qPrintable(output));
        const QString lines = QString::fromUtf8(printed.readAll());
        QVERIFY2(lines.contains(QStringLiteral("the session's folder on the unit: HOME/sessions/session_1\n")),
                 qPrintable(lines));
        QVERIFY2(lines.contains(QStringLiteral("capture status: Done\n")), qPrintable(lines));
    }

    // The Python example against the client edition started headless with
    // the Python API: it prints the capture's end and closes the program.
    // Run as a user whose home cannot be written, the login still works
    // (the unit list is kept for the run), and the program says once why
    // nothing it learns is kept.
    void pythonExampleCaptures_data()
    {
        QTest::addColumn<bool>("writableHome");
        QTest::newRow("a home of its own") << true;
        QTest::newRow("a home that cannot be written") << false;
    }
    void pythonExampleCaptures()
    {
        QFETCH(bool, writableHome);
        const QString python = PythonWithGrpc();
        if (python.isEmpty())
            QSKIP("no python3 with the grpc module (python3-grpcio)");
        const QString script = ReadmeBlock(QStringLiteral("### A Python API example"), QStringLiteral("python"));
        QVERIFY2(script.contains(QStringLiteral("CaptureStart")), qPrintable(script));
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/readme-python-XXXXXX"));
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("capture.py")), script.toUtf8()));
        const QString project = DemoProjectCopy(folder.path());
        QVERIFY(!project.isEmpty());
        auto unit = StartDemoUnit(folder.filePath(QStringLiteral("unit")));
        QVERIFY(unit);
        const quint16 port = FreePort();
        QVERIFY(port != 0);

        QProcessEnvironment programEnvironment = ProgramEnvironment(*unit, folder.path());
        // Below a plain file nothing can be created, not even by root.
        const QString unwritable = folder.filePath(QStringLiteral("a-file/home"));
        if (!writableHome) {
            QVERIFY(WriteFile(folder.filePath(QStringLiteral("a-file")), "not a folder"));
            programEnvironment.insert(QStringLiteral("HOME"), unwritable);
            programEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), unwritable + QStringLiteral("/.config"));
            programEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), unwritable + QStringLiteral("/.local/share"));
        }
        QProcess program;
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient"),
                        {QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                         QStringLiteral("-python_api:%1").arg(port), QStringLiteral("-project"), project},
                        programEnvironment);
        auto cleanUp = qScopeGuard([&] { KillGroup(program); });

        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PYTHONPATH"),
                           ZarTest::BinaryDir() + QStringLiteral("/tests/scripting/python"));
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.setProcessEnvironment(environment);
        client.setWorkingDirectory(folder.path());
        client.start(python, {folder.filePath(QStringLiteral("capture.py")), QString::number(port)});
        const QString output = WaitForEnd(client, 120000);
        QCOMPARE(client.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("capture state: Done\n")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("stored captures: 1\n")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("downloaded: HOME/sessions/session_1/demo/cu0_dg0.sdf\n")),
                 qPrintable(output));
        // The download is the unit's database, byte for byte.
        const QString onUnit = unit->HomeFolder() + QStringLiteral("/sessions/session_1/demo/cu0_dg0.sdf");
        QFile stored(onUnit);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QFile downloaded(folder.filePath(QStringLiteral("cu0_dg0.sdf")));
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        QVERIFY(!bytes.isEmpty());
        QVERIFY(downloaded.readAll() == bytes);
        // The example's Close ends the program.
        const QString said = QString::fromLocal8Bit(program.readAll()) + WaitForEnd(program, 30000);
        QVERIFY(program.state() == QProcess::NotRunning);
        QCOMPARE(program.exitCode(), 0);
        const QString notKept = QStringLiteral("The unit list is kept for this run only.");
        if (writableHome) {
            QVERIFY2(!said.contains(notKept), qPrintable(said));
            return;
        }
        QVERIFY2(said.count(QStringLiteral("Failed to write the client configuration file %1/.local/share/")
                                .arg(unwritable)) == 1,
                 qPrintable(said));
        QVERIFY2(said.count(notKept) == 1, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Zarnith Drune Client: settings cannot be written to '%1/.config' "
                                              "(Not a directory): they are not kept after this run.")
                                   .arg(unwritable)),
                 qPrintable(said));
    }
};

// The capture status right after the README's start with the demo project
// (the Multi Capture tab current, no capture unit selected), before and
// after connecting the unit: "-", the state of no pending capture, over the
// Python API and in the Tcl shell. Once the project is closed the read
// fails, and says so as a failure, never as a state.
class DemoCaptureStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pythonReadsNoPendingCapture()
    {
        const QString python = PythonWithGrpc();
        if (python.isEmpty())
            QSKIP("no python3 with the grpc module (python3-grpcio)");
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/demo-state-python-XXXXXX"));
        const QString project = DemoProjectCopy(folder.path());
        QVERIFY(!project.isEmpty());
        auto unit = StartDemoUnit(folder.filePath(QStringLiteral("unit")));
        QVERIFY(unit);
        const quint16 port = FreePort();
        QVERIFY(port != 0);

        QProcess program;
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/DruneClient"),
                        {QStringLiteral("-ui_mode"), QStringLiteral("headless"),
                         QStringLiteral("-python_api:%1").arg(port), QStringLiteral("-project"), project},
                        ProgramEnvironment(*unit, folder.path()));
        auto cleanUp = qScopeGuard([&] { KillGroup(program); });

        const QString state = QStringLiteral("GetCaptureState");
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(python,
                     {ZarTest::SourceDir() + QStringLiteral("/tests/scripting/python/api_client.py"),
                      ZarTest::BinaryDir() + QStringLiteral("/tests/scripting/python"), QString::number(port),
                      QStringLiteral("calls"), state, QStringLiteral("{}"), QStringLiteral("DruneConnection"),
                      QStringLiteral("{\"connect\":true,\"ipAddress\":\"127.0.0.1\",\"userName\":\"demo\","
                                     "\"userPassword\":\"demo\"}"),
                      QStringLiteral("SessionConnection"), QStringLiteral("{\"connect\":true,\"uuid\":1}"),
                      QStringLiteral("IpConnection"), QStringLiteral("{\"connect\":true}"), state,
                      QStringLiteral("{}"), QStringLiteral("ProjectFile"), QStringLiteral("{\"close\":true}"), state,
                      QStringLiteral("{}"), QStringLiteral("Close"), QStringLiteral("{}")});
        const QString output = WaitForEnd(client, 120000);
        QVERIFY2(client.exitCode() == 0, qPrintable(output));
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 8, qPrintable(output));
        const QString idle = QStringLiteral("GetCaptureState {\"state\":\"-\",\"success\":{\"success\":true}}");
        QCOMPARE(lines.at(0), idle);
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(lines.at(i).endsWith(QStringLiteral(" {\"success\":true}")), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(4), idle);
        QCOMPARE(lines.at(5), QStringLiteral("ProjectFile {\"success\":true}"));
        QVERIFY2(lines.at(6).startsWith(QStringLiteral("GetCaptureState {\"success\":{\"errCode\":-1,"
                                                       "\"errMsg\":\"No project defined.")),
                 qPrintable(lines.at(6)));
        WaitForEnd(program, 30000);
        QVERIFY(program.state() == QProcess::NotRunning);
        QCOMPARE(program.exitCode(), 0);
    }

    void tclReadsNoPendingCapture()
    {
        QTemporaryDir folder(ZarTest::ScratchDir() + QStringLiteral("/demo-state-tcl-XXXXXX"));
        const QString project = DemoProjectCopy(folder.path());
        QVERIFY(!project.isEmpty());
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("state.tcl")),
                          "dialogs false\n"
                          "set out [open [file join [file dirname [info script]] state.txt] w]\n"
                          "puts $out \"loaded: [catch {get_capture_status} answer] $answer\"\n"
                          "set_property context drune\n"
                          "execute connect 127.0.0.1 demo demo\n"
                          "execute session.connect 1\n"
                          "execute session.ip.connect\n"
                          "puts $out \"connected: [catch {get_capture_status} answer] $answer\"\n"
                          "close_project\n"
                          "set failed [catch {get_capture_status} answer]\n"
                          "puts $out \"closed: $failed [lindex [split $answer \\n] 0]\"\n"
                          "close $out\n"
                          "exit\n"));
        auto unit = StartDemoUnit(folder.filePath(QStringLiteral("unit")));
        QVERIFY(unit);

        QProcess program;
        StartInOwnGroup(program, ZarTest::BinaryDir() + QStringLiteral("/bin/Kernwell"),
                        {QStringLiteral("-ui_mode"), QStringLiteral("shell"), QStringLiteral("-project"), project,
                         QStringLiteral("-source"), folder.filePath(QStringLiteral("state.tcl"))},
                        ProgramEnvironment(*unit, folder.path()));
        auto cleanUp = qScopeGuard([&] { KillGroup(program); });
        const QString output = WaitForEnd(program, 120000);
        QVERIFY2(program.state() == QProcess::NotRunning, "the script did not reach its exit");
        QCOMPARE(program.exitCode(), 0);
        QFile file(folder.filePath(QStringLiteral("state.txt")));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(output));
        QCOMPARE(QString::fromUtf8(file.readAll()),
                 QStringLiteral("loaded: 0 -\nconnected: 0 -\nclosed: 1 No project defined.\n"));
    }
};

ZAR_TEST(ReadmeExamplesTest)
ZAR_TEST(DemoCaptureStateTest)

#include "tst_readmeexamples.moc"
