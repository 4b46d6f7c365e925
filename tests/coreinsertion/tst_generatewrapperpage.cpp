// The Generate Wrapper page as a user meets it: the form, the two fields
// kept in the project, the browse button, a generation started from the
// page and from its script context with the progress rows, a second start
// while one runs, the page closed during a run, and the generation as the
// project's work that other changes wait for.
#include "tests/ipgen/IpGenTestSupport.h"
#include "SlowThreadEnd.h"

#include "coreinsertion/CaptureUnits.h"
#include "coreinsertion/CiLinkCfg.h"
#include "coreinsertion/CoreInsertion.h"
#include "coreinsertion/GenerateWrapper.h"
#include "insertion/InsertionProgress.h"
#include "insertion/RunInsertion.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "transceiver/Mgt.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

// A Versal project in the netlist flow writing into out/.
struct PageProject
{
    QTemporaryDir scratch{ZarTest::ScratchDir() + QStringLiteral("/wrapperpage-XXXXXX")};
    CfgDB project;

    PageProject()
    {
        MakeProject(project, VersalPrime());
        project.SetFlow(CfgDB::FlowNetlist);
        project.CoreInsertion()->RunInsertion()->SetIpInstanceName(QStringLiteral("dbg"));
        project.CoreInsertion()->RunInsertion()->SetOutputFolder(Out());
        AddUnit(project, 1, 4, 0);
        MgtXil::SetModelsCfg(MgtXil::Instances(), project.CoreInsertion()->LinkSettings());
    }
    ~PageProject() { MgtXil::SetModelsCfg(MgtXil::Instances(), nullptr); }
    QString Out() const { return scratch.path() + QStringLiteral("/out"); }
    CfgDBRunInsertion* Run() { return project.CoreInsertion()->RunInsertion(); }
};

QString Execute(ScriptCmdHandler* context, const QString& verb, const QString& path, const QString& args,
                int* code = nullptr)
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    context->Handle(cmd, reply);
    if (code)
        *code = reply.code();
    return reply.code() == 0 ? reply.result() : reply.message();
}

int StepCount(const QSignalSpy& logs, const QString& text)
{
    int count = 0;
    for (const QList<QVariant>& line : logs)
        if (line.at(0).toString() == text)
            ++count;
    return count;
}

}  // namespace

class GenerateWrapperPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { OpenDeviceDatabase(); }
    void init()
    {
        ZarMsgBox::setGuiEnabled(false);
        AppState::Instance()->setValue(AppKey::ProjectPath, QString());
    }

    void form()
    {
        GenerateWrapper page;
        auto* button = page.findChild<QPushButton*>(QStringLiteral("generateIpWrapper_pushButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Generate ZARNITH IP wrapper     "));
        QCOMPARE(button->iconSize(), QSize(48, 48));
        QCOMPARE(page.findChild<QGroupBox*>(QStringLiteral("output_groupBox"))->title(), QStringLiteral("Output"));
        QCOMPARE(page.findChild<QGroupBox*>(QStringLiteral("progress_groupBox"))->title(), QStringLiteral("Progress"));
        QVERIFY(page.findChild<QLineEdit*>(QStringLiteral("ipWrapperInstanceName_lineEdit")));
        QCOMPARE(page.findChild<QPushButton*>(QStringLiteral("outputFolder_pushButton"))->text(), QStringLiteral("..."));
        WrapperProgressList* rows = page.Progress();
        QCOMPARE(rows->objectName(), QStringLiteral("wrapperProgress_widget"));
        QCOMPARE(rows->count(), 6);
        QStringList titles;
        for (int i = 0; i < 6; ++i)
            titles << rows->Row(i)->Title();
        QCOMPARE(titles, (QStringList{"Checking configuration", "Configuring IP wrapper", "Generating pinout file",
                                      "Generating block design scripts", "Generating project scripts",
                                      "Generating wrapper files"}));
        QCOMPARE(rows->item(0)->flags(), Qt::NoItemFlags);
    }

    // The two fields show the project and write back to it; editing by hand
    // tells the run-insertion page, the browse button does not.
    void fieldsFollowTheProject()
    {
        PageProject p;
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        page.UpdateFromConfiguration();
        QCOMPARE(page.InstanceName(), QStringLiteral("dbg"));
        QCOMPARE(page.OutputFolder(), p.Out());
        QSignalSpy names(&page, &GenerateWrapper::InstanceNameChanged);
        QSignalSpy folders(&page, &GenerateWrapper::OutputFolderChanged);

        auto* edit = page.findChild<QLineEdit*>(QStringLiteral("ipWrapperInstanceName_lineEdit"));
        edit->setText(QStringLiteral("other"));
        Q_EMIT edit->editingFinished();
        QCOMPARE(p.Run()->IpInstanceName(), QStringLiteral("other"));
        QCOMPARE(names.count(), 1);
        QCOMPARE(names.at(0).at(0).toString(), QStringLiteral("other"));

        AppState::Instance()->setValue(AppKey::ProjectPath, p.scratch.path() + QStringLiteral("/project"));
        QString started;
        page.SetFolderChooser([&](const QString& start) {
            started = start;
            return p.scratch.path() + QStringLiteral("/elsewhere/out");
        });
        page.findChild<QPushButton*>(QStringLiteral("outputFolder_pushButton"))->click();
        QCOMPARE(started, p.Out());
        QCOMPARE(p.Run()->OutputFolder(), QStringLiteral("../elsewhere/out"));
        QCOMPARE(page.OutputFolder(), QStringLiteral("../elsewhere/out"));
        QCOMPARE(folders.count(), 0);

        page.SetFolderChooser([](const QString&) { return QString(); });
        page.findChild<QPushButton*>(QStringLiteral("outputFolder_pushButton"))->click();
        QCOMPARE(p.Run()->OutputFolder(), QStringLiteral("../elsewhere/out"));
    }

    void scriptProperties()
    {
        PageProject p;
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        page.UpdateFromConfiguration();
        ScriptCmdHandler* context = page.ScriptContext();
        QSignalSpy selects(&page, &GenerateWrapper::RequestSelect);
        QCOMPARE(Execute(context, "get_property", "generate_wrapper.instance_name", QString()), QStringLiteral("dbg"));
        QCOMPARE(Execute(context, "set_property", "generate_wrapper.instance_name", "top1"),
                 QStringLiteral("Set Zarnith IP instance name to \"top1\"."));
        QCOMPARE(p.Run()->IpInstanceName(), QStringLiteral("top1"));
        QCOMPARE(Execute(context, "set_property", "generate_wrapper.output_folder", "out2"),
                 QStringLiteral("Set output folder to \"out2\"."));
        QCOMPARE(Execute(context, "get_property", "generate_wrapper.output_folder", QString()), QStringLiteral("out2"));
        QCOMPARE(Execute(context, "execute", "generate_wrapper.select", QString()),
                 QStringLiteral("Selected generate wrapper."));
        QCOMPARE(selects.count(), 1);
    }

    // "execute start" replies once the run has ended, with its outcome:
    // the wrapper files are there, the rows show their times and full bars.
    void scriptStartRunsToTheEnd()
    {
        PageProject p;
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        QSignalSpy logs(&page, &GenerateWrapper::Log);
        int code = -1;
        QCOMPARE(Execute(page.ScriptContext(), "execute", "generate_wrapper.start", QString(), &code),
                 QStringLiteral("Successfully created the IP wrapper"));
        QCOMPARE(code, 0);
        QVERIFY(!page.Running());
        QVERIFY(QFileInfo::exists(p.Out() + QStringLiteral("/dbg_core_dummy.vhd")));
        QVERIFY(QFileInfo::exists(p.Out() + QStringLiteral("/dbg_wrapper.vo")));
        for (int i = 0; i < 6; ++i) {
            InsertionProgressItem* row = page.Progress()->Row(i);
            QVERIFY2(row->Status().startsWith(QLatin1String("Done (0:00:")), qPrintable(row->Status()));
            QCOMPARE(row->Bar()->value(), row->Bar()->maximum());
        }
        QCOMPARE(StepCount(logs, QStringLiteral("Successfully created the IP wrapper")), 1);
        QVERIFY(logs.last().at(2).toBool());
    }

    // A failing run marks its row and leaves the later ones alone; the
    // script's reply is the failed step's code with the reason.
    void failedRunMarksItsRow()
    {
        PageProject p;
        p.Run()->SetIpInstanceName(QString());
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        int code = 0;
        const QString message = Execute(page.ScriptContext(), "execute", "generate_wrapper.start", QString(), &code);
        QCOMPARE(code, int(0x8003041cu));
        QVERIFY2(message.startsWith(QLatin1String("Failed to create the IP wrapper\n")), qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("Message id : 0x8003041c")), qPrintable(message));
        QVERIFY(!page.Running());
        QCOMPARE(page.LastResult(), int(0x8003041cu));
        QProgressBar* first = page.Progress()->Row(0)->Bar();
        QCOMPARE(first->value(), first->maximum() / 2);
        QCOMPARE(page.Progress()->Row(1)->Status(), QStringLiteral("-"));
    }

    // The button starts a run; a second start while it runs is ignored.
    void secondStartIsIgnored()
    {
        PageProject p;
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        QSignalSpy logs(&page, &GenerateWrapper::Log);
        auto* button = page.findChild<QPushButton*>(QStringLiteral("generateIpWrapper_pushButton"));
        button->click();
        QVERIFY(page.Running());
        // The fields the run reads stay still meanwhile.
        QVERIFY(!button->isEnabled());
        QVERIFY(!page.findChild<QLineEdit*>(QStringLiteral("outputFolder_lineEdit"))->isEnabled());
        page.StartGeneration();
        QVERIFY(ZarTest::WaitFor([&] { return !page.Running(); }, 60000));
        QVERIFY(button->isEnabled());
        QCOMPARE(StepCount(logs, QStringLiteral("Checking configuration...")), 1);
        QCOMPARE(page.LastResult(), 0);
    }

    // The page takes the run's end also when the run's thread is slow to
    // end: the thread is left to end by itself, never ended by force, and
    // goes with its worker afterwards; a new run may start meanwhile.
    void runEndWhileItsThreadIsSlowToEnd()
    {
        PageProject p;
        GenerateWrapper page;
        page.SetConfiguration(&p.project);
        page.StartGeneration();
        QVERIFY(page.Running());
        ZarTest::SlowThreadEnd slow(page.findChild<QThread*>());
        QVERIFY(slow.Exists());
        QVERIFY(ZarTest::WaitFor([&] { return !page.Running(); }, 30000));
        QCOMPARE(page.LastResult(), 0);
        QVERIFY(ZarTest::WaitFor([&] { return slow.Held(); }));
        QVERIFY(slow.Exists());
        page.StartGeneration();
        QVERIFY(page.Running());
        slow.Release();
        QVERIFY(ZarTest::WaitFor([&] { return slow.Gone(); }));
        QVERIFY(ZarTest::WaitFor([&] { return !page.Running(); }, 30000));
        QCOMPARE(page.LastResult(), 0);
        for (const QString& text : ZarTest::SlowThreadEnd::Collected())
            QVERIFY2(!text.contains(QLatin1String("Destroyed while thread is still running")), qPrintable(text));
    }

    // Closing the page during a run lets the run finish first.
    void closingDuringARunWaits()
    {
        PageProject p;
        auto* page = new GenerateWrapper;
        page->SetConfiguration(&p.project);
        page->StartGeneration();
        QVERIFY(page->Running());
        delete page;
        QVERIFY(QFileInfo::exists(p.Out() + QStringLiteral("/dbg_wrapper.vo")));
    }

    // A generation reads the project from its thread: while it runs it is
    // the project's work, the link and capture steps are read-only, and an
    // insertion run does not start (its script says why); all of it is
    // back once the generation has ended.
    void generationIsTheProjectsWork()
    {
        PageProject p;
        // The core_insertion context answers once a project is open.
        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("wrapper"));
        const auto closed = qScopeGuard([] { AppState::Instance()->setValue(AppKey::ProjectName, QString()); });
        CoreInsertion steps;
        steps.SetCfg(&p.project, false);
        steps.RefreshCaptureUnits();
        GenerateWrapper* page = steps.GenerateWrapperPage();
        QSignalSpy logs(page, &GenerateWrapper::Log);
        page->StartGeneration();
        QVERIFY(page->Running());
        QCOMPARE(p.project.WorkInProgress(), GenerateWrapper::WorkName);
        QVERIFY(!steps.LinkCfgPage()->isEnabled());
        QVERIFY(!steps.CaptureUnitsPage()->isEnabled());
        int code = 0;
        QCOMPARE(Execute(steps.ScriptContext(), "execute", "core_insertion.run_insertion.start", QString(), &code),
                 QStringLiteral("The Zarnith IP insertion cannot start while the IP wrapper generation is running: it "
                                "works on the current project. Try again once it has ended."));
        QCOMPARE(code, -1);
        QVERIFY(!steps.RunInsertionPage()->IsRunning());
        // A script's start while the run goes on starts nothing more: it
        // waits for that run and answers its outcome.
        QCOMPARE(Execute(steps.ScriptContext(), "execute", "core_insertion.generate_wrapper.start", QString(), &code),
                 QStringLiteral("Successfully created the IP wrapper"));
        QCOMPARE(code, 0);
        QVERIFY(!page->Running());
        QCOMPARE(StepCount(logs, QStringLiteral("Checking configuration...")), 1);
        QCOMPARE(page->LastResult(), 0);
        QCOMPARE(p.project.WorkInProgress(), QString());
        QVERIFY(steps.LinkCfgPage()->isEnabled());
        QVERIFY(steps.CaptureUnitsPage()->isEnabled());
    }

    // The core-insertion page holds the wrapper page as its second step and
    // shows it when the page asks.
    void coreInsertionShowsThePage()
    {
        PageProject p;
        CoreInsertion steps;
        steps.SetCfg(&p.project, false);
        steps.RefreshCaptureUnits();
        GenerateWrapper* page = steps.GenerateWrapperPage();
        QCOMPARE(page->objectName(), QStringLiteral("generateWrapper_page"));
        QCOMPARE(page->InstanceName(), QStringLiteral("dbg"));
        QSignalSpy logs(&steps, &CoreInsertion::Log);
        page->Select();
        QCOMPARE(steps.Steps()->currentWidget(), page);
        Q_EMIT page->Log(QStringLiteral("line"), 0u, false);
        QCOMPARE(logs.count(), 1);
    }
};

ZAR_TEST(GenerateWrapperPageTest)
#include "tst_generatewrapperpage.moc"
