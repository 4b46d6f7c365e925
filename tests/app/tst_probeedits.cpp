// Probe edits as the Tcl shell and the Python API make them (split, rename,
// restore through the command tree) replace the project's capture unit
// records. Every page that holds one (the trigger and qualification
// editors, their logic diagrams, the capture settings, the wave viewer)
// binds the new records before the next command, so trigger commands after
// an edit answer from the edited project instead of reading freed records.
#include "ZarTest.h"

#include "tests/scripting/ScriptRun.h"

#include "app/MainWindow.h"
#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDesignDebugging.h"
#include "config/CfgDBTriggerSettings.h"
#include "debugging/CaptureSettingsWidget.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/DualEquationWidget.h"
#include "debugging/EquationWidget.h"
#include "debugging/TULogic.h"
#include "debugging/WaveViewerWidget.h"
#include "scripting/chMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString Execute = QStringLiteral("execute");
const QString Set = QStringLiteral("set_property");
const QString Get = QStringLiteral("get_property");
const QString Probes = QStringLiteral("design_debugging.capture_unit.data_group.edit_probes.");
const QString Trigger = QStringLiteral("design_debugging.capture_unit.trigger.");

// One command of a sequence and what it must answer: the code's sign
// (0 success, 1 failure) and the text of the result or the message.
struct Step
{
    QString verb;
    QString path;
    QString args;
    int failed;
    QString answer;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)

class ProbeEditsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<MainWindow> window;
    QTemporaryDir folder;

    QString FreshProject(int round) const
    {
        const QString path = folder.filePath(QStringLiteral("demo-%1.dpf").arg(round));
        QFile::remove(path);
        if (!QFile::copy(ZarTest::SourceDir() + QStringLiteral("/standins/unit/demo-project.dpf"), path))
            return QString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    ScriptCmdReply Cmd(const QString& verb, const QString& path, const QString& args = QString())
    {
        return ScriptTest::Run(*chMain::Instance(), verb, path, args);
    }

    DesignDebuggingSingleCaptureUnit* FirstPage() const
    {
        auto* page = window->findChild<DesignDebugging*>();
        return page ? page->Page(0) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ZAR_TEST_VERSION_URL", "https://127.0.0.1:1/ZdVersion.xml");
        qputenv("ZAR_TEST_VERSION_TIMEOUT_MS", "2000");
        MainWindow::SetApplicationFolder(ZarTest::BinaryDir() + QStringLiteral("/bin"));
        AppEdition::Set(AppEdition::Kernwell);
        AppState::Instance()->setValue(AppKey::DruneConnected, false);
        window = std::make_unique<MainWindow>();
        ZarMsgBox::setGuiEnabled(false);
        QVERIFY(folder.isValid());
    }

    void cleanupTestCase()
    {
        QMetaObject::invokeMethod(window.get(), "on_action_Close_triggered", Qt::QueuedConnection);
        QVERIFY(ZarTest::WaitFor([&] { return window->IsShutDown(); }, 30000));
        window.reset();
        ZarMsgBox::setGuiEnabled(true);
    }

    void commandsAfterProbeEdits_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        const QList<Step> edits = {
            // A word with blanks comes in double quotes, as the Tcl shell
            // passes it.
            {Execute, QStringLiteral("design_debugging.capture_unit.select"), QStringLiteral("\"Capture Unit 1\""), 0,
             QStringLiteral("Selected capture unit \"Capture Unit 1\"")},
            {Execute, Probes + QStringLiteral("split_bus"), QStringLiteral("0"), 0,
             QStringLiteral("Split bus bus at offset 0.")},
            {Execute, Probes + QStringLiteral("rename"), QStringLiteral("0 mybus"), 0,
             QStringLiteral("Renamed offset 0 to mybus.")},
            {Execute, Trigger + QStringLiteral("select"), QString(), 0, QStringLiteral("Selected trigger tab.")},
        };
        QTest::newRow("a signal added after a split and a rename")
            << edits + QList<Step>{
                   {Execute, Trigger + QStringLiteral("and.signal.add"), QStringLiteral("counter"), 1,
                    QStringLiteral("Following signals are not valid trigger signals : counter")},
                   {Execute, Trigger + QStringLiteral("and.signal.add"), QStringLiteral("mybus"), 0,
                    QStringLiteral("Added signals mybus")}};
        // A condition "== 1" on the renamed probe in the AND term.
        const QList<Step> condition = {
            {Execute, Trigger + QStringLiteral("and.signal.add"), QStringLiteral("mybus"), 0,
             QStringLiteral("Added signals mybus")},
            {Execute, Trigger + QStringLiteral("and.signal.select"), QStringLiteral("mybus"), 0,
             QStringLiteral("Selected signals mybus")},
            {Set, Trigger + QStringLiteral("and.signal.operation"), QStringLiteral("== 1"), 0,
             QStringLiteral("Set operation to ==, 1.")},
        };
        QTest::newRow("an operation, then a signal of the other term")
            << edits + condition + QList<Step>{
                   {Execute, Trigger + QStringLiteral("or.signal.add"), QStringLiteral("counter"), 1,
                    QStringLiteral("Following signals are not valid trigger signals : counter")},
                   {Execute, Trigger + QStringLiteral("or.signal.add"), QStringLiteral("mybus"), 0,
                    QStringLiteral("Added signals mybus")}};
        // A renamed probe keeps its condition; a restored one loses it.
        QTest::newRow("conditions across a second rename and a restore")
            << edits + condition + QList<Step>{
                   {Execute, Probes + QStringLiteral("rename"), QStringLiteral("0 other"), 0,
                    QStringLiteral("Renamed offset 0 to other.")},
                   {Execute, Trigger + QStringLiteral("and.signal.select"), QStringLiteral("other"), 0,
                    QStringLiteral("Selected signals other")},
                   {Get, Trigger + QStringLiteral("and.signal.operation"), QString(), 0,
                    QStringLiteral("\"==, 1\"")},
                   {Execute, Probes + QStringLiteral("restore"), QStringLiteral("0"), 0,
                    QStringLiteral("Restored offset 0 to cu0_dg0_Trig[0].")},
                   {Get, Trigger + QStringLiteral("and.signal.operation"), QString(), 0,
                    QStringLiteral("No signals selected.")},
                   {Execute, Trigger + QStringLiteral("and.signal.add"), QStringLiteral("bus"), 1,
                    QStringLiteral("Following signals are not valid trigger signals : bus")}};
    }

    // The same sequence twenty times, each on a freshly opened copy of the
    // demonstration project.
    void commandsAfterProbeEdits()
    {
        QFETCH(QList<Step>, steps);
        for (int round = 0; round < 20; ++round) {
            const QString project = FreshProject(round);
            QVERIFY(!project.isEmpty());
            const ScriptCmdReply open = Cmd(Execute, QStringLiteral("project.open"), project);
            QVERIFY2(open.code() == 0, qPrintable(open.message()));
            for (const Step& step : steps) {
                const ScriptCmdReply reply = Cmd(step.verb, step.path, step.args);
                const QString where = QStringLiteral("round %1, %2 %3 %4: %5 / %6")
                                          .arg(round)
                                          .arg(step.verb, step.path, step.args)
                                          .arg(reply.code())
                                          .arg(reply.code() ? reply.message() : reply.result());
                QVERIFY2((reply.code() != 0) == (step.failed != 0), qPrintable(where));
                QVERIFY2((reply.code() ? reply.message() : reply.result()) == step.answer, qPrintable(where));
            }
        }
        Cmd(Execute, QStringLiteral("project.close"));
    }

    // After an edit, every holder of a capture unit record on every page
    // holds the project's present one.
    void holdersBindTheNewRecords()
    {
        const QString project = FreshProject(99);
        QCOMPARE(Cmd(Execute, QStringLiteral("project.open"), project).code(), 0);
        QCOMPARE(Cmd(Execute, QStringLiteral("design_debugging.capture_unit.select"), QStringLiteral("\"Capture Unit 1\""))
                     .code(),
                 0);
        DesignDebuggingSingleCaptureUnit* page = FirstPage();
        QVERIFY(page);
        const auto check = [&](const char* after) {
            CfgDB* cfg = window->Project();
            CfgDBCaptureUnit* unit = cfg->CoreInsertion()->CaptureUnits()->CaptureUnitAt(0);
            QVERIFY(unit);
            CfgDBTriggerSettings* group =
                cfg->DesignDebugging()->CaptureUnitSettingsAt(0)->TriggerSettings().TriggerSettingsAt(0);
            QVERIFY2(page->CaptureSettings()->CaptureUnit() == unit, after);
            QVERIFY2(page->WaveViewer()->CaptureUnit() == unit, after);
            const QList<TULogic*> logics = page->findChildren<TULogic*>();
            QVERIFY(!logics.isEmpty());
            for (TULogic* logic : logics)
                QVERIFY2(logic->CaptureUnit() == unit, after);
            const QList<DualEquationWidget*> pairs = page->findChildren<DualEquationWidget*>();
            QVERIFY(!pairs.isEmpty());
            for (DualEquationWidget* pair : pairs)
                QVERIFY2(pair->DataGroup() == unit->DataGroupAt(0), after);
            const QList<EquationWidget*> terms = page->findChildren<EquationWidget*>();
            QVERIFY(!terms.isEmpty());
            QList<CfgDBEquationTerm*> present = {&group->TriggerEquation().AndTerm(), &group->TriggerEquation().OrTerm(),
                                                 &group->QualificationEquation().AndTerm(),
                                                 &group->QualificationEquation().OrTerm()};
            for (EquationWidget* term : terms) {
                QVERIFY2(term->BoundCaptureUnit() == unit, after);
                QVERIFY2(present.contains(term->Term()), after);
            }
        };
        check("the open");
        for (const QString& edit : {QStringLiteral("split_bus|0"), QStringLiteral("rename|0 mybus"),
                                    QStringLiteral("restore|0")}) {
            const ScriptCmdReply reply =
                Cmd(Execute, Probes + edit.section(QLatin1Char('|'), 0, 0), edit.section(QLatin1Char('|'), 1));
            QVERIFY2(reply.code() == 0, qPrintable(reply.message()));
            check(qPrintable(edit));
            if (QTest::currentTestFailed())
                return;
        }
        Cmd(Execute, QStringLiteral("project.close"));
    }
};

ZAR_TEST(ProbeEditsTest)
#include "tst_probeedits.moc"
