// The design-debugging page as the user meets it: one tab per capture unit
// that follows the project, progress and unit settings routed to the tab of
// their capture unit, and the pointer file to a finished capture written
// into the project folder; then a capture of the stand-in unit run from a
// capture-unit page until the viewer shows it.
#include "ZarTest.h"

#include "CaptureTestProject.h"
#include "tests/app/ModalWatcher.h"
#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/unitclient/ClientFixture.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarLabels.h"
#include "debugging/CaptureControl.h"
#include "debugging/CaptureProgressTracking.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/WaveViewerWidget.h"
#include "sdf/RsdfFileInfo.h"
#include "viewer/model/CfgObject.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/widgets/WavePanel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTemporaryDir>

using namespace CaptureTestProject;

namespace {

const QString Device = QStringLiteral("DRS-0001");

QList<FixtureSignal> Probes()
{
    return {{"bus", 8, true, true}, {"counter", 16, true, true}};
}

CfgDBCaptureUnits* Units(CfgDB& project)
{
    return project.CoreInsertion()->CaptureUnits();
}

CfgDBCaptureSettings& Capture(CfgDB& project, int index)
{
    return project.DesignDebugging()->CaptureUnitSettingsAt(index)->CaptureSettings();
}

// A Done report of a capture that the unit wrote into folder.
CaptureProgress DoneIn(const QString& folder)
{
    CaptureProgress progress = Report(CaptureProgress::Done, 1, 256, 100);
    progress.outputFolder = folder;
    return progress;
}

}  // namespace

class DesignDebuggingPagesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CfgDB> project;
    std::unique_ptr<DesignDebugging> page;
    QTemporaryDir folder;

    void Open(int units)
    {
        project = std::make_unique<CfgDB>();
        AddCaptureUnits(*project, units, Probes(), Device, 0);
        page = std::make_unique<DesignDebugging>();
        page->SetProject(project.get());
        page->UpdateCaptureUnits(false);
    }
    void AddUnit()
    {
        CfgDBCaptureUnit* unit = Units(*project)->AddCaptureUnit(true);
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(project->ProbesDictionary()->FindProbe(QStringLiteral("bus"), 0), true, true));
        unit->UpdateMaxGroupWidths();
    }
    // The pointer files in the project folder.
    QStringList PointerFiles() const
    {
        return QDir(folder.path()).entryList({QStringLiteral("*.rsdf")}, QDir::Files, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(folder.isValid());
        for (const QString& name : PointerFiles())
            QFile::remove(folder.filePath(name));
        AppState::Instance()->setValue(AppKey::ProjectPath, folder.path());
        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("P"));
    }
    void cleanup()
    {
        page.reset();
        project.reset();
    }

    void tabsFollowTheCaptureUnits()
    {
        Open(2);
        QTabWidget* tabs = page->TabWidget();
        QCOMPARE(tabs->count(), 3);
        AddUnit();
        page->UpdateCaptureUnits(true);
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(page->Page(2)->CaptureUnitIndex(), 2);
        QCOMPARE(page->Page(2)->CaptureUnit(), Units(*project)->CaptureUnitAt(2));
        QCOMPARE(tabs->tabText(3), Units(*project)->CaptureUnitAt(2)->DisplayName());
        QCOMPARE(tabs->tabText(0), QStringLiteral("Multi Capture"));
    }

    // A capture unit named with "&": its tab shows the name as typed (the
    // "&" is no keyboard mnemonic), and the page selects it by that name.
    void ampersandInANameShowsAsTyped()
    {
        Open(2);
        Units(*project)->CaptureUnitAt(1)->SetName(QStringLiteral("R&D unit"));
        page->UpdateCaptureUnits(false);
        QTabWidget* tabs = page->TabWidget();
        QCOMPARE(tabs->tabText(2), QStringLiteral("R&&D unit"));
        QCOMPARE(page->SelectCaptureUnit(QStringLiteral("R&D unit")), 0);
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(page->CurrentTabText(), QStringLiteral("R&D unit"));
    }

    void removingTheFirstRebindsTheRest()
    {
        Open(3);
        DesignDebuggingSingleCaptureUnit* second = page->Page(1);
        DesignDebuggingSingleCaptureUnit* third = page->Page(2);
        const QString secondName = page->TabWidget()->tabText(2);
        Units(*project)->RemoveCaptureUnit(Units(*project)->CaptureUnitAt(0));
        project->DesignDebugging()->SyncCaptureUnits(*Units(*project));
        page->UpdateCaptureUnits(false);
        QCOMPARE(page->TabWidget()->count(), 3);
        QCOMPARE(page->Page(0), second);
        QCOMPARE(page->Page(1), third);
        QCOMPARE(second->CaptureUnitIndex(), 0);
        QCOMPARE(third->CaptureUnitIndex(), 1);
        QCOMPARE(second->CaptureUnit(), Units(*project)->CaptureUnitAt(0));
        QCOMPARE(page->TabWidget()->tabText(1), secondName);
    }

    void tabSelection()
    {
        Open(2);
        QCOMPARE(page->SelectTab(2), 2);
        QCOMPARE(page->CurrentPage(), page->Page(1));
        QCOMPARE(page->SelectTab(3), -1);
        QCOMPARE(page->TabWidget()->currentIndex(), 2);
        QCOMPARE(page->SelectCaptureUnit(QStringLiteral("Multi Capture")), 0);
        QCOMPARE(page->TabWidget()->currentIndex(), 0);
        QVERIFY(!page->CurrentPage());
        QCOMPARE(page->SelectCaptureUnit(QStringLiteral("no such unit")), -1);
        // Without a unit session no page gets ranges; the count still comes.
        QCOMPARE(page->UpdateCaptureRanges(), 3);
    }

    // The display defaults that one capture unit's viewer changes in its
    // settings dialog reach the viewers of the other capture units: their
    // rows of the old default height take the new one at once.
    void changedDefaultsReachTheOtherViewers()
    {
        Open(2);
        Syrinth* first = page->Page(0)->WaveViewer()->Viewer();
        Syrinth* second = page->Page(1)->WaveViewer()->Viewer();
        QVERIFY(first != second);
        const int heightBefore = second->Settings()->DefaultWaveHeight();
        int n = 0;
        for (Syrinth* viewer : {first, second}) {
            using namespace SdfProducerTestUtil;
            const QString database = folder.filePath(QStringLiteral("defaults%1.sdf").arg(++n));
            QVERIFY(EncodeSamples(database, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(64)) == 0);
            viewer->QueueLoadSdfFile(database);
        }
        auto panelOf = [](Syrinth* viewer) { return viewer->findChild<WavePanel*>(); };
        QVERIFY(ZarTest::WaitFor([&] {
            return !first->LoadPending() && !second->LoadPending() &&
                   panelOf(first)->DataBaseState().IsOpen() && panelOf(second)->DataBaseState().IsOpen();
        }));
        auto rowHeights = [&](Syrinth* viewer) {
            panelOf(viewer)->WaitIdle();
            QList<quint32> heights;
            for (CfgObject* row : panelOf(viewer)->DataBaseState().Cfg().DisplayList())
                heights << row->Height();
            return heights;
        };
        const QList<quint32> before = rowHeights(second);
        QCOMPARE(before.size(), 5);
        QCOMPARE(before.first(), quint32(heightBefore));

        ModalWatcher watcher;
        watcher.On("GuiSettingsDialog", [](QDialog* dialog) {
            auto* height = dialog->findChild<QLineEdit*>(QStringLiteral("defaultWaveHeight_lineEdit"));
            height->setText(QString::number(height->text().toInt() + 12));
            dialog->findChild<QPushButton*>(QStringLiteral("done_pushButton"))->click();
        });
        QToolButton* edit = nullptr;
        for (QToolButton* button : first->findChildren<QToolButton*>())
            if (button->toolTip() == QStringLiteral("Edit Settings"))
                edit = button;
        QVERIFY(edit);
        edit->click();
        QVERIFY(ZarTest::WaitFor([&] { return first->Settings()->DefaultWaveHeight() == heightBefore + 12; }));
        QVERIFY(ZarTest::WaitFor([&] { return rowHeights(second) != before; }));
        QCOMPARE(second->Settings()->DefaultWaveHeight(), heightBefore + 12);
        QCOMPARE(rowHeights(second), rowHeights(first));
        QCOMPARE(rowHeights(second).first(), quint32(heightBefore + 12));
        // The other cases of this run keep the usual height.
        first->Settings()->SetDefaultWaveHeight(heightBefore);
    }

    void progressReachesItsTab()
    {
        Open(3);
        RunningCapture running;
        running.captureUnitIndex = 2;
        page->Progress(running, Report(CaptureProgress::Capturing, 1, 10, 40));
        QCOMPARE(page->Page(2)->CaptureSettings()->LastProgress(), 40);
        QCOMPARE(page->Page(0)->CaptureSettings()->LastProgress(), 0);
        QCOMPARE(page->Page(1)->CaptureSettings()->LastProgress(), 0);
    }

    void unitSettingsReachTheFirstTargetOnly()
    {
        Open(3);
        CaptureTarget target(Device, 0, 1);
        target.AddCaptureUnitIndex(2);
        CaptureConfigDrune config;
        config.transferMode = 1;
        config.nrOfCaptures = 7;
        config.samplesPerCapture = 1024;
        config.triggerPosition = 33;
        Capture(*project, 2).SetNumberOfSegments(2);
        page->UpdateFromDruneConfig(target, config);
        QCOMPARE(Capture(*project, 1).NumberOfSegments(), quint64(7));
        QCOMPARE(Capture(*project, 1).SamplesPerSegmentBurst(), quint64(1024));
        QCOMPARE(Capture(*project, 1).TriggerPosition(), quint64(33));
        QCOMPARE(Capture(*project, 1).TransferMode(), 0u);
        QCOMPARE(Capture(*project, 2).NumberOfSegments(), quint64(2));
        QCOMPARE(Capture(*project, 0).NumberOfSegments() == 7, false);
    }

    void pointerFileOnDone_data()
    {
        QTest::addColumn<bool>("disableEncoding");
        QTest::addColumn<bool>("manualDownload");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<bool>("networkError");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<bool>("written");
        QTest::newRow("a finished capture is pointed at") << false << false << false << false << "/unit/out" << true;
        QTest::newRow("no encoding, no waves") << true << false << false << false << "/unit/out" << false;
        QTest::newRow("manual download not running") << false << true << false << false << "/unit/out" << false;
        QTest::newRow("manual download running") << false << true << true << false << "/unit/out" << true;
        QTest::newRow("tracking gave up") << false << false << false << true << "" << false;
    }
    void pointerFileOnDone()
    {
        QFETCH(bool, disableEncoding);
        QFETCH(bool, manualDownload);
        QFETCH(bool, downloading);
        QFETCH(bool, networkError);
        QFETCH(QString, outputFolder);
        QFETCH(bool, written);
        Open(2);
        Capture(*project, 1).SetDisableWaveEncoding(disableEncoding);
        Capture(*project, 1).SetManualDataDownload(manualDownload);
        DesignDebuggingSingleCaptureUnit* unitPage = page->Page(1);
        unitPage->CaptureSettings()->UpdateFromSettings();
        if (downloading)
            QVERIFY(QMetaObject::invokeMethod(unitPage->CaptureSettings(), "DownloadData_Clicked"));
        CfgDBWaveViewer& record =
            project->DesignDebugging()->CaptureUnitSettingsAt(1)->TriggerSettings().TriggerSettingsAt(0)->WaveViewer();
        record.SetSdfFile(QStringLiteral("/earlier/capture.sdf"), false);

        CaptureProgress progress = DoneIn(outputFolder);
        progress.networkError = networkError;
        RunningCapture running;
        running.captureUnitIndex = 1;
        page->Progress(running, progress);

        // Not received, never told as done.
        QCOMPARE(unitPage->CaptureSettings()->StatusText().startsWith(QStringLiteral("Done")), !networkError);
        if (!written) {
            QVERIFY(PointerFiles().isEmpty());
            QCOMPARE(record.SdfFile(), QStringLiteral("/earlier/capture.sdf"));
            QVERIFY(record.Available());
            return;
        }
        QCOMPARE(PointerFiles(), QStringList{QStringLiteral("P_cu1_dg0.rsdf")});
        const QString path = folder.filePath(QStringLiteral("P_cu1_dg0.rsdf"));
        RsdfFileInfo info;
        QCOMPARE(info.Read(path), 0);
        QCOMPARE(info.FilePath(), QStringLiteral("/unit/out/cu1_dg0.sdf"));
        QVERIFY(info.IpAddress().isNull());
        QVERIFY(info.User().isEmpty());
        QCOMPARE(record.SdfFile(), path);
        QVERIFY(record.Remote());
        QVERIFY(record.Available());
    }

    void dataGroupNamesThePointerFile()
    {
        Open(3);
        CfgDBCaptureUnit* unit = Units(*project)->CaptureUnitAt(2);
        unit->AddDataGroup();
        project->DesignDebugging()->CaptureUnitSettingsAt(2)->SyncDataGroups(*unit);
        page->UpdateCaptureUnits(false);
        DesignDebuggingSingleCaptureUnit* unitPage = page->Page(2);
        unitPage->DataGroupChanged(1);
        QCOMPARE(project->DesignDebugging()->CaptureUnitSettingsAt(2)->DataGroup(), 1);
        QCOMPARE(unitPage->WaveViewer()->DataGroupIndex(), 1);
        QVERIFY(unitPage->WriteRsdfFile(QStringLiteral("/o")).endsWith(QStringLiteral("_cu2_dg1.rsdf")));
    }

    void dataGroupOutOfRangeIsReset()
    {
        Open(1);
        project->DesignDebugging()->CaptureUnitSettingsAt(0)->SetDataGroup(3);
        page->Page(0)->SetCaptureUnit(project.get(), 0);
        QCOMPARE(project->DesignDebugging()->CaptureUnitSettingsAt(0)->DataGroup(), 0);
    }

    void defaultSdfFile()
    {
        WaveViewerWidget panel;
        QString name;
        panel.DefaultSdfFile(&name);
        QCOMPARE(name, QStringLiteral("cu-1_dg0.sdf"));
        panel.Bind(nullptr, nullptr, nullptr, 1, 2);
        panel.DefaultSdfFile(&name);
        QCOMPARE(name, QStringLiteral("cu1_dg2.sdf"));
        QString exportFolder;
        panel.DefaultExportFolder(&exportFolder);
        QCOMPARE(exportFolder, folder.path());
        QCOMPARE(panel.Title(), QStringLiteral("Wave Viewer"));
    }

    // The open of a database in the program's viewer tells how far it is in
    // the program's status bar, and gives back what the bar showed before
    // once it is over.
    void theOpenSpeaksInTheProgramsStatusBar()
    {
        const QString path = folder.filePath(QStringLiteral("status.sdf"));
        const QVector<SdfProducerTestUtil::FixtureSignal> layout = {{1, 1, "clk", 1, 0}, {2, 1, "en", 1, 1}};
        QCOMPARE(SdfProducerTestUtil::EncodeSamples(path, layout, 1, QByteArray(100, '\1')), 0);
        QMainWindow main;
        auto* panel = new WaveViewerWidget(&main);
        main.setCentralWidget(panel);
        main.statusBar()->showMessage(QStringLiteral("Connected"));
        QStringList shown;
        connect(main.statusBar(), &QStatusBar::messageChanged, this,
                [&shown](const QString& text) { shown << text; });
        bool done = false;
        bool success = false;
        panel->Viewer()->LoadSdfFile(path, &done, &success);
        QVERIFY(ZarTest::WaitFor([&] { return done; }));
        QVERIFY(success);
        QVERIFY(ZarTest::WaitFor([&] { return main.statusBar()->currentMessage() == QStringLiteral("Connected"); }));
        QVERIFY2(shown.contains(QStringLiteral("Opening status.sdf...")), qPrintable(shown.join(QLatin1Char('|'))));
    }

    void databaseChangesReachTheRecord()
    {
        WaveViewerWidget panel;
        CfgDBWaveViewer record;
        panel.Bind(nullptr, &record, nullptr, 0, 0);
        panel.DataBaseChanged(QStringLiteral("/unit/cu0_dg0.sdf"), true);
        QCOMPARE(record.SdfFile(), QStringLiteral("/unit/cu0_dg0.sdf"));
        QVERIFY(record.Remote());
        QVERIFY(!record.Available());
        panel.DataBaseChanged(QStringLiteral("/local/a.sdf"), false);
        QVERIFY(!record.Remote());
        QVERIFY(record.Available());
        // A local database is not the unit's to take away.
        panel.PreCloseConnection(false);
        QVERIFY(record.Available());
        record.SetSdfFile(QStringLiteral("/unit/b.sdf"), true);
        panel.PreCloseConnection(true);
        QVERIFY(!record.Available());
    }
};

