// The viewer of a capture unit's page in the main window, as a user meets
// it in either edition: a long list opened with the viewer's Load button,
// and the program closed while the viewer still reads the list's layout.
// The program ends, the load is cut short rather than finished or reported
// as a refused file, and the layout stays as it was.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include "ModalWatcher.h"
#include "tests/viewer/LongLayout.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBTriggerSettings.h"
#include "config/CfgDBWaveViewer.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/WaveViewerWidget.h"
#include "viewer/widgets/Syrinth.h"

#include <QAction>
#include <QFileDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "WindowSystemInput.h"

class MainWindowViewerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin")); }

    void closingTheProgramDuringTheLayoutReadEndsIt_data()
    {
        QTest::addColumn<int>("edition");
        // The client edition opens the capture its project names; in either
        // edition the user opens a file with the viewer's Load button, whose
        // file dialog runs on the window's thread.
        QTest::addColumn<bool>("loadButton");
        QTest::newRow("client edition, the project's capture") << int(AppEdition::DruneClient) << false;
        QTest::newRow("client edition, the Load button") << int(AppEdition::DruneClient) << true;
        QTest::newRow("core-insertion edition, the Load button") << int(AppEdition::Kernwell) << true;
    }
    void closingTheProgramDuringTheLayoutReadEndsIt()
    {
        QFETCH(int, edition);
        QFETCH(bool, loadButton);
        const AppEdition::Id previous = AppEdition::Current();
        AppEdition::Set(AppEdition::Id(edition));
        const auto restoreEdition = qScopeGuard([previous] { AppEdition::Set(previous); });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const LongLayout big(folder.filePath(QStringLiteral("big.sdf")));
        QVERIFY(big.made);

        // A project of one capture unit, its viewer's record naming the long
        // list when the project opens it.
        const QString project = folder.filePath(QStringLiteral("proj.dpf"));
        {
            MainWindow maker;
            QVERIFY(WriteFile(project,
                              "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n"));
            QCOMPARE(maker.LoadProjectFile(project, false, true, false), 0u);
            CfgDB* cfg = maker.Project();
            CfgDBCaptureUnit* unit = cfg->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
            unit->DataGroupAt(0)->AddSignal(
                new CfgDBCaptureUnitSignal(cfg->ProbesDictionary()->AddProbe(QStringLiteral("bus"), 8)));
            unit->UpdateMaxGroupWidths();
            maker.UpdateCfg(false);
            if (!loadButton) {
                CfgDBWaveViewer& record =
                    cfg->DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().TriggerSettingsAt(0)->WaveViewer();
                record.SetSdfFile(big.database, false);
                record.SetAvailable(true);
            }
            QCOMPARE(maker.SaveProjectFile(), 0u);
            QVERIFY(maker.close());
        }

        auto window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        // Every dialog is taken as it comes: the file dialog of the Load
        // button gets the long list.
        ModalWatcher watcher;
        watcher.On(QStringLiteral("QFileDialog"), [&big](QDialog* dialog) {
            QVERIFY(ZarTest::TypeFileName(static_cast<QFileDialog*>(dialog), big.database));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        // The window closed with its title bar's button once the read is
        // under way, the close handed over as the window system hands it.
        WhenLayoutReadUnderWay closer(big.cfg,
                                      [&window] { ZarTest::CloseAsTheWindowSystem(window->windowHandle()); });

        QCOMPARE(window->LoadProjectFile(project, false, true, false), 0u);
        window->Form()->action_Design_Debugging->trigger();
        auto* pages = window->findChild<DesignDebugging*>();
        QVERIFY(pages && pages->Page(0));
        Syrinth* viewer = pages->Page(0)->WaveViewer()->Viewer();
        QSignalSpy loaded(viewer, &Syrinth::DataBaseLoaded);
        QSignalSpy shown(viewer, &Syrinth::DataBaseChanged);
        closer.Start();
        if (loadButton) {
            QToolButton* load = nullptr;
            for (QToolButton* button : viewer->findChildren<QToolButton*>())
                if (button->toolTip() == QLatin1String("Load signal database"))
                    load = button;
            QVERIFY(load);
            load->click();
        }
        QVERIFY2(ZarTest::WaitFor([&] { return closer.Done(); }, 60000), "the read was never seen under way");
        QVERIFY2(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 60000), "the window did not close");
        window.reset();
        // Cut short: neither shown nor told as a file the viewer refused.
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(shown.count(), 0);
        QCOMPARE(ReadOffset(QCoreApplication::applicationPid(), big.cfg), qint64(-1));
        QVERIFY(big.Untouched());
        const QStringList dialogs = loadButton ? QStringList{QStringLiteral("QFileDialog")} : QStringList();
        QCOMPARE(watcher.Classes(), dialogs);
    }
};

ZAR_TEST(MainWindowViewerTest)
#include "tst_mainwindowviewer.moc"
