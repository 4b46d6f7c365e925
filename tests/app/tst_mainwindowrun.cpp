// The main window while an insertion run exists: the run is started from
// its page's button against the stand-in Vivado of the generation, which
// stops answering at the core project (held until the test kills it), so
// the run reads and writes the project's records from its thread for as
// long as the test needs. An archive restore then is refused, from the
// Archive Manager and for the IP the unit reports alike, and the project
// stays as it was; once the run has ended, the same restore goes through.
// Closing the window during that run asks the save question as always; once
// it is answered the run is cancelled, the hanging Vivado (the program's
// own) is ended, the window closes, and the project file holds what the
// answer said: the project without the run's changes, or nothing new.
// Nothing else replaces or closes the project under the run (File > New,
// Open, Open Recent, Close Project, the script context's new, open and
// close, a probe remapping): each is refused, saying why, and goes through
// once the run has ended; the same holds while the ECO flow runs. A close
// that a script sends while the Vivado link's time-out question is open for
// the run waits for that question's answer instead of for the run.
#include "ZarTest.h"
#include "ModalWatcher.h"
#include "ZarTestFileDialog.h"

#include "tests/insertion/Kintex7Project.h"
#include "tests/scripting/ScriptRun.h"

#include "app/MainWindow.h"
#include "app/MainWindowForm.h"
#include "app/RecentProjects.h"
#include "coreinsertion/CiLinkCfg.h"
#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/GenerateWrapper.h"
#include "eco/Eco.h"
#include "eco/EcoUi.h"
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
#include "config/CfgDBEcoFlow.h"
#include "config/CfgDBProbesDictionary.h"
#include "config/CfgDBRunInsertion.h"
#include "insertion/InitClt.h"
#include "insertion/VivadoIntf.h"
#include "scripting/chMain.h"
#include "unitclient/DcIpInfo.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QScopeGuard>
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

const QString Execute = QStringLiteral("execute");

// The end of every refusal of a change while a work uses the project.
QString WhileWorking(const QString& refused, const QString& work)
{
    return QStringLiteral("%1 while the %2 is running: it works on the current project. Try again once it has ended.")
        .arg(refused, work);
}

