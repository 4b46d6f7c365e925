// The viewer of a capture unit's page in the main window, as a user meets
// it in either edition: a long list opened with the viewer's Load button,
// and the program closed while the viewer still reads the list's layout.
// The program ends, the load is cut short rather than finished or reported
// as a refused file, and the layout stays as it was. A close that was put
// off and then declined leaves the load to finish.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include "ModalWatcher.h"
#include "tests/viewer/LongLayout.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QFileDialog>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <thread>

#include "WindowSystemInput.h"

namespace {

// A project of one capture unit, its viewer's record naming database (when
// given) for the project's open to load.
bool MakeProject(const QString& project, const QString& database)
{
    MainWindow maker;
    if (!WriteFile(project, "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"0\"/>\n") ||
        maker.LoadProjectFile(project, false, true, false) != 0u)
        return false;
    CfgDB* cfg = maker.Project();
    CfgDBCaptureUnit* unit = cfg->CoreInsertion()->CaptureUnits()->AddCaptureUnit(true);
    unit->DataGroupAt(0)->AddSignal(
        new CfgDBCaptureUnitSignal(cfg->ProbesDictionary()->AddProbe(QStringLiteral("bus"), 8)));
    unit->UpdateMaxGroupWidths();
    maker.UpdateCfg(false);
    if (!database.isEmpty()) {
        CfgDBWaveViewer& record =
            cfg->DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().TriggerSettingsAt(0)->WaveViewer();
        record.SetSdfFile(database, false);
        record.SetAvailable(true);
    }
    return maker.SaveProjectFile() == 0u && maker.close();
}

// The viewer of the project's first capture unit, its page shown.
Syrinth* PageViewer(MainWindow& window)
{
    window.Form()->action_Design_Debugging->trigger();
    auto* pages = window.findChild<DesignDebugging*>();
    return pages && pages->Page(0) ? pages->Page(0)->WaveViewer()->Viewer() : nullptr;
}

}  // namespace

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

        const QString project = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(MakeProject(project, loadButton ? QString() : big.database));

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
        Syrinth* viewer = PageViewer(*window);
        QVERIFY(viewer);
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

    // A close that comes while a box is open for a worker that waits for its
    // answer is put off until the box is answered, and the user may then
    // still decline it at the question about the changed project: the
    // program stays, and the load of a long list that a viewer runs
    // meanwhile opens the list as it would have without the close.
    void aCloseThatWasPutOffAndThenDeclinedKeepsTheViewersLoad()
    {
        AppPersistentSettings settings;
        settings.setValue(AppKey::OnCloseConfirm, true);
        const auto restoreSettings = qScopeGuard([&settings] { settings.setValue(AppKey::OnCloseConfirm, false); });
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const LongLayout big(folder.filePath(QStringLiteral("big.sdf")));
        QVERIFY(big.made);
        const QString project = folder.filePath(QStringLiteral("proj.dpf"));
        QVERIFY(MakeProject(project, QString()));

        auto window = std::make_unique<MainWindow>();
        window->resize(1200, 800);
        window->show();
        QCOMPARE(window->LoadProjectFile(project, false, true, false), 0u);
        window->Project()->CoreInsertion()->SetEnable(!window->Project()->CoreInsertion()->Enable());
        QVERIFY(window->ProjectFileChanged());
        Syrinth* viewer = PageViewer(*window);
        QVERIFY(viewer);
        QSignalSpy shown(viewer, &Syrinth::DataBaseChanged);

        ModalWatcher watcher;
        // While the worker's box is open, the viewer opens the long list and
        // the program is closed during the read of its layout: the close is
        // put off.
        bool putOff = false;
        watcher.On(QStringLiteral("QMessageBox"), [&](QDialog* box) {
            viewer->QueueLoadSdfFile(big.database);
            const qint64 pid = QCoreApplication::applicationPid();
            if (ZarTest::WaitFor([&] { return ReadOffset(pid, big.cfg) > 0; }, 60000)) {
                QVERIFY(!window->close());
                putOff = window->CloseDeferred();
            }
            box->done(QMessageBox::Ok);
        });
        // The close, once the box returned, asks about the changed project:
        // the user cancels it.
        watcher.On(QStringLiteral("SaveChangesDialog"), [](QDialog* dialog) {
            dialog->findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        });
        std::thread worker(
            [] { ZarMsgBox::information(nullptr, QStringLiteral("Worker"), QStringLiteral("An answer awaited.")); });
        const auto joinWorker = qScopeGuard([&worker] { worker.join(); });

        QVERIFY2(ZarTest::WaitFor([&] { return watcher.Classes().contains(QStringLiteral("SaveChangesDialog")); },
                                  60000),
                 qPrintable(watcher.Classes().join(QStringLiteral(", "))));
        QVERIFY(putOff);
        QVERIFY(!window->IsShutDown());
        QVERIFY(!window->CloseDeferred());
        QVERIFY2(ZarTest::WaitFor([&] { return !viewer->LoadPending(); }, 60000), "the load did not end");
        QCOMPARE(viewer->DataBase(), big.database);
        // Told once the viewer's report reaches this thread.
        QVERIFY(ZarTest::WaitFor([&] { return shown.count() > 0; }));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(watcher.Classes(), (QStringList{QStringLiteral("QMessageBox"), QStringLiteral("SaveChangesDialog")}));
        settings.setValue(AppKey::OnCloseConfirm, false);
        QVERIFY(window->close());
        QVERIFY(big.Untouched());
    }
};

ZAR_TEST(MainWindowViewerTest)
#include "tst_mainwindowviewer.moc"