// A capture of the stand-in unit started from a capture-unit page: the page
// follows it to Done, writes the pointer file and the client edition's
// viewer opens the capture through the unit's files.
class DesignDebuggingRoadTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DruneIntf> intf;
    CfgDB project;
    QTemporaryDir folder;

private Q_SLOTS:
    void captureToViewer()
    {
        using namespace ClientFixture;
        QVERIFY(folder.isValid());
        QJsonObject config = ClientFixture::Config();
        config[QStringLiteral("captureStepMs")] = 5;
        unit = StandinFixture::Start(QStringLiteral("ddpages"), config);
        QVERIFY(unit);
        AddCaptureUnits(project, 2, Probes(), Device, qint32(LogicalUnitUuid));
        for (int u = 0; u < 2; ++u) {
            Capture(project, u).SetNumberOfSegments(1);
            Capture(project, u).SetSamplesPerSegmentBurst(256);
            Capture(project, u).SetTriggerPosition(10);
        }
        intf = std::make_unique<DruneIntf>(false, &project);
        Isolate(intf->Client(), *unit, QStringLiteral("ddpages"));
        DcCfgLink* link = AddUnit(*intf);
        QVERIFY(link);
        VERIFY_OK(ConnectUser(*intf, link, UserName, UserPassword));
        VERIFY_OK(ConnectSession(*intf, link, SessionUuid));
        AppState* state = AppState::Instance();
        state->setValue(AppKey::IpValidId, true);
        state->setValue(AppKey::ProbeConnected, true);
        state->setValue(AppKey::ProbeUsed, true);
        state->setValue(AppKey::ProjectPath, folder.path());
        state->setValue(AppKey::ProjectName, QStringLiteral("road"));
        const AppEdition::Id edition = AppEdition::Current();
        AppEdition::Set(AppEdition::DruneClient);

        CaptureControl control(&project, intf.get());
        DesignDebugging page;
        connect(&page, &DesignDebugging::GetCaptureRanges, &control, &CaptureControl::GetCaptureRanges);
        connect(&page, &DesignDebugging::StartCapture, &control, &CaptureControl::StartCapture);
        connect(&page, &DesignDebugging::DeleteCapture, &control, &CaptureControl::DeleteCapture);
        connect(&control, &CaptureControl::Progress, &page, &DesignDebugging::Progress);
        QSignalSpy log(&control, &CaptureControl::Log);
        page.SetProject(&project);
        page.SetRemoteFileIntf(intf.get(), intf.get());
        page.SetSessionConnected(true);
        page.UpdateCaptureUnits(false);
        page.resize(1200, 900);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(page.SelectTab(2), 2);
        DesignDebuggingSingleCaptureUnit* unitPage = page.Page(1);
        QSignalSpy loaded(unitPage->WaveViewer()->Viewer(), &Syrinth::DataBaseLoaded);

        QTest::mouseClick(unitPage->CaptureSettings()->findChild<ClickableLabel*>(QStringLiteral("immediateRun_label")),
                          Qt::LeftButton);
        QVERIFY2(ZarTest::WaitFor(
                     [&] { return unitPage->CaptureSettings()->StatusText() == QStringLiteral("Done"); }, 30000),
                 qPrintable(unitPage->CaptureSettings()->StatusText() + QLatin1Char('\n') +
                            CaptureRoadLog(log)));
        const QString pointer = QDir(folder.path()).filePath(QStringLiteral("road_cu1_dg0.rsdf"));
        QVERIFY(QFile::exists(pointer));
        Syrinth* viewer = unitPage->WaveViewer()->Viewer();
        // The client edition's viewer opens the capture on the unit through
        // the pointer file.
        QVERIFY2(ZarTest::WaitFor([&] { return !loaded.isEmpty(); }, 20000), qPrintable(CaptureRoadLog(log)));
        QVERIFY2(loaded.first().at(0).toBool(), qPrintable(CaptureRoadLog(log)));
        // The unit's database of this capture unit and data group, with the
        // one capture of 256 samples that was asked for.
        QVERIFY2(viewer->DataBase().endsWith(QStringLiteral("/cu1_dg0.sdf")), qPrintable(viewer->DataBase()));
        auto* panel = viewer->findChild<WavePanel*>();
        QVERIFY(panel);
        panel->DataBaseState().Sdf().Lock(false);
        const quint64 samples = panel->DataBaseState().Sdf().NrOfSamples();
        const int signalCount = panel->DataBaseState().Sdf().Signals().size();
        panel->DataBaseState().Sdf().Unlock();
        QCOMPARE(samples, quint64(256));
        QVERIFY(signalCount >= 2);
        const CfgDBWaveViewer& record =
            project.DesignDebugging()->CaptureUnitSettingsAt(1)->TriggerSettings().TriggerSettingsAt(0)->WaveViewer();
        QCOMPARE(record.SdfFile(), pointer);
        QVERIFY(record.Remote());
        // For a look at the page: ZAR_DDPAGES_SCREENSHOT names the picture.
        const QString shot = qEnvironmentVariable("ZAR_DDPAGES_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(1000);
            page.grab().save(shot);
        }
        QTRY_COMPARE_WITH_TIMEOUT(control.Tracking()->WorkerCount(), 0, 5000);
        page.ClosePages();
        AppEdition::Set(edition);
        state->setValue(AppKey::ProbeConnected, false);
        state->setValue(AppKey::ProbeUsed, false);
    }
    void cleanupTestCase()
    {
        intf.reset();
        unit.reset();
    }

private:
    static QString CaptureRoadLog(const QSignalSpy& spy)
    {
        QStringList lines;
        for (const QList<QVariant>& args : spy)
            lines << args.at(0).toString();
        return lines.join(QLatin1Char('\n'));
    }
};

ZAR_TEST(DesignDebuggingPagesTest)
ZAR_TEST(DesignDebuggingRoadTest)
#include "tst_designdebuggingpages.moc"