bool WriteProjectFile(const QString& path, bool netlist)
{
    QFile file(path);
    const QByteArray text = QByteArray("<?xml version=\"1.0\"?>\n<Cfg VendorName=\"AMD\" TargetPlatform=\"Drune\" Flow=\"") +
                            (netlist ? "0" : "1") + "\"/>\n";
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Whether the process runs (a zombie that nobody reaped yet does not).
bool Running(qint64 pid)
{
    const QByteArray stat = ReadAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

// The demonstration design of the stand-in Vivado with the settings of a
// case (see its lib/design.tcl and lib/faults.tcl).
QString DemoDesign(const QString& settings)
{
    return QString::fromUtf8(ReadAll(VivadoStandinFolder::SourceFolder() + QStringLiteral("/demo-design.tcl"))) +
           QLatin1Char('\n') + settings;
}

// A window whose project, an RTL-flow Kintex-7 core with one capture unit,
// has one archive made for an IP of its own (with a capture unit named
// "archived"), and whose insertion run goes to a stand-in Vivado that
// hangs at the core project. In the netlist flow (UserVivadoHangs) the
// window is linked to the user's Vivado (the stand-in with its Vivado-side
// application, found through the window's datagram link), which hangs at
// the run's first command to it instead.
struct HeldRun
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/window-run-XXXXXX")};
    VivadoStandinFolder shellVivado{scratch.path() + QStringLiteral("/vivado")};
    VivadoStandinFolder userFolder{scratch.path() + QStringLiteral("/user-vivado")};
    VivadoStandinApp userVivado;
    bool netlist = false;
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
    QString ProjectFile() const { return scratch.path() + QStringLiteral("/core.dpf"); }
    qint64 VivadoPid() const { return QString::fromLatin1(ReadAll(PidFile())).trimmed().toLongLong(); }
    QString Log() const { return window->Form()->zarLogWindow_Widget->toPlainText(); }

    // The netlist flow, with the user's Vivado hanging at the run's first
    // command to it (the hierarchy separator of the configuration check).
    void UserVivadoHangs() { netlist = true; }

    bool Start()
    {
        if (!scratch.isValid() || !shellVivado.IsValid() ||
            !shellVivado.WriteDesign(QStringLiteral("pid_file {%1}\nhang_at create_project\n").arg(PidFile())))
            return false;
        const QString userSettings =
            QStringLiteral("pid_file {%1}\nhang_at get_hierarchy_separator\n").arg(UserPidFile());
        if (netlist && (!userFolder.IsValid() || !userFolder.WriteDesign(DemoDesign(userSettings))))
            return false;
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::DruneConnected, false);
        window = std::make_unique<MainWindow>();
        OpenSampleDeviceDatabase();
        const QString path = ProjectFile();
        if (!WriteProjectFile(path, netlist))
            return false;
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
        unit->SetSamplingClock(netlist ? QStringLiteral("clk_IBUF_BUFG") : QStringLiteral("clk"));
        unit->DataGroupAt(0)->AddSignal(new CfgDBCaptureUnitSignal(project->ProbesDictionary()->AddProbe(
            netlist ? QStringLiteral("u_counter/cnt[3..0]") : QStringLiteral("cnt[3..0]"), 4)));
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
        if (netlist) {
            // The user's Vivado finds this window on the window's datagram
            // ports and links to it.
            InitClt* link = window->DatagramLink();
            userVivado.SetListenPort(link->TargetPort());
            if (!userVivado.Start(userFolder, link->ReceivePort(), true) ||
                !ZarTest::WaitFor([&] { return window->Vivado()->IsConnected(); }, 30000))
                return false;
        }
        return true;
    }

    QString UserPidFile() const { return scratch.path() + QStringLiteral("/user-vivado.pid"); }

    // Starts the run from its page's button and waits until the Vivado of
    // the generation hangs.
    bool Hold()
    {
        window->Form()->action_Core_Insertion->trigger();
        window->findChild<QPushButton*>(QStringLiteral("runInsertion_pushButton"))->click();
        run->InsertButton()->click();
        if (netlist)
            return run->IsRunning() &&
                   !userVivado.WaitForEvent(QStringLiteral("command get_hierarchy_separator"), 60000).isEmpty() &&
                   run->IsRunning();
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
        const qint64 pid =
            netlist ? QString::fromLatin1(ReadAll(UserPidFile())).trimmed().toLongLong() : VivadoPid();
        if (pid <= 1 || ::kill(pid_t(pid), SIGKILL) != 0)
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

    // Another project beside the run's, and the recent list naming it.
    QString OtherProject() const { return scratch.path() + QStringLiteral("/other.dpf"); }
    bool WriteOtherProject() const
    {
        AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
        RecentProjects::Write(settings, {OtherProject()});
        return WriteProjectFile(OtherProject(), false);
    }
    QString MadeProject() const { return scratch.path() + QStringLiteral("/made.dpf"); }

    // The dialogs of the project flows, answered as a user does: the other
    // project to open, the new project "made" in the scratch folder.
    void AnswerProjectDialogs(ModalWatcher& watcher)
    {
        watcher.On(QStringLiteral("QFileDialog"), [this](QDialog* d) {
            QVERIFY(ZarTest::TypeFileName(static_cast<QFileDialog*>(d), OtherProject()));
            d->accept();
        });
        watcher.On(QStringLiteral("NewProjectDialog"), [this](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("projecName_lineEdit"))->setText(QStringLiteral("made"));
            d->findChild<QLineEdit*>(QStringLiteral("createIn_lineEdit"))->setText(scratch.path());
            d->findChild<QPushButton*>(QStringLiteral("create_pushButton"))->click();
        });
        watcher.On(QStringLiteral("RecentCfgFileDialog"), [](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("select_pushButton"))->click();
        });
    }

    // A File-menu action, or a command of the project script context (the
    // row's "project.<command>"); the script's reply, or an empty one.
    ScriptCmdReply Do(const QString& how)
    {
        if (!how.startsWith(QLatin1String("project.")) && !how.startsWith(QLatin1String("design_debugging."))) {
            window->findChild<QAction*>(how)->trigger();
            return ScriptCmdReply();
        }
        QString args;
        if (how == QLatin1String("project.new"))
            args = QStringLiteral("rtl made %1 Drune").arg(scratch.path());
        else if (how == QLatin1String("project.open"))
            args = OtherProject();
        if (how.endsWith(QLatin1String(".rename"))) {
            args = QStringLiteral("0 renamed");
            const ScriptCmdReply selected = ScriptTest::Run(
                *chMain::Instance(), Execute, QStringLiteral("design_debugging.capture_unit.select"), UnitName());
            if (selected.code() != 0)
                return selected;
        }
        return ScriptTest::Run(*chMain::Instance(), Execute, how, args);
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

    void projectStaysWhileARunExists_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("refused");
        const QString create = QStringLiteral("A new project cannot be created");
        const QString open = QStringLiteral("A project cannot be opened");
        const QString close = QStringLiteral("The project cannot be closed");
        QTest::newRow("File > New Project") << QStringLiteral("action_New_Project") << create;
        QTest::newRow("File > Open Project") << QStringLiteral("action_Open_Project") << open;
        QTest::newRow("File > Open Recent Project") << QStringLiteral("action_Open_Recent_Project") << open;
        QTest::newRow("File > Close Project") << QStringLiteral("action_Close_Project") << close;
        QTest::newRow("script project.new") << QStringLiteral("project.new") << create;
        QTest::newRow("script project.open") << QStringLiteral("project.open") << open;
        QTest::newRow("script project.close") << QStringLiteral("project.close") << close;
        QTest::newRow("script probe rename")
            << QStringLiteral("design_debugging.capture_unit.data_group.edit_probes.rename")
            << QStringLiteral("The probes cannot be remapped");
    }
    void projectStaysWhileARunExists()
    {
        QFETCH(QString, how);
        QFETCH(QString, refused);
        const bool script = how.contains(QLatin1Char('.'));
        ModalWatcher watcher;
        HeldRun f;
        f.AnswerProjectDialogs(watcher);
        QVERIFY(f.Start());
        QVERIFY(f.WriteOtherProject());
        const QString path = f.window->GetProjectFile();
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        const CfgDBCaptureUnit* before = f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
        const QString probe = before->DataGroupAt(0)->SignalAt(0)->Probe()->Name();
        const QUuid runIp = f.project->CoreInsertion()->Uuid();
        const int seenBefore = watcher.seen.size();

        const ScriptCmdReply reply = f.Do(how);
        const QString refusal = WhileWorking(refused, QStringLiteral("Zarnith IP generation"));
        QVERIFY(f.run->IsRunning());
        if (script) {
            QCOMPARE(reply.code(), -1);
            QCOMPARE(reply.message(), refusal);
        } else {
            // One box says why, and no dialog of the flow was opened.
            QCOMPARE(watcher.seen.size(), seenBefore + 1);
            QCOMPARE(watcher.seen.last().className, QStringLiteral("QMessageBox"));
            QCOMPARE(watcher.seen.last().text, refusal);
            QVERIFY2(f.Log().contains(refusal), qPrintable(f.Log()));
        }
        // The project is as it was: the same records, file, IP and probes.
        QCOMPARE(f.window->GetProjectFile(), path);
        QCOMPARE(f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0), before);
        QCOMPARE(f.UnitName(), QStringLiteral("current"));
        QCOMPARE(before->DataGroupAt(0)->SignalAt(0)->Probe()->Name(), probe);
        QCOMPARE(f.project->CoreInsertion()->Uuid(), runIp);
        QCOMPARE(f.window->Form()->stackedWidget->currentIndex(), 1);
        QVERIFY(!QFileInfo::exists(f.MadeProject()));

        // Once the run has ended the same request goes through.
        QVERIFY2(f.Release(), qPrintable(f.Log()));
        const ScriptCmdReply after = f.Do(how);
        QVERIFY2(after.code() == 0, qPrintable(after.message()));
        if (refused.startsWith(QLatin1String("A new project"))) {
            QCOMPARE(f.window->GetProjectFile(), f.MadeProject());
            QVERIFY(QFileInfo::exists(f.MadeProject()));
        } else if (refused.startsWith(QLatin1String("A project cannot be opened"))) {
            QCOMPARE(f.window->GetProjectFile(), f.OtherProject());
        } else if (refused.startsWith(QLatin1String("The project cannot be closed"))) {
            QVERIFY(f.window->GetProjectFile().isEmpty());
            QCOMPARE(f.window->Form()->stackedWidget->currentIndex(), 0);
        } else {
            QCOMPARE(after.result(), QStringLiteral("Renamed offset 0 to renamed."));
            const CfgDBCaptureUnit* unit = f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
            QCOMPARE(unit->DataGroupAt(0)->SignalAt(0)->Probe()->Name(), QStringLiteral("renamed"));
        }
        f.run = nullptr;
        QMetaObject::invokeMethod(f.window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return f.window->IsShutDown(); }, 30000));
    }

    // The ECO flow reads and writes the project from the pool while the
    // user may go on working (its question here: the pending tasks): the
    // project is neither closed nor opened meanwhile, no insertion run
    // starts, and the configuration pages stay still; all of it goes once
    // the flow has returned.
    void projectStaysWhileTheEcoFlowRuns()
    {
        ModalWatcher watcher;
        HeldRun f;
        f.AnswerProjectDialogs(watcher);
        QVERIFY(f.Start());
        QVERIFY(f.WriteOtherProject());
        auto* page = f.window->findChild<CoreInsertion*>();
        Eco* eco = page->EcoPage()->Engine();
        const QString path = f.window->GetProjectFile();
        const CfgDBCaptureUnit* before = f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);

        QStringList answers;
        bool pagesStill = false;
        bool asked = false;
        eco->SetConfirmation([&](const EcoPendingTasks&, const EcoItemTree&) {
            asked = true;
            pagesStill = !page->LinkCfgPage()->isEnabled() && !page->CaptureUnitsPage()->isEnabled() &&
                         !page->GenerateWrapperPage()->isEnabled();
            const int boxes = watcher.seen.size();
            f.window->Form()->action_Close_Project->trigger();
            f.window->Form()->action_Open_Project->trigger();
            for (int i = boxes; i < watcher.seen.size(); ++i)
                answers << watcher.seen.at(i).text;
            for (const QString& how : {QStringLiteral("project.close"), QStringLiteral("project.open")})
                answers << f.Do(how).message();
            answers << ScriptTest::Run(*chMain::Instance(), Execute,
                                       QStringLiteral("core_insertion.run_insertion.start"))
                           .message();
            return false;
        });
        // No bitstream: the flow goes straight to its question.
        f.project->CoreInsertion()->EcoFlow()->SetBitstreamEnable(false);
        bool aborted = false;
        eco->Run(aborted);
        QVERIFY2(asked, qPrintable(f.Log()));
        QVERIFY(aborted);
        QVERIFY(pagesStill);
        const QString work = QStringLiteral("ECO flow");
        QCOMPARE(answers,
                 (QStringList{WhileWorking(QStringLiteral("The project cannot be closed"), work),
                              WhileWorking(QStringLiteral("A project cannot be opened"), work),
                              WhileWorking(QStringLiteral("The project cannot be closed"), work),
                              WhileWorking(QStringLiteral("A project cannot be opened"), work),
                              WhileWorking(QStringLiteral("The Zarnith IP generation cannot start"), work)}));
        QVERIFY(!f.run->IsRunning());
        QCOMPARE(f.window->GetProjectFile(), path);
        QCOMPARE(f.project->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0), before);
        QVERIFY(f.project->WorkInProgress().isEmpty());
        QVERIFY(page->LinkCfgPage()->isEnabled());
        QVERIFY(page->CaptureUnitsPage()->isEnabled());
        QVERIFY(page->GenerateWrapperPage()->isEnabled());

        f.window->Form()->action_Open_Project->trigger();
        QCOMPARE(f.window->GetProjectFile(), f.OtherProject());
        f.run = nullptr;
        QMetaObject::invokeMethod(f.window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return f.window->IsShutDown(); }, 30000));
    }

    // A script closes the program while the run waits at the time-out
    // question of the user's Vivado: the close runs inside that question,
    // below which the run waits for its answer. It waits for the answer
    // too, then ends the run and the program, leaving the user's Vivado
    // running; nothing waits for a run that cannot go on.
    void closeFromAScriptDuringTheTimeoutQuestion()
    {
        ModalWatcher watcher;
        HeldRun f;
        f.UserVivadoHangs();
        QVERIFY2(f.Start(), qPrintable(f.userVivado.Events().join(QLatin1Char('\n'))));
        // The run's first command to the user's Vivado times out soon.
        f.window->Vivado()->VivadoLinkTimeoutChanged(1500);
        int questions = 0;
        bool putOff = false;
        watcher.On(QStringLiteral("VivadoTimeoutDialog"), [&](QDialog* d) {
            ++questions;
            QMetaObject::invokeMethod(f.window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
            putOff = ZarTest::WaitFor([&] { return f.window->CloseDeferred(); }, 10000) &&
                     !f.window->IsShutDown() && f.run->IsRunning() && d->isVisible();
            d->findChild<QPushButton*>(QStringLiteral("abort_pushButton"))->click();
        });
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        const qint64 user = f.userVivado.ProcessId();
        QVERIFY(ZarTest::WaitFor([&] { return f.window->IsShutDown(); }, 60000));
        QCOMPARE(questions, 1);
        QVERIFY(putOff);
        QVERIFY(!f.run->IsRunning());
        const QString log = f.Log();
        QVERIFY2(log.contains(QStringLiteral("The program closes once the open dialog has been answered.")),
                 qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("did not end within")), qPrintable(log));
        f.run = nullptr;
        f.window.reset();
        QVERIFY(Running(user));
    }

    void closeDuringARunAtAVivadoThatHangs_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("save") << QStringLiteral("save");
        QTest::newRow("do not save") << QStringLiteral("do not save");
        QTest::newRow("cancel keeps the window and the run") << QStringLiteral("cancel");
    }
    void closeDuringARunAtAVivadoThatHangs()
    {
        QFETCH(QString, answer);
        AppPersistentSettings settings(AppEdition::Organisation(), AppEdition::Title(AppEdition::Kernwell));
        settings.setValue(AppKey::OnCloseConfirm, true);
        const auto restoreSettings = qScopeGuard([&] {
            settings.setValue(AppKey::OnCloseConfirm, false);
            settings.setValue(AppKey::OnCloseSaveProject, false);
        });
        ModalWatcher watcher;
        int questions = 0;
        watcher.On(QStringLiteral("SaveChangesDialog"), [&](QDialog* d) {
            ++questions;
            d->findChild<QCheckBox*>(QStringLiteral("saveProjectFile_checkBox"))
                ->setChecked(answer == QLatin1String("save"));
            const QString button = answer == QLatin1String("cancel") ? QStringLiteral("cancel_pushButton")
                                                                     : QStringLiteral("ok_pushButton");
            d->findChild<QPushButton*>(button)->click();
        });
        HeldRun f;
        QVERIFY(f.Start());
        const QUuid before = f.project->CoreInsertion()->Uuid();
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        // The run works on a core of its own meanwhile.
        QVERIFY(f.project->CoreInsertion()->Uuid() != before);
        QVERIFY(f.project->CoreInsertion()->LinkSettings()->Downstream().SymLink());
        const qint64 vivado = f.VivadoPid();
        QVERIFY(Running(vivado));
        const QByteArray fileBefore = ReadAll(f.ProjectFile());

        f.window->Form()->action_Close->trigger();
        QCOMPARE(questions, 1);
        if (answer == QLatin1String("cancel")) {
            // The close did not happen: nothing of the run was touched.
            QVERIFY(!f.window->IsShutDown());
            QVERIFY(f.run->IsRunning());
            QVERIFY(Running(vivado));
            QCOMPARE(ReadAll(f.ProjectFile()), fileBefore);
            QVERIFY2(f.Release(), qPrintable(f.Log()));
            return;
        }

        // The close returns once the run has ended: the hanging Vivado was
        // the program's own, so it is gone, and the run says it was
        // cancelled. No bound was needed for that.
        QVERIFY(f.window->IsShutDown());
        QVERIFY(!f.run->IsRunning());
        QVERIFY(ZarTest::WaitFor([&] { return !Running(vivado); }, 10000));
        const QString log = f.Log();
        QVERIFY2(log.contains(QStringLiteral("Zarnith IP generation cancelled.")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("did not end within")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("Failed to save")), qPrintable(log));

        // And the window goes, as at the program's end.
        f.run = nullptr;
        f.window.reset();

        if (answer == QLatin1String("do not save")) {
            QCOMPARE(ReadAll(f.ProjectFile()), fileBefore);
            return;
        }
        // Saved after the run had put back what it changes for a core of its
        // own: the uuid of the project's core and the downstream link.
        QVERIFY(ReadAll(f.ProjectFile()) != fileBefore);
        CfgDB saved;
        QCOMPARE(saved.Load(f.ProjectFile(), true), quint32(0));
        QCOMPARE(saved.CoreInsertion()->Uuid(), before);
        QVERIFY(!saved.CoreInsertion()->LinkSettings()->Downstream().SymLink());
        QCOMPARE(saved.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0)->Name(), QStringLiteral("current"));
    }

    // A step that does not look at the abandon (the wait for Vivado's GUI
    // of the debug switches) outlasts the close's bound: the run is left to
    // end by itself, and the window goes. The project and the Vivado link
    // that the run still reads live until the run has ended, then go.
    void closeWhileAStepIgnoresTheAbandon()
    {
        ModalWatcher watcher;
        HeldRun f;
        QVERIFY(f.Start());
        {
            QFile switches(f.scratch.path() + QStringLiteral("/DbgCfg.ini"));
            QVERIFY(switches.open(QIODevice::WriteOnly));
            switches.write("StartGui = true 4\n");
        }
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        QVERIFY(ZarTest::WaitFor([&] { return f.Log().contains(QStringLiteral("Starting Vivado GUI")); }, 30000));
        const std::weak_ptr<CfgDB> project = f.window->ProjectRecord();
        QPointer<QThread> thread = f.run->findChild<QThread*>(QStringLiteral("RunInsertionThread"));
        QVERIFY(thread);
        f.run->SetCloseWaitMs(200);
        f.window->Form()->action_Close->trigger();
        QVERIFY(f.window->IsShutDown());
        QVERIFY2(f.Log().contains(QStringLiteral("it is left to end by itself")), qPrintable(f.Log()));
        f.run = nullptr;
        f.window.reset();
        // The run sleeps on: what it reads is still there.
        QVERIFY(thread && thread->isRunning());
        QVERIFY(!project.expired());
        // Once it has ended, its share goes, and the thread with it.
        QVERIFY(ZarTest::WaitFor([&] { return project.expired() && !thread; }, 60000));
    }

    // The user's own Vivado stops answering in the middle of a run: the
    // close no longer waits for it, and leaves it running (it is the
    // user's, with the user's work in it); only the link to it is closed.
    void closeDuringARunAtTheUsersVivadoThatHangs()
    {
        ModalWatcher watcher;
        HeldRun f;
        f.UserVivadoHangs();
        QVERIFY2(f.Start(), qPrintable(f.userVivado.Events().join(QLatin1Char('\n'))));
        QVERIFY2(f.Hold(), qPrintable(f.Log()));
        const qint64 user = f.userVivado.ProcessId();
        QVERIFY(Running(user));

        f.window->Form()->action_Close->trigger();
        QVERIFY(f.window->IsShutDown());
        QVERIFY(!f.run->IsRunning());
        const QString log = f.Log();
        QVERIFY2(log.contains(QStringLiteral("Cancelling Zarnith IP insertion...")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("did not end within")), qPrintable(log));
        // No box waited for an answer on the way out.
        for (const ModalWatcher::Seen& seen : watcher.seen)
            QVERIFY2(seen.className == QLatin1String("IpInsertionSummaryDialog"), qPrintable(seen.className));
        QVERIFY(!f.userVivado.WaitForEvent(QStringLiteral("client closed")).isEmpty());
        f.run = nullptr;
        f.window.reset();
        QVERIFY(Running(user));
        QVERIFY(f.userVivado.IsRunning());
    }
};

ZAR_TEST(MainWindowRunTest)
#include "tst_mainwindowrun.moc"
