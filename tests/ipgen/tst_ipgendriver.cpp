// The generation driver against the stand-in Vivado, through the real
// Vivado shell link: the order of the stages by family and cache hit, the
// input checks, failures, the VIO switch and cancels.
#include "IpGenTestSupport.h"

#include "ipgen/IPCache.h"
#include "ipgen/IPGen.h"

#include "common/AppKeys.h"
#include "common/AppState.h"

#include "insertion/ShellIntf.h"
#include "standins/vivado/VivadoStandin.h"

#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

const QStringList Markers{
    "Starting Vivado shell...",       "Creating debug core project...", "Retrieving transceiver sites...",
    "Configuring debug core...",      "Debug core configured.",         "Generating memories...",
    "Generating transceivers...",     "Synthesizing debug core...",     "Exporting IP to cache...",
    "Project Zarnith_PRJ successfully closed.", "Closed shell."};

struct Generation
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/gen-XXXXXX")};
    VivadoStandinFolder vivado{scratch.path() + QStringLiteral("/vivado")};
    CfgDB project;
    IPGenShellOf<ShellIntf>* shell = new IPGenShellOf<ShellIntf>;
    IPGenXil driver{std::unique_ptr<IPGenShell>(shell)};
    Recorder recorder;

    explicit Generation(const Part& part, const QByteArray& switches = QByteArray(),
                        const QString& designSettings = QString())
    {
        OpenDeviceDatabase();
        vivado.UseAsVivadoPath();
        if (!designSettings.isEmpty()) {
            QFile demo(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"));
            demo.open(QIODevice::ReadOnly);
            vivado.WriteDesign(QString::fromUtf8(demo.readAll()) + QLatin1Char('\n') + designSettings + QLatin1Char('\n'));
        }
        QFile file(scratch.filePath(QStringLiteral("DbgCfg.ini")));
        file.open(QIODevice::WriteOnly);
        file.write(switches);
        file.close();
        shell->Link()->SetDebugSwitchesFile(file.fileName());
        shell->Link()->SetBackConnectTimeout(60000);
        driver.SetDebugSwitchesFile(file.fileName());
        MakeProject(project, part);
        AddUnit(project, 2, 8, 16);
        driver.SetConfiguration(&project);
        QDir().mkpath(Work());
        driver.SetWorkFolder(Work());
        recorder.Attach(&driver);
    }
    QString Work() const { return scratch.path() + QStringLiteral("/work"); }
    QStringList MarkerLogs() const
    {
        QStringList seen;
        for (const QString& line : recorder.logs)
            if (Markers.contains(line))
                seen << line;
        return seen;
    }
    QList<int> RunningItems() const
    {
        QList<int> items;
        for (const InsertionProgressState& state : recorder.progress)
            if (state.status == InsertionProgressState::Running)
                items << state.item;
        return items;
    }
};

}  // namespace

class IPGenDriverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readToolVersion()
    {
        Generation g(ZynqUltraScalePlus());
        QString vendor;
        QString version;
        QCOMPARE(g.driver.ReadToolVersion(&vendor, &version), 0);
        QCOMPARE(vendor, QStringLiteral("AMD"));
        QCOMPARE(version, QStringLiteral("2022.2"));
        QVERIFY(g.driver.Cache()->Root().endsWith(QLatin1String("/ipcache/AMD/2022.2")));
        QVERIFY(g.recorder.logs.contains(QStringLiteral("Reading EDA tool version...")));
        QCOMPARE(g.recorder.progress.last(),
                 InsertionProgressState(IpInsertItem::ReadToolVersion, InsertionProgressState::Done));
        QCOMPARE(g.recorder.FinalStatus(IpInsertItem::ReadToolVersion).left(5), QStringLiteral("Done "));
    }

    void ultraScalePlusWithoutCache()
    {
        Generation g(ZynqUltraScalePlus());
        QCOMPARE(g.driver.Generate(false), 0);
        QCOMPARE(g.driver.LastStages(),
                 (QStringList{"input check", "shell", "I/O project", "transceiver sites", "project close", "core project",
                              "HDL", "memories", "transceivers", "synthesis", "cache store", "project close",
                              "shell close"}));
        QCOMPARE(g.MarkerLogs(), (QStringList{"Starting Vivado shell...", "Creating debug core project...",
                                               "Retrieving transceiver sites...",
                                               "Project Zarnith_PRJ successfully closed.",
                                               "Creating debug core project...", "Configuring debug core...",
                                               "Debug core configured.", "Generating memories...",
                                               "Generating transceivers...", "Synthesizing debug core...",
                                               "Exporting IP to cache...", "Project Zarnith_PRJ successfully closed.",
                                               "Closed shell."}));
        QCOMPARE(g.RunningItems(), (QList<int>{12, 13, 14, 15, 16, 17, 18, 19}));
        for (int item : {12, 13, 14, 15, 16, 17, 18, 19})
            QVERIFY2(g.recorder.FinalStatus(quint32(item)).startsWith(QLatin1String("Done (")),
                     qPrintable(QString::number(item)));
        // What Vivado was asked, as it echoes the commands.
        const QString logs = g.recorder.AllLogs();
        QVERIFY(logs.contains(QLatin1String("create_project -part xczu9eg-ffvb1156-2-e -in_memory Zarnith_PRJ")));
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/Zarnith_PRJ/Zarnith_PRJ.xpr")));
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/src/ultrascale/zri_top_wrapper.vhd")));
        // Log lines name the work folder as ".".
        QVERIFY(!logs.contains(g.Work()));
        QVERIFY(!g.driver.IsStoredInCache());
        QVERIFY(!g.driver.IsRunning());
    }

    // Every family runs to its netlist and constraints.
    void generationPerFamily_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("top");
        QTest::newRow("Virtex-7") << 0 << "zri_top_wrapper";
        QTest::newRow("Kintex UltraScale") << 1 << "zri_top_wrapper";
        QTest::newRow("Versal") << 2 << "zri_top_core_wrapper";
    }

    void generationPerFamily()
    {
        QFETCH(int, family);
        QFETCH(QString, top);
        const Part parts[] = {Virtex7(), KintexUltraScale(), VersalPrime()};
        Generation g(parts[family]);
        QCOMPARE(g.driver.Generate(false), 0);
        for (const char* extension : {".edf", ".xdc"})
            QVERIFY(QFileInfo::exists(g.Work() + QLatin1Char('/') + top + QLatin1String(extension)));
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/src/zri_ipir.mem")));
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/src/generate_ip.tcl")));
        // The run log that Vivado named was checked.
        QCOMPARE(g.recorder.FinalStatus(IpInsertItem::Synthesize).left(5), QStringLiteral("Done "));
    }

    void sevenSeriesWithCache()
    {
        Generation g(Virtex7());
        QCOMPARE(g.driver.Generate(true), 0);
        for (int item : {12, 15, 16, 17, 18, 19})
            QCOMPARE(g.recorder.FinalStatus(quint32(item)), QStringLiteral("Skipped : used cache"));
        QCOMPARE(g.MarkerLogs(), QStringList());
        QCOMPARE(g.driver.LastStages(), (QStringList{"input check", "shell", "core project", "HDL", "memories",
                                                     "transceivers", "synthesis", "project close", "shell close"}));
        QVERIFY(g.RunningItems().isEmpty());
        // The HDL is configured all the same, for the export.
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/src/7serie/zri_top_wrapper.vhd")));
    }

    void versalWithCacheStartsTheShell()
    {
        Generation g(VersalPrime());
        QCOMPARE(g.driver.Generate(true), 0);
        QCOMPARE(g.MarkerLogs(), (QStringList{"Starting Vivado shell...", "Creating debug core project...",
                                               "Retrieving transceiver sites...",
                                               "Project Zarnith_PRJ successfully closed.",
                                               "Generating transceivers...", "Closed shell."}));
        for (int item : {15, 16, 17, 19})
            QCOMPARE(g.recorder.FinalStatus(quint32(item)), QStringLiteral("Skipped : used cache"));
    }

    void inputsAreCheckedFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("instance name with Tcl") << "u0;exit" << "xczu9eg-ffvb1156-2-e" << int(0x80030504u)
                                                << "The IP instance name \"u0;exit\" is not valid";
        QTest::newRow("part not in the database") << "zri_top" << "xczu9eg-bogus" << int(0x80010005u)
                                                  << "The part \"xczu9eg-bogus\" of the family \"Zynq UltraScale+\"";
        QTest::newRow("no instance name") << "" << "xczu9eg-ffvb1156-2-e" << int(0x8003041cu)
                                          << "No instance name defined.";
    }

    void inputsAreCheckedFirst()
    {
        QFETCH(QString, name);
        QFETCH(QString, part);
        QFETCH(int, code);
        QFETCH(QString, message);
        Generation g(ZynqUltraScalePlus());
        g.project.CoreInsertion()->RunInsertion()->SetIpInstanceName(name);
        g.project.CoreInsertion()->LinkSettings()->Fpga().SetPartText(part);
        QCOMPARE(g.driver.Generate(false), code);
        // The closes of the I/O phase and of the end run whatever happened.
        QCOMPARE(g.driver.LastStages(), (QStringList{"input check", "project close", "project close", "shell close"}));
        QVERIFY2(g.recorder.AllLogs().contains(message), qPrintable(g.recorder.AllLogs()));
        QVERIFY(!QFileInfo::exists(g.Work() + QStringLiteral("/src")));
    }

    void coreProjectFailureStillClosesTheShell()
    {
        Generation g(Virtex7(), QByteArray(), QStringLiteral("parts {xc7a35tcpg236-1}"));
        QCOMPARE(g.driver.Generate(false), int(0x80010405u));
        QCOMPARE(g.MarkerLogs(), (QStringList{"Starting Vivado shell...", "Creating debug core project...",
                                               "Closed shell."}));
        QVERIFY(g.recorder.AllLogs().contains(
            QLatin1String("Failed to create Vivado project.\nERROR: [Coretcl 2-106] Specified part could not be found.")));
        QCOMPARE(g.recorder.FinalStatus(IpInsertItem::CreateCoreProject).left(6), QStringLiteral("Error "));
    }

    void vioErrorGenerator_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("result");
        QTest::newRow("six outputs") << "" << 0;
        QTest::newRow("a VIO of at most five outputs") << "ip_limits {vio {CONFIG.C_NUM_PROBE_OUT 5}}"
                                                       << int(0x80030473u);
    }

    void vioErrorGenerator()
    {
        QFETCH(QString, settings);
        QFETCH(int, result);
        Generation g(Virtex7(), "InsertVioErrGen = true\n", settings);
        QVERIFY(g.driver.VioErrorGenerator());
        QCOMPARE(g.driver.Generate(false), result);
        QVERIFY(g.driver.LastStages().contains(QStringLiteral("VIO")));
        QCOMPARE(g.driver.LastStages().contains(QStringLiteral("synthesis")), result == 0);
        QVERIFY(g.recorder.AllLogs().contains(QLatin1String("create_ip -name vio")));
        QCOMPARE(g.MarkerLogs().mid(g.MarkerLogs().size() - 2),
                 (QStringList{"Project Zarnith_PRJ successfully closed.", "Closed shell."}));
        // The core instantiates the error generator with its VIO.
        QFile top(g.Work() + QStringLiteral("/src/zri_top.vhd"));
        QVERIFY(top.open(QIODevice::ReadOnly));
        QVERIFY(top.readAll().contains("g_WITH_ERROR_GENERATOR : natural := 1"));
    }

    // A generation stores its core; a second run with an equal
    // configuration finds it, records the reuse and gets the constraints.
    void cacheStoreAndHit()
    {
        AppState::Instance()->setValue(AppKey::ProjectFilePath, QStringLiteral("/projects/first.zpr"));
        QString entry;
        {
            Generation g(ZynqUltraScalePlus());
            QString vendor;
            QString version;
            QCOMPARE(g.driver.ReadToolVersion(&vendor, &version), 0);
            QCOMPARE(g.driver.Cache()->LookupNetlist(), QString());
            QCOMPARE(g.driver.Generate(false), 0);
            QVERIFY2(g.driver.IsStoredInCache(), qPrintable(g.recorder.AllLogs().right(800)));
            entry = g.driver.Cache()->EntryFolder();
            for (const char* file : {"zri_top.edf", "zri_top.xdc", "zri_top.xml", ".zri_top.info"})
                QVERIFY2(QFileInfo::exists(entry + QLatin1Char('/') + QLatin1String(file)), file);
            const IpCacheFileInfo info = IpCacheFileInfo::ReadFor(entry + QStringLiteral("/zri_top.edf"));
            QVERIFY(info.creationValid);
            QVERIFY(!info.accessValid);
            QCOMPARE(info.creationProject, QStringLiteral("/projects/first.zpr"));
            QCOMPARE(info.creationDate, QDate::currentDate());
        }
        AppState::Instance()->setValue(AppKey::ProjectFilePath, QStringLiteral("/projects/second.zpr"));
        Generation g(ZynqUltraScalePlus());
        QString vendor;
        QString version;
        QCOMPARE(g.driver.ReadToolVersion(&vendor, &version), 0);
        const QString hit = g.driver.Cache()->LookupNetlist();
        QCOMPARE(hit, entry + QStringLiteral("/zri_top.edf"));
        IpCacheFileInfo().RecordAccess(hit);
        QCOMPARE(g.driver.Generate(true), 0);
        QVERIFY(g.driver.LastStages().contains(QStringLiteral("cache constraints")));
        QVERIFY(QFileInfo::exists(g.Work() + QStringLiteral("/zri_top_wrapper.xdc")));
        QVERIFY(!g.driver.IsStoredInCache());
        const IpCacheFileInfo info = IpCacheFileInfo::ReadFor(hit);
        QVERIFY(info.creationValid);
        QCOMPARE(info.creationProject, QStringLiteral("/projects/first.zpr"));
        QVERIFY(info.accessValid);
        QCOMPARE(info.accessProject, QStringLiteral("/projects/second.zpr"));

        // What the core depends on beyond the capture units' comparison.
        CrossTriggerClockSetting clock;
        clock.CrossTrigTimeRefPllBypass = false;
        g.project.CoreInsertion()->CaptureUnits()->SetCrossTriggerClock(clock);
        QCOMPARE(g.driver.Cache()->LookupNetlist(), QString());
        g.project.CoreInsertion()->CaptureUnits()->SetCrossTriggerClock(CrossTriggerClockSetting());
        g.project.CoreInsertion()->CaptureUnits()->SetClockGating(true);
        QCOMPARE(g.driver.Cache()->LookupNetlist(), QString());
        g.project.CoreInsertion()->CaptureUnits()->SetClockGating(false);
        g.project.SetFlow(CfgDB::FlowRtl);
        g.driver.SetConfiguration(&g.project);
        QCOMPARE(g.driver.Cache()->LookupNetlist(), QString());
        g.project.SetFlow(CfgDB::FlowNetlist);
        g.driver.SetConfiguration(&g.project);
        QCOMPARE(g.driver.Cache()->LookupNetlist(), hit);
        // The key does not record the IP type: an extended-width IP never hits.
        g.project.CoreInsertion()->SetIpType(1);
        QCOMPARE(g.driver.Cache()->LookupNetlist(), QString());
    }

    void cancelBeforeTheStart()
    {
        Generation g(ZynqUltraScalePlus());
        g.driver.Cancel(true);
        QCOMPARE(g.driver.Generate(false), 0);
        QCOMPARE(g.driver.LastStages(), (QStringList{"project close", "project close", "shell close"}));
        QVERIFY(g.recorder.logs.isEmpty());
    }

    // A cancel while a stage runs lets it finish; nothing after it starts,
    // and what was opened is closed.
    void cancelDuringAStage()
    {
        Generation g(Virtex7());
        QObject::connect(&g.driver, &IpInsertBase::ProgressUpdate, &g.driver,
                         [&](const InsertionProgressState& state) {
                             if (state.item == IpInsertItem::ConfigureCore && state.status == InsertionProgressState::Running)
                                 g.driver.Cancel(true);
                         });
        QCOMPARE(g.driver.Generate(false), 0);
        QCOMPARE(g.driver.LastStages(),
                 (QStringList{"input check", "shell", "core project", "HDL", "project close", "shell close"}));
        QVERIFY(g.recorder.logs.contains(QStringLiteral("Debug core configured.")));
        QCOMPARE(g.MarkerLogs().mid(g.MarkerLogs().size() - 2),
                 (QStringList{"Project Zarnith_PRJ successfully closed.", "Closed shell."}));
    }
};

ZAR_TEST(IPGenDriverTest)
#include "tst_ipgendriver.moc"
