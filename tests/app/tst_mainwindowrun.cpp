// The main window while an insertion run exists: the run is started from
// its page's button against the stand-in Vivado of the generation, which
// stops answering at the core project (held until the test kills it), so
// the run reads and writes the project's records from its thread for as
// long as the test needs. An archive restore then is refused, from the
// Archive Manager and for the IP the unit reports alike, and the project
// stays as it was; once the run has ended, the same restore goes through.
#include "ZarTest.h"
#include "ModalWatcher.h"

#include "tests/insertion/Kintex7Project.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "coreinsertion/CoreInsertion.h"
#include "insertion/RunInsertion.h"
#include "insertion/RunInsertionThread.h"
#include "standins/vivado/VivadoStandin.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppPersistentSettings.h"
#include "common/AppState.h"
#include "common/ZarLogWidget.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"
#include "unitclient/DcIpInfo.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>
#include <memory>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window whose project, an RTL-flow Kintex-7 core with one capture unit,
// has one archive made for an IP of its own (with a capture unit named
// "archived"), and whose insertion run goes to a stand-in Vivado that
// hangs at the core project.
struct HeldRun
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/window-run-XXXXXX")};
    VivadoStandinFolder shellVivado{scratch.path() + QStringLiteral("/vivado")};
    std::unique_ptr<MainWindow> window;
    CfgDB* project = nullptr;
    RunInsertion* run = nullptr;
    QUuid archivedIp;

    // A test that failed halfway leaves no Vivado hanging under the
    // window, whose run would wait for it.
    ~HeldRun()
    {
        if (run && run->IsRunning())
            Release();
    }

    QString PidFile() const { return scratch.path() + QStringLiteral("/vivado.pid"); }
    QString Log() const { return window->Form()->zarLogWindow_Widget->toPlainText(); }

    bool Start()
    {
        if (!scratch.isValid() || !shellVivado.IsValid() ||
            !shellVivado.WriteDesign(QStringLiteral("pid_file {%1}\nhang_at create_project\n").arg(PidFile())))
            return false;
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::DruneConnected, false);
        window = std::make_unique<MainWindow>();
        OpenSampleDeviceDatabase();
        const QString path = scratch.path() + QStringLiteral("/core.dpf");
        {
            QFile file(path);
            const QByteArray rtlFlow =
                "<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"1\"/>\n";
            if (!file.open(QIODevice::WriteOnly) || file.write(rtlFlow) != rtlFlow.size())
                return false;
        }
        if (window->LoadProjectFile(path, false, true, false) != 0)
            return false;
        project = window->Project();
        CfgDBLinkSettings* link = project->CoreInsertion()->LinkSettings();
        SetKintex7Link(link);
        link->Downstream().SetMGTType(QStringLiteral("GTX"));
        link->Downstream().SetSymLink(false);
        CfgDBCaptureUnits* units = project->CoreInsertion()->CaptureUnits();
        units->RemoveAllCaptureUnits();
        CfgDBCaptureUnit* unit = units->AddCaptureUnit(true);
        unit->SetSamplingFrequency(100000000);
        unit->SetSamplingClock(QStringLiteral("clk"));
        unit->DataGroupAt(0)->AddSignal(
            new CfgDBCaptureUnitSignal(project->ProbesDictionary()->AddProbe(QStringLiteral("cnt[3..0]"), 4)));
        unit->UpdateMaxGroupWidths();
        CfgDBRunInsertion* settings = project->CoreInsertion()->RunInsertion();
        shellVivado.UseAsVivadoPath();
        settings->SetEdaToolPath(shellVivado.Folder());
        settings->SetIpInstanceName(QStringLiteral("dbg"));
        if (!QDir().mkpath(scratch.path() + QStringLiteral("/out")))
            return false;
        settings->SetOutputFolder(scratch.path() + QStringLiteral("/out"));
        settings->SetUseCache(false);

        // The archive: another IP, whose capture unit has a name of its own.
        archivedIp = QUuid::createUuid();
        project->CoreInsertion()->SetUuid(archivedIp);
        unit->SetName(QStringLiteral("archived"));
        if (project->ArchiveCurrent(false) != 1)
            return false;
        unit->SetName(QStringLiteral("current"));
        project->CoreInsertion()->SetUuid(QUuid::createUuid());
        window->UpdateCfg(false);

        auto* page = window->findChild<CoreInsertion*>();
        if (!page)
            return false;
        run = page->RunInsertionPage();
        const QString switches = scratch.path() + QStringLiteral("/DbgCfg.ini");
        QFile(switches).open(QIODevice::WriteOnly);
        run->SetWorkerSetup([switches](RunInsertionThread* worker) {
            worker->SetDebugSwitchesFile(switches);
            worker->SetShellBackConnectTimeout(60000);
        });
        return true;
    }

    // Starts the run from its page's button and waits until the Vivado of
    // the generation hangs.
    bool Hold()
    {
        window->Form()->action_Core_Insertion->trigger();
        window->findChild<QPushButton*>(QStringLiteral("runInsertion_pushButton"))->click();
        run->InsertButton()->click();
        const auto atCoreProject = [&] {
            return Log().contains(QStringLiteral("Creating debug core project...")) || !run->IsRunning();
        };
        return run->IsRunning() && ZarTest::WaitFor(atCoreProject, 120000) &&
               ZarTest::WaitFor([&] { return !ReadAll(PidFile()).trimmed().isEmpty(); }, 60000) &&
               run->IsRunning();
    }

    // Kills the hanging Vivado: the run fails and ends.
    bool Release()
    {
        bool ok = false;
        const qint64 pid = QString::fromLatin1(ReadAll(PidFile())).trimmed().toLongLong(&ok);
        if (!ok || pid <= 1 || ::kill(pid_t(pid), SIGKILL) != 0)
            return false;
        return ZarTest::WaitFor([&] { return !run->IsRunning(); }, 120000);
    }

    // The project's capture unit, and whether the archive went in.
    QString UnitName() const
    {
        const CfgDBCaptureUnit* unit = project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        return unit ? unit->Name() : QString();
    }

    void RestoreFromTheManager(ModalWatcher& watcher)
    {
        int shown = 0;
        watcher.On(QStringLiteral("ArchiveManagerDialog"), [&shown](QDialog* d) {
            // Back on top after the refusal's box: the user closes it.
            if (shown++ > 0) {
                d->reject();
                return;
            }
            auto* tree = d->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
            tree->clearSelection();
            tree->topLevelItem(0)->setSelected(true);
            QTimer::singleShot(0, d, [d] {
                d->findChild<QPushButton*>(QStringLiteral("restoreArchive_pushButton"))->click();
            });
        });
        window->Form()->action_Project_Archive_Manager->trigger();
    }

    void RestoreForTheIp()
    {
        DcIpInfo info;
        info.logicalUnitUuid = 1;
        info.ipUuid = archivedIp.toString();
        info.ecoCompatible = true;
        info.projectIpUuid = project->CoreInsertion()->Uuid().toString();
        window->IpInfo(info);
    }
};

}  // namespace

class MainWindowRunTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // No version check reaches out of the machine.
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        // The window closes without asking or saving.
        AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
        settings.setValue(AppKey::OnCloseConfirm, false);
        settings.setValue(AppKey::OnCloseSaveProject, false);
    }

    void restoreIsRefusedWhileARunExists_data()
    {
        QTest::addColumn<bool>("fromIpInfo");
        QTest::newRow("Project > Archive Manager > restore") << false;
        QTest::newRow("the archive of the IP the unit reports") << true;
    }
    void restoreIsRefusedWhileARunExists()
    {
        QFETCH(bool, fromIpInfo);
        ModalWatcher watcher;
        HeldRun f;
        QVERIFY(f.Start());
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        // The run has given the configuration the uuid of the IP it makes.
        const CfgDBCaptureUnit* before = f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        const QUuid runIp = f.project->CoreInsertion()->Uuid();

        if (fromIpInfo)
            f.RestoreForTheIp();
        else
            f.RestoreFromTheManager(watcher);
        const QString refusal = QStringLiteral("An archive cannot be restored while the Zarnith IP generation is "
                                               "running: the run works on the current configuration. Restore the "
                                               "archive once the run has ended.");
        QVERIFY(f.run->IsRunning());
        QVERIFY2(f.Log().contains(refusal), qPrintable(f.Log()));
        QVERIFY(!f.Log().contains(QStringLiteral("Successfully restored archive")));
        if (fromIpInfo) {
            QVERIFY2(f.Log().contains(QStringLiteral("The archive of the detected IP, uuid %1, was not restored. ")
                                          .arg(f.archivedIp.toString()) +
                                      refusal),
                     qPrintable(f.Log()));
        } else {
            bool boxed = false;
            for (const ModalWatcher::Seen& seen : watcher.seen)
                boxed = boxed || seen.text.contains(refusal);
            QVERIFY2(boxed, qPrintable(watcher.Classes().join(QLatin1Char(' '))));
        }
        // The project is as it was: the same records, the same IP.
        QCOMPARE(f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0), before);
        QCOMPARE(f.UnitName(), QStringLiteral("current"));
        QCOMPARE(f.project->CoreInsertion()->Uuid(), runIp);

        // Once the run has ended the same restore goes through.
        QVERIFY2(f.Release(), qPrintable(f.Log()));
        if (fromIpInfo)
            f.RestoreForTheIp();
        else
            f.RestoreFromTheManager(watcher);
        QVERIFY2(f.Log().contains(QStringLiteral("Successfully restored archive")), qPrintable(f.Log()));
        QCOMPARE(f.UnitName(), QStringLiteral("archived"));
        QCOMPARE(f.project->CoreInsertion()->Uuid(), f.archivedIp);

        QMetaObject::invokeMethod(f.window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return f.window->IsShutDown(); }, 30000));
    }
};

ZAR_TEST(MainWindowRunTest)
#include "tst_mainwindowrun.moc"
