// The project, VIO and memory steps against a scripted shell, the input
// checks and the Tcl quoting.
#include "IpGenTestSupport.h"

#include "ipgen/IPGenInputs.h"
#include "ipgen/IPGenMemories.h"
#include "ipgen/IPGenProject.h"
#include "ipgen/IPGenVio.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {
constexpr int UnexpectedReply = int(0x80010405u);
constexpr int VioFailed = int(0x80030473u);
}  // namespace

class IPGenProjectTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createProject_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("io");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("success");
        QTest::newRow("an empty part") << "" << false << "create_project -in_memory Zarnith_PRJ"
                                       << "Project Zarnith_PRJ successfully created.";
        QTest::newRow("a part, I/O project") << "xczu9eg-ffvb1156-2-e" << true
                                             << "create_project -part xczu9eg-ffvb1156-2-e -in_memory Zarnith_PRJ"
                                             << "Project Zarnith_PRJ for part xczu9eg-ffvb1156-2-e successfully created.";
    }

    void createProject()
    {
        QFETCH(QString, part);
        QFETCH(bool, io);
        QFETCH(QString, command);
        QFETCH(QString, success);
        ScriptedShell shell;
        shell.Reply(QStringLiteral("create_project"), QStringLiteral("Zarnith_PRJ"));
        shell.Reply(QStringLiteral("save_project_as"), QStringLiteral("Zarnith_PRJ"));
        IPGenProjectXil step(&shell);
        step.SetDebugSwitchesFile(QString());
        Recorder recorder;
        recorder.Attach(&step);
        step.SetPartName(part);
        step.SetIoProject(io);
        step.SetProjectFolder(QStringLiteral("/tmp/my work"));
        QCOMPARE(step.CreateProject(), 0);
        QCOMPARE(shell.commands, (QStringList{command, "set_property target_language VHDL [current_project]",
                                              "save_project_as Zarnith_PRJ {/tmp/my work/Zarnith_PRJ} -force"}));
        QVERIFY(recorder.logs.contains(success));
        const int item = io ? IpInsertItem::CreateIoProject : IpInsertItem::CreateCoreProject;
        QCOMPARE(recorder.progress.first(), InsertionProgressState(item, InsertionProgressState::Running));
        QCOMPARE(recorder.progress.last(), InsertionProgressState(item, InsertionProgressState::Done));
        QCOMPARE(recorder.FinalStatus(item).left(5), QStringLiteral("Done "));
    }

    // Whatever the work folder holds, Tcl reads it as one word: a shell
    // command that stands in for save_project_as prints what it received.
    void folderReachesTclAsOneWord_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/tmp/w";
        QTest::newRow("blanks, dollar, brackets") << "/tmp/a b/$x/[exit]";
        QTest::newRow("quote and semicolon") << "/tmp/a\"b;c";
        QTest::newRow("an unbalanced brace") << "/tmp/a}b";
        QTest::newRow("backslashes") << "C:\\w\\x";
        QTest::newRow("a line end") << "/tmp/a\nexit";
    }

    void folderReachesTclAsOneWord()
    {
        QFETCH(QString, folder);
        ScriptedShell shell;
        shell.Reply(QStringLiteral("create_project"), QStringLiteral("Zarnith_PRJ"));
        shell.Reply(QStringLiteral("save_project_as"), QStringLiteral("Zarnith_PRJ"));
        IPGenProjectXil step(&shell);
        step.SetDebugSwitchesFile(QString());
        step.SetProjectFolder(folder);
        QCOMPARE(step.CreateProject(), 0);
        const QString command = shell.commands.last();
        QVERIFY(!command.contains(QLatin1Char('\n')));
        QTemporaryDir scratch;
        QFile script(scratch.filePath(QStringLiteral("save.tcl")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("proc save_project_as {name folder args} { puts -nonewline $folder }\n");
        script.write(command.toUtf8() + '\n');
        script.close();
        QString output;
        QCOMPARE(RunTool(Tool("tclsh"), {script.fileName()}, scratch.path(), &output), 0);
        QCOMPARE(output, folder + QStringLiteral("/Zarnith_PRJ"));
    }

    void replyOtherThanTheName_data()
    {
        QTest::addColumn<QString>("createReply");
        QTest::addColumn<QString>("saveReply");
        QTest::addColumn<int>("sent");
        QTest::newRow("warnings before the name") << "WARNING: [Vivado 12-1] careful\nZarnith_PRJ" << "" << 1;
        QTest::newRow("an error from create_project") << "ERROR: [Coretcl 2-106] Specified part could not be found." << ""
                                                      << 1;
        QTest::newRow("the save answers otherwise") << "Zarnith_PRJ" << "ERROR: [Vivado 12-1530] exists" << 3;
    }

    void replyOtherThanTheName()
    {
        QFETCH(QString, createReply);
        QFETCH(QString, saveReply);
        QFETCH(int, sent);
        ScriptedShell shell;
        shell.Reply(QStringLiteral("create_project"), createReply);
        shell.Reply(QStringLiteral("save_project_as"), saveReply);
        IPGenProjectXil step(&shell);
        step.SetDebugSwitchesFile(QString());
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.CreateProject(), UnexpectedReply);
        QCOMPARE(shell.commands.size(), sent);
        const QString reply = sent == 1 ? createReply : saveReply;
        QVERIFY(recorder.logs.contains(QStringLiteral("Failed to create Vivado project.\n") + reply));
        QCOMPARE(recorder.progress.last(),
                 InsertionProgressState(IpInsertItem::CreateCoreProject, InsertionProgressState::Failed));
        QCOMPARE(recorder.FinalStatus(IpInsertItem::CreateCoreProject).left(6), QStringLiteral("Error "));
    }

    void startGuiSwitch()
    {
        QTemporaryDir folder;
        QFile switches(folder.filePath(QStringLiteral("DbgCfg.ini")));
        QVERIFY(switches.open(QIODevice::WriteOnly));
        switches.write("StartGui = true 1\n");
        switches.close();
        ScriptedShell shell;
        shell.Reply(QStringLiteral("create_project"), QStringLiteral("Zarnith_PRJ"));
        shell.Reply(QStringLiteral("save_project_as"), QStringLiteral("Zarnith_PRJ"));
        IPGenProjectXil step(&shell);
        step.SetDebugSwitchesFile(switches.fileName());
        Recorder recorder;
        recorder.Attach(&step);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(step.CreateProject(), 0);
        QVERIFY(timer.elapsed() >= 1000);
        QCOMPARE(shell.commands.first(), QStringLiteral("start_gui"));
        QVERIFY(recorder.logs.contains(QStringLiteral("Starting Vivado GUI (and waiting for 1 seconds)...")));
    }

    void closeProject()
    {
        ScriptedShell shell;
        IPGenProjectXil step(&shell);
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.CloseProject(), 0);
        QCOMPARE(shell.commands, QStringList{"close_project"});
        QVERIFY(recorder.logs.contains(QStringLiteral("Project Zarnith_PRJ successfully closed.")));
    }
};

class IPGenVioTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void run_data()
    {
        QTest::addColumn<QString>("created");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("sent");
        const QString xci = QStringLiteral("/w/Zarnith_PRJ.srcs/sources_1/ip/vio_err_gen/vio_err_gen.xci");
        QTest::newRow("six outputs") << xci << "6" << 0 << 3;
        QTest::newRow("a read-back of 5") << xci << "5" << VioFailed << 3;
        QTest::newRow("an empty read-back") << xci << "" << VioFailed << 3;
        QTest::newRow("create_ip names no .xci") << "ERROR: [Vivado 12-2187] No IP matched 'vio'." << "6" << VioFailed
                                                 << 1;
    }

    void run()
    {
        QFETCH(QString, created);
        QFETCH(QString, readBack);
        QFETCH(int, result);
        QFETCH(int, sent);
        ScriptedShell shell;
        shell.Reply(QStringLiteral("create_ip"), created);
        shell.Reply(QStringLiteral("set_property"), QString());
        if (!readBack.isEmpty())
            shell.Reply(QStringLiteral("get_property"), readBack);
        IPGenVioXil step(&shell);
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.Run(), result);
        QCOMPARE(shell.commands.size(), sent);
        QCOMPARE(shell.commands.first(),
                 QStringLiteral("create_ip -name vio -vendor xilinx.com -library ip -module_name vio_err_gen"));
        if (sent == 3) {
            QCOMPARE(shell.commands.at(1),
                     QStringLiteral("set_property -dict [list CONFIG.C_NUM_PROBE_IN {0} CONFIG.C_NUM_PROBE_OUT {6} "
                                    "CONFIG.C_PROBE_OUT2_WIDTH {10} CONFIG.C_PROBE_OUT3_WIDTH {2} "
                                    "CONFIG.C_PROBE_OUT4_WIDTH {16} CONFIG.C_PROBE_OUT5_WIDTH {4} "
                                    "CONFIG.C_EN_PROBE_IN_ACTIVITY {0}] [get_ips vio_err_gen]"));
            QCOMPARE(shell.commands.at(2), QStringLiteral("get_property CONFIG.C_NUM_PROBE_OUT [get_ips vio_err_gen]"));
        }
        // No progress item and no log line of its own.
        QVERIFY(recorder.progress.isEmpty());
        QVERIFY(recorder.logs.isEmpty());
    }
};

class IPGenMemoriesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void progress_data()
    {
        QTest::addColumn<int>("linkType");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("transceiver downstream") << 1 << QList<int>{25, 50, 75};
        QTest::newRow("I2C downstream") << 0 << QList<int>{33, 66};
    }

    void progress()
    {
        QFETCH(int, linkType);
        QFETCH(QList<int>, values);
        CfgDB project;
        MakeProject(project, Virtex7());
        project.CoreInsertion()->LinkSettings()->Downstream().SetLinkType(linkType);
        ScriptedShell shell;
        IPGenMemoriesXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        QTemporaryDir work(ZarTest::ScratchDir() + QStringLiteral("/mem-XXXXXX"));
        QDir().mkpath(work.filePath(QStringLiteral("src")));
        step.SetWorkFolder(work.path());
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.Run(), 0);
        QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("src/zri_ipir.mem"))));
        QList<int> seen;
        for (const InsertionProgressState& state : recorder.progress)
            if (state.status == InsertionProgressState::Value)
                seen << state.value;
        QCOMPARE(seen, values);
        QCOMPARE(recorder.progress.last(),
                 InsertionProgressState(IpInsertItem::GenerateMemories, InsertionProgressState::Done));
    }

    // A source folder that cannot be written ends the item with "Error".
    void romFileFails()
    {
        CfgDB project;
        MakeProject(project, Virtex7());
        ScriptedShell shell;
        IPGenMemoriesXil step(&shell);
        step.SetConfiguration(&project, nullptr);
        QTemporaryDir work(ZarTest::ScratchDir() + QStringLiteral("/mem-XXXXXX"));
        step.SetWorkFolder(work.filePath(QStringLiteral("missing")));
        Recorder recorder;
        recorder.Attach(&step);
        QCOMPARE(step.Run(), int(0x80030410u));
        QCOMPARE(recorder.FinalStatus(IpInsertItem::GenerateMemories).left(6), QStringLiteral("Error "));
    }
};

class IPGenInputsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }

    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("mgtType");
        QTest::addColumn<int>("code");
        const QString part = QStringLiteral("xc7vx690tffg1761-2");
        QTest::newRow("usable") << "u0_dbg" << part << "GTH" << 0;
        QTest::newRow("part in other letter case") << "zri_top" << "XC7VX690TFFG1761-2" << "GTH" << 0;
        QTest::newRow("no instance name") << "" << part << "GTH" << int(0x8003041cu);
        QTest::newRow("name begins with a digit") << "0dbg" << part << "GTH" << int(0x80030504u);
        QTest::newRow("name with a blank") << "my dbg" << part << "GTH" << int(0x80030504u);
        QTest::newRow("name with Tcl in it") << "x[exit]" << part << "GTH" << int(0x80030504u);
        QTest::newRow("name with a path") << "../x" << part << "GTH" << int(0x80030504u);
        QTest::newRow("part not in the database") << "zri_top" << "xc7vx999" << "GTH" << int(0x80010005u);
        QTest::newRow("part of another family") << "zri_top" << "xczu9eg-ffvb1156-2-e" << "GTH" << int(0x80010005u);
        QTest::newRow("empty part") << "zri_top" << "" << "GTH" << int(0x80010005u);
        QTest::newRow("unknown transceiver type") << "zri_top" << part << "GTZ" << int(0x80010601u);
        QTest::newRow("transceiver type in lower case") << "zri_top" << part << "gth" << int(0x80010601u);
    }

    void check()
    {
        QFETCH(QString, name);
        QFETCH(QString, part);
        QFETCH(QString, mgtType);
        QFETCH(int, code);
        CfgDB project;
        MakeProject(project, Virtex7());
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(name);
        project.CoreInsertion()->LinkSettings()->Fpga().SetPartText(part);
        project.CoreInsertion()->LinkSettings()->Upstream().SetMGTType(mgtType);
        QString message;
        QCOMPARE(CheckGenerationInputs(*project.CoreInsertion(), *FpgaDb::Instance(), &message), code);
        QCOMPARE(message.isEmpty(), code == 0 || code == int(0x8003041cu));
    }
};

ZAR_TEST(IPGenProjectTest)
ZAR_TEST(IPGenVioTest)
ZAR_TEST(IPGenMemoriesTest)
ZAR_TEST(IPGenInputsTest)
#include "tst_ipgensteps.moc"
