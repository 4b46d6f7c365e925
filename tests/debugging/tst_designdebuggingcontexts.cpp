// The script contexts of the design-debugging page as a script meets them:
// commands sent with their full path from "design_debugging" down, as the
// root context hands them on, to a page built over a project, so that each
// command runs the panes' own operations and is checked in the project and
// on the widgets.
#include "ZarTest.h"

#include "CaptureTestProject.h"
#include "RemapTestProject.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmd.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBTriggerSettings.h"
#include "debugging/DesignDebugging.h"
#include "debugging/DesignDebuggingSingleCaptureUnit.h"
#include "debugging/DualEquationWidget.h"
#include "debugging/EquationOperation.h"
#include "debugging/EquationWidget.h"
#include "debugging/MultiCaptureWidget.h"
#include "debugging/TULogic.h"
#include "debugging/ValueWidget.h"
#include "debugging/chDdMultiCapture.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <memory>

namespace {

const QString NoProject = QStringLiteral("No project defined.\n"
                                         "Please create a project with command:\n"
                                         "   execute project.new <project_type> <project_name> <destination_folder>\n"
                                         "or load a project with command:\n"
                                         "   execute project.open <project_file>\n");

struct Answer
{
    bool handled = false;
    qint32 code = 0;
    QString result;
    QString message;
};

// Unit 1: "Data Group 1" a (1 bit), b (8 bits), c (1 bit); "Data Group 2"
// p0..p7; with storage qualification. Unit 2: r0..r3. Unit 3: bus (8 bits), counter (16 bits), en
// (1 bit), all trigger signals, with storage qualification off.
struct Page
{
    Page()
    {
        using RemapTestProject::AddUnit;
        using RemapTestProject::Bits;
        AddUnit(project, {{{QStringLiteral("a"), 1, true}, {QStringLiteral("b"), 8, true}, {QStringLiteral("c"), 1, true}},
                          Bits(QStringLiteral("p"), 8, true)})
            ->SetStorageQualification(true);
        AddUnit(project, {Bits(QStringLiteral("r"), 4, true)});
        CfgDBCaptureUnit* third = AddUnit(
            project, {{{QStringLiteral("bus"), 8, true}, {QStringLiteral("counter"), 16, true}, {QStringLiteral("en"), 1, true}}});
        third->SetStorageQualification(false);
        project.SetFlow(CfgDB::FlowRtl);
        page = std::make_unique<DesignDebugging>();
        page->SetProject(&project);
        page->UpdateCaptureUnits(false);
    }

    Answer Run(const QString& verb, const QString& path, const QString& args = QString())
    {
        ScriptCmd cmd(verb, path, args);
        ScriptCmdReply reply;
        page->ScriptContext()->Handle(cmd, reply);
        return {cmd.handled(), reply.code(), reply.result(), reply.message()};
    }
    Answer Execute(const QString& path, const QString& args = QString())
    {
        return Run(QStringLiteral("execute"), path, args);
    }
    Answer Get(const QString& path) { return Run(QStringLiteral("get_property"), path); }
    Answer Set(const QString& path, const QString& args) { return Run(QStringLiteral("set_property"), path, args); }

    QTabWidget* Tabs() const { return page->TabWidget(); }
    CfgDBDataGroup* Group(int unit, int group) { return RemapTestProject::Group(project, unit, group); }
    // The AND pane of the trigger pair of a unit's page.
    EquationWidget* TriggerAnd(int unit) { return page->Page(unit)->TriggerEditor()->TriggerPair()->AndPane(); }

    CfgDB project;
    std::unique_ptr<DesignDebugging> page;
};

}  // namespace

class DesignDebuggingContextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        ZarMsgBox::setGuiEnabled(false);
        AppState::Instance()->setValue(AppKey::ProjectName, QStringLiteral("demo"));
        AppState::Instance()->setValue(AppKey::IpValidId, true);
    }

    void cleanup()
    {
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        AppState::Instance()->setValue(AppKey::IpValidId, false);
    }

    void withoutProjectEveryCommandIsRefused_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::newRow("select") << "execute" << "design_debugging.select";
        QTest::newRow("a capture unit's data group") << "get_property" << "design_debugging.capture_unit.data_group.name";
        QTest::newRow("an unknown verb") << "frobnicate" << "design_debugging.nothing";
    }

    void withoutProjectEveryCommandIsRefused()
    {
        QFETCH(QString, verb);
        QFETCH(QString, path);
        Page p;
        AppState::Instance()->setValue(AppKey::ProjectName, QString());
        QSignalSpy select(p.page.get(), &DesignDebugging::RequestSelect);
        const Answer answer = p.Run(verb, path);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, NoProject);
        QCOMPARE(select.count(), 0);
    }

    void selectBringsThePageForward()
    {
        Page p;
        QSignalSpy select(p.page.get(), &DesignDebugging::RequestSelect);
        const Answer answer = p.Execute(QStringLiteral("design_debugging.select"));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QStringLiteral("Selected design debugging."));
        QCOMPARE(select.count(), 1);
        // Other segments of the page's own are left for the root's answer.
        QVERIFY(!p.Execute(QStringLiteral("design_debugging.nothing")).handled);
    }

    void captureUnitsBySelection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("quotes are ignored and kept in the reply")
            << "\"Capture Unit 2\"" << 2 << "Selected capture unit \"Capture Unit 2\"" << QString();
        QTest::newRow("the multi capture tab is a tab too") << "Multi Capture" << 0 << "Selected capture unit Multi Capture"
                                                            << QString();
        QTest::newRow("letter case counts") << "capture unit 2" << 1 << QString()
                                            << "Failed to select capture unit capture unit 2";
    }

    void captureUnitsBySelection()
    {
        QFETCH(QString, name);
        QFETCH(int, tab);
        QFETCH(QString, result);
        QFETCH(QString, message);
        Page p;
        p.Tabs()->setCurrentIndex(1);
        const Answer answer = p.Execute(QStringLiteral("design_debugging.capture_unit.select"), name);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, message.isEmpty() ? 0 : -1);
        QCOMPARE(answer.result, result);
        QCOMPARE(answer.message, message);
        QCOMPARE(p.Tabs()->currentIndex(), tab);
        QCOMPARE(p.Get(QStringLiteral("design_debugging.capture_unit.name")).result, p.Tabs()->tabText(tab));
    }

    void commandsReachTheCurrentUnitOnly()
    {
        Page p;
        p.Tabs()->setCurrentIndex(2);
        QCOMPARE(p.Get(QStringLiteral("design_debugging.capture_unit.data_group.name")).result,
                 QStringLiteral("Data Group 1"));
        QCOMPARE(p.Execute(QStringLiteral("design_debugging.capture_unit.data_group.select"), QStringLiteral("Data Group 2"))
                     .message,
                 QStringLiteral("Failed to select data group Data Group 2."));
        // On the multi capture tab no unit takes a unit's command: the
        // answer says that none is selected.
        p.Tabs()->setCurrentIndex(0);
        QCOMPARE(p.Get(QStringLiteral("design_debugging.capture_unit.name")).result, QStringLiteral("Multi Capture"));
        const auto noUnit = [](const Answer& answer) {
            return answer.handled && answer.code == -1 &&
                   answer.message.startsWith(QLatin1String("No capture unit is selected.\n"));
        };
        QVERIFY(noUnit(p.Get(QStringLiteral("design_debugging.capture_unit.data_group.name"))));
        // No unit is selected there, so none has a capture pending: the
        // capture status reads "-", and nothing else of a unit's capture
        // control answers.
        const QString status = QStringLiteral("design_debugging.capture_unit.capture_control.status.");
        const Answer idle = p.Get(status + QStringLiteral("status"));
        QVERIFY(idle.handled);
        QCOMPARE(idle.code, 0);
        QCOMPARE(idle.result, QStringLiteral("-"));
        QVERIFY(noUnit(p.Set(status + QStringLiteral("status"), QStringLiteral("Done"))));
        QVERIFY(noUnit(p.Get(status + QStringLiteral("capture"))));
        QVERIFY(noUnit(p.Get(QStringLiteral("design_debugging.capture_unit.capture_control.trigger.trigger_position"))));
        QVERIFY(noUnit(p.Execute(QStringLiteral("design_debugging.capture_unit.capture_control.start"))));
    }

    void dataGroupSelection()
    {
        Page p;
        p.Tabs()->setCurrentIndex(1);
        const QString path = QStringLiteral("design_debugging.capture_unit.data_group.");
        Answer answer = p.Execute(path + QStringLiteral("select"), QStringLiteral("\"Data Group 2\""));
        QCOMPARE(answer.result, QStringLiteral("Selected data group \"Data Group 2\"."));
        QCOMPARE(p.Get(path + QStringLiteral("name")).result, QStringLiteral("Data Group 2"));
        QCOMPARE(p.project.DesignDebugging()->CaptureUnitSettingsAt(0)->DataGroup(), 1);
        answer = p.Execute(path + QStringLiteral("select"), QStringLiteral("data group 1"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("Failed to select data group data group 1."));
    }

    void probeEditingRefusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("make_bus: width 0") << "make_bus" << "4 0 addr"
                                           << "The width parameters is not a valid positive integer value.";
        QTest::newRow("make_bus: offset and width both bad, one line each")
            << "make_bus" << "-1 x addr"
            << "The offset parameters is not a valid positive integer value.\n"
               "The width parameters is not a valid positive integer value.";
        QTest::newRow("make_bus: two pieces") << "make_bus" << "4 8"
                                              << "The make_bus command requires exactly three integer parameters : "
                                                 "offset, width and name";
        QTest::newRow("make_bus: a bus in the range") << "make_bus" << "0 2 x"
                                                      << "One or more selected probes are already part of a bus.";
        QTest::newRow("make_bus: past the end") << "make_bus" << "9 2 x" << "One or more selected probes are not valid.";
        QTest::newRow("split_bus: a single probe") << "split_bus" << "0" << "The selected probe a is not a bus.";
        QTest::newRow("split_bus: inside a bus") << "split_bus" << "3" << "The selected probe is not valid.";
        QTest::newRow("rename: offset not a number") << "rename" << "x name"
                                                     << "The offset parameters is not a valid positive integer value.";
        QTest::newRow("rename: one piece") << "rename" << "1"
                                           << "The rename command requires exactly two parameters : offset and name";
        QTest::newRow("restore: past the end") << "restore" << "10" << "The selected probe is not valid.";
        QTest::newRow("restore: two pieces") << "restore" << "1 2"
                                             << "The restore command requires exactly one integer parameter : offset";
    }

    void probeEditingRefusals()
    {
        QFETCH(QString, action);
        QFETCH(QString, args);
        QFETCH(QString, message);
        Page p;
        p.Tabs()->setCurrentIndex(1);
        const QStringList before = RemapTestProject::Rows(p.Group(0, 0));
        const Answer answer = p.Execute(QStringLiteral("design_debugging.capture_unit.data_group.edit_probes.") + action, args);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, message);
        QCOMPARE(RemapTestProject::Rows(p.Group(0, 0)), before);
    }

    void probeEditingChangesTheProject()
    {
        Page p;
        p.Tabs()->setCurrentIndex(1);
        const QString path = QStringLiteral("design_debugging.capture_unit.data_group.");
        QVERIFY(p.Execute(path + QStringLiteral("select"), QStringLiteral("Data Group 2")).code == 0);
        const QString edit = path + QStringLiteral("edit_probes.");
        Answer answer = p.Execute(edit + QStringLiteral("make_bus"), QStringLiteral("2 4 addr"));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QStringLiteral("Created bus addr at offset 2 from 4 probes."));
        QCOMPARE(RemapTestProject::Rows(p.Group(0, 1)),
                 (QStringList{"p0:1 T", "p1:1 T", "addr:4 T", "p6:1 T", "p7:1 T"}));
        answer = p.Execute(edit + QStringLiteral("rename"), QStringLiteral("6 six"));
        QCOMPARE(answer.result, QStringLiteral("Renamed offset 6 to six."));
        answer = p.Execute(edit + QStringLiteral("split_bus"), QStringLiteral("2"));
        QCOMPARE(answer.result, QStringLiteral("Split bus addr at offset 2."));
        answer = p.Execute(edit + QStringLiteral("restore"), QStringLiteral("6"));
        QCOMPARE(answer.result, QStringLiteral("Restored offset 6 to cu0_dg1_Trig[6]."));
        QCOMPARE(RemapTestProject::Rows(p.Group(0, 1)),
                 (QStringList{"p0:1 T", "p1:1 T", "addr[0]:1 T", "addr[1]:1 T", "addr[2]:1 T", "addr[3]:1 T",
                              "cu0_dg1_Trig[6]:1 T", "p7:1 T"}));
    }

    void probeListingSelectsItsUnitFirst_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");
        QTest::newRow("widths 1, 8, 1 give offsets 0, 1, 9")
            << "\"Capture Unit 1\" \"Data Group 1\"" << 0 << "Name,Width,Offset\na,1,0\nb,8,1\nc,1,9\n" << 1;
        QTest::newRow("one piece: refused, no tab changes")
            << "\"Capture Unit 1\"" << -1
            << "The get_probes command requires exactly two parameters : capture unit name and data group name." << 2;
        QTest::newRow("three quotes: the count refusal")
            << "\"Capture Unit 1\" \"Data Group 1" << -1
            << "The get_probes command requires exactly two parameters : capture unit name and data group name." << 2;
        QTest::newRow("no such capture unit") << "\"Capture Unit 9\" \"Data Group 1\"" << -1
                                              << "Failed to select capture unit 'Capture Unit 9'." << 2;
        QTest::newRow("no such data group") << "\"Capture Unit 1\" Nope" << -1 << "Data group 'Nope' not found" << 1;
    }

    void probeListingSelectsItsUnitFirst()
    {
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, tab);
        Page p;
        p.Tabs()->setCurrentIndex(2);
        const Answer answer =
            p.Execute(QStringLiteral("design_debugging.capture_unit.data_group.edit_probes.get_probes"), args);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, code);
        if (code == 0)
            QCOMPARE(answer.result, text);
        else
            QVERIFY2(answer.message.contains(text), qPrintable(answer.message));
        QCOMPARE(p.Tabs()->currentIndex(), tab);
    }

    void remappingFileOnANamedGroup()
    {
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString file = RemapTestProject::WriteScratchFile(
            QStringLiteral("scripted.pcf"), R"({"probe_actions": [{"rename": {"probe": "r0", "name": "ready"}}]})");
        const Answer answer =
            p.Execute(QStringLiteral("design_debugging.capture_unit.data_group.edit_probes.rename_data_group_probes"),
                      QStringLiteral("\"Capture Unit 2\" \"Data Group 1\" \"%1\"").arg(file));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QStringLiteral("Probes successfully updated."));
        QCOMPARE(p.Tabs()->currentIndex(), 2);
        QCOMPARE(RemapTestProject::Rows(p.Group(1, 0)).first(), QStringLiteral("ready:1 T"));
    }

    void triggerSignals()
    {
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString path = QStringLiteral("design_debugging.capture_unit.trigger.and.");
        Answer answer = p.Execute(path + QStringLiteral("signal.add"), QStringLiteral("bus nope counter nope"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("Following signals are not valid trigger signals : nope nope"));
        QCOMPARE(p.Get(path + QStringLiteral("all_names")).result, QStringLiteral("No signals."));

        answer = p.Execute(path + QStringLiteral("signal.add"), QStringLiteral("counter  bus"));
        QCOMPARE(answer.result, QStringLiteral("Added signals counter bus"));
        answer = p.Execute(path + QStringLiteral("signal.add"), QStringLiteral("bus"));
        QCOMPARE(answer.result, QStringLiteral("Added signals "));
        QCOMPARE(p.Get(path + QStringLiteral("all_names")).result, QStringLiteral("bus counter"));
        QCOMPARE(p.project.DesignDebugging()
                     ->CaptureUnitSettingsAt(2)
                     ->TriggerSettings()
                     .TriggerSettingsAt(0)
                     ->TriggerEquation()
                     .AndTerm()
                     .SignalCount(),
                 2);

        // Nothing selected yet.
        for (const QString& property : {QStringLiteral("operation"), QStringLiteral("name")})
            QCOMPARE(p.Get(path + QStringLiteral("signal.") + property).result, QStringLiteral("No signals selected."));
        QCOMPARE(p.Set(path + QStringLiteral("signal.enable"), QStringLiteral("false")).result,
                 QStringLiteral("No signals selected."));
        QCOMPARE(p.Execute(path + QStringLiteral("signal.remove")).result, QStringLiteral("No signals selected."));

        answer = p.Execute(path + QStringLiteral("signal.select"), QStringLiteral("en nope nope"));
        QCOMPARE(answer.message, QStringLiteral("Following signals are not valid trigger signals  : en nope"));
        answer = p.Execute(path + QStringLiteral("signal.select"), QStringLiteral("counter"));
        QCOMPARE(answer.result, QStringLiteral("Selected signals counter"));
        QCOMPARE(p.Set(path + QStringLiteral("signal.enable"), QStringLiteral("TRUE")).message,
                 QStringLiteral("Command enable accepts two paramater values: true or false."));
        QCOMPARE(p.Set(path + QStringLiteral("signal.enable"), QStringLiteral("false")).result,
                 QStringLiteral("Enabled selected signals."));
        QCOMPARE(p.Get(path + QStringLiteral("signal.enable")).result, QStringLiteral("false"));
        QCOMPARE(p.Execute(path + QStringLiteral("signal.remove")).result, QStringLiteral("Removed selected signals."));
        QCOMPARE(p.Get(path + QStringLiteral("all_names")).result, QStringLiteral("bus"));
        QCOMPARE(p.Execute(path + QStringLiteral("remove_all")).result, QStringLiteral("Removed all signals."));
        QCOMPARE(p.Get(path + QStringLiteral("all_names")).result, QStringLiteral("No signals."));
    }

    void triggerOperations_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("operation");
        QTest::newRow("a short hex value is padded with don't cares")
            << "== 1" << 0 << "Set operation to ==, 1." << "\"==, X1\"";
        QTest::newRow("a full hex value is kept") << "== 1A" << 0 << "Set operation to ==, 1A." << "\"==, 1A\"";
        QTest::newRow("a leading blank reaches \" >\"") << " > 5" << 0 << "Set operation to  >, 5." << "\" >, X5\"";
        QTest::newRow("without it \">\" is no entry")
            << "> 5" << -1 << "Failed to change operation.\nCheck that the operation and trigger values are valid."
            << "\"==, XX\"";
        QTest::newRow("a range takes both values")
            << "[...] 10 20" << 0 << "Set operation to [...], 10, 20." << "\"[...], 10, 20\"";
        QTest::newRow("one piece")
            << "==" << -1
            << "Command operation has two mandatory and one optional parameters.\n"
               "The third parameter is only used when triggering on a range.\n"
            << "\"==, XX\"";
    }

    void triggerOperations()
    {
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, operation);
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString path = QStringLiteral("design_debugging.capture_unit.trigger.and.signal.");
        QVERIFY(p.Execute(path + QStringLiteral("add"), QStringLiteral("bus")).code == 0);
        QVERIFY(p.Execute(path + QStringLiteral("select"), QStringLiteral("bus")).code == 0);
        const Answer answer = p.Set(path + QStringLiteral("operation"), args);
        QCOMPARE(answer.code, code);
        QCOMPARE(code == 0 ? answer.result : answer.message, text);
        QCOMPARE(p.Get(path + QStringLiteral("operation")).result, operation);
    }

    void triggerRadixes()
    {
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString path = QStringLiteral("design_debugging.capture_unit.trigger.or.signal.");
        QVERIFY(p.Execute(path + QStringLiteral("add"), QStringLiteral("bus")).code == 0);
        QVERIFY(p.Execute(path + QStringLiteral("select"), QStringLiteral("bus")).code == 0);
        Answer answer = p.Set(path + QStringLiteral("radix"), QStringLiteral("oct"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("Command radix has one mandatory and one optional parameter.\n"
                                                "The second parameter is only used when triggering on a range.\n"
                                                "The paramaters accept three values: bin, dec or hex."));
        answer = p.Set(path + QStringLiteral("radix"), QStringLiteral("sdec"));
        QCOMPARE(answer.result, QStringLiteral("Set selected signals radix to sdec."));
        QCOMPARE(p.Get(path + QStringLiteral("radix")).result, QStringLiteral("\"sdec\""));
        QVERIFY(p.Set(path + QStringLiteral("operation"), QStringLiteral("[...] 1 2")).code == 0);
        answer = p.Set(path + QStringLiteral("radix"), QStringLiteral("bin hex"));
        QCOMPARE(answer.result, QStringLiteral("Set selected signals radix to bin and hex."));
        QCOMPARE(p.Get(path + QStringLiteral("radix")).result, QStringLiteral("\"bin, hex\""));
    }

    void outputLogic_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        QTest::newRow("combine: lower case only") << "combine" << "AND" << QString()
                                                  << "Command combine accepts two paramaters: 'and' or 'or'." << "or";
        QTest::newRow("combine and") << "combine" << "and" << "Set combination logic to and." << QString() << "and";
        QTest::newRow("and_invert") << "and_invert" << "true" << "Set AND output inversion to true." << QString()
                                    << "true";
        QTest::newRow("or_invert: not a flag") << "or_invert" << "yes" << QString()
                                               << "Command or_invert accepts two paramaters: true or false." << "false";
        QTest::newRow("combine_invert") << "combine_invert" << "true" << "Set combinated output inversion to true."
                                        << QString() << "true";
        QTest::newRow("qualification") << "qualification" << "true" << "Enabled output qualification." << QString()
                                       << "true";
    }

    void outputLogic()
    {
        QFETCH(QString, property);
        QFETCH(QString, args);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(QString, after);
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString path = QStringLiteral("design_debugging.capture_unit.trigger.output.") + property;
        TULogic* logic = p.page->Page(2)->TriggerEditor()->TriggerPair()->Logic();
        logic->SetCombineWithAnd(false);
        const Answer answer = p.Set(path, args);
        QVERIFY(answer.handled);
        QCOMPARE(answer.code, message.isEmpty() ? 0 : -1);
        QCOMPARE(answer.result, result);
        QCOMPARE(answer.message, message);
        QCOMPARE(p.Get(path).result, after);
    }

    void triggerAndQualificationTabs()
    {
        Page p;
        p.Tabs()->setCurrentIndex(3);
        const QString path = QStringLiteral("design_debugging.capture_unit.");
        QCOMPARE(p.Get(path + QStringLiteral("trigger.selected")).result, QStringLiteral("true"));
        QCOMPARE(p.Execute(path + QStringLiteral("trigger.select")).result, QStringLiteral("Selected trigger tab."));
        // Unit 3 has no storage qualification.
        const Answer refused = p.Execute(path + QStringLiteral("qualification.select"));
        QCOMPARE(refused.result, QStringLiteral("Failed to select qualification tab."));
        QCOMPARE(quint32(refused.code), 0x80010901u);
        QCOMPARE(refused.message, QStringLiteral("Failed to select qualification tab.\nMessage id : 0x80010901"));
        QCOMPARE(p.Get(path + QStringLiteral("qualification.selected")).result, QStringLiteral("false"));
        // Unit 1 has.
        p.Tabs()->setCurrentIndex(1);
        QCOMPARE(p.Execute(path + QStringLiteral("qualification.select")).result,
                 QStringLiteral("Selected qualification tab."));
        QCOMPARE(p.Get(path + QStringLiteral("qualification.selected")).result, QStringLiteral("true"));
        QCOMPARE(p.Execute(path + QStringLiteral("qualification.and.signal.add"), QStringLiteral("a")).result,
                 QStringLiteral("Added signals a"));
        QCOMPARE(p.Get(path + QStringLiteral("trigger.and.all_names")).result, QStringLiteral("No signals."));
    }

    void multiCaptureNames_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a comma alone") << "cu0,cu1" << QStringList{"cu0", "cu1"};
        QTest::newRow("a blank after the comma stays") << "cu0, cu1" << QStringList{"cu0", " cu1"};
        QTest::newRow("runs of white space collapse") << "  Capture  Unit 1 ,,Capture Unit 2\t"
                                                      << QStringList{"Capture Unit 1 ", "Capture Unit 2"};
        QTest::newRow("nothing") << "" << QStringList{};
    }

    void multiCaptureNames()
    {
        QFETCH(QString, args);
        QFETCH(QStringList, names);
        QCOMPARE(chDdMultiCapture::UnitNames(args), names);
    }

    void multiCapture()
    {
        Page p;
        const QString path = QStringLiteral("design_debugging.capture_control.multi_capture.");
        QSignalSpy start(p.page.get(), &DesignDebugging::StartCapture);
        QSignalSpy stop(p.page.get(), &DesignDebugging::StopCapture);

        AppState::Instance()->setValue(AppKey::IpValidId, false);
        for (const QString& action : {QStringLiteral("start"), QStringLiteral("single"), QStringLiteral("stop")}) {
            const Answer answer = p.Execute(path + action, QStringLiteral("Capture Unit 1"));
            QCOMPARE(answer.code, -1);
            QCOMPARE(answer.message, QStringLiteral("Zarnith IP is not connected."));
        }
        AppState::Instance()->setValue(AppKey::IpValidId, true);

        Answer answer = p.Execute(path + QStringLiteral("start"), QStringLiteral("Capture Unit 1, Capture Unit 2"));
        QCOMPARE(answer.code, -2);
        QCOMPARE(answer.message, QStringLiteral("Failed to start captures."));
        answer = p.Execute(path + QStringLiteral("start"), QStringLiteral("Capture Unit 1,Capture Unit 1"));
        QCOMPARE(answer.code, -2);
        QCOMPARE(start.count(), 0);

        // The unit confirms at once: the command returns on the first reports.
        connect(p.page.get(), &DesignDebugging::StartCapture, p.page.get(), [&p](CaptureTarget target, bool) {
            QTimer::singleShot(1, p.page.get(), [&p, target] {
                for (int i = 0; i < target.CaptureUnitIndexCount(); ++i)
                    p.page->Progress(RunningCapture{0, target.CaptureUnitIndex(i)},
                                     CaptureTestProject::Report(CaptureProgress::Prefetching, 0, 0));
            });
        });
        answer = p.Execute(path + QStringLiteral("single"), QStringLiteral("Capture Unit 1,Capture Unit 3"));
        QCOMPARE(answer.code, 0);
        QCOMPARE(answer.result, QStringLiteral("Started capture."));
        QCOMPARE(start.count(), 1);
        QCOMPARE(start.first().at(1).toBool(), true);
        QCOMPARE(start.first().at(0).value<CaptureTarget>().CaptureUnitIndexCount(), 2);

        answer = p.Execute(path + QStringLiteral("start"), QStringLiteral("Capture Unit 2"));
        QCOMPARE(answer.code, -1);
        QCOMPARE(answer.message, QStringLiteral("Failed to start captures because a capture is already running."));
        QCOMPARE(start.count(), 1);

        answer = p.Execute(path + QStringLiteral("stop"));
        QCOMPARE(answer.code, 0);
        QCOMPARE(stop.count(), 1);
        // Nothing runs now: a stop does nothing and succeeds.
        QCOMPARE(p.Execute(path + QStringLiteral("stop")).code, 0);
        QCOMPARE(stop.count(), 1);
    }
};

ZAR_TEST(DesignDebuggingContextsTest)
#include "tst_designdebuggingcontexts.moc"
