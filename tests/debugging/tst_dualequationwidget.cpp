// The trigger editor of a data group as the user meets it: signals added
// through the picker from either pane, the bus rule, range operators across
// the pair, the diagram following the enabled conditions, and the trigger
// and qualification tabs.
#include "ZarTest.h"

#include "TriggerEditorTest.h"

#include "config/CfgDBEquation.h"
#include "debugging/AllTriggerSignals.h"
#include "debugging/DualEquationWidget.h"
#include "debugging/TULogic.h"
#include "debugging/TULogicShapes.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

using namespace TriggerEditorTest;

namespace {

QList<FixtureSignal> Probes()
{
    return {{"a", 8, true, true},  {"b", 8, true, true},      {"c", 8, true, true},
            {"d", 12, true, true}, {"flag1", 1, true, true}, {"flag2", 1, true, true}};
}

// A trigger pair bound to unit 1's trigger equation, both conditions
// lists empty.
struct Pair
{
    CfgDB project;
    DualEquationWidget pair{true};
    CfgDBEquation* equation = nullptr;
    Pair()
    {
        AddUnits(project, 2, Probes());
        equation = &Settings(project, 0)->TriggerEquation();
        pair.Load(&project, 0, 0, equation);
        pair.Refresh();
    }
    QStringList Names(const CfgDBEquationTerm& term) const
    {
        QStringList names;
        for (const CfgDBEquationSignal* condition : term.Signals())
            names << condition->Probe()->Name();
        return names;
    }
};

// Clicks the pane's add label; in the picker that opens, selects the
// entries of those names, clicks "Add Selected", notes what the list
// offered and what it keeps, and closes it with Done.
struct PickerVisit
{
    QStringList offered;
    QStringList kept;
    void Run(EquationWidget* pane, const QStringList& names)
    {
        OnModal([this, names](QWidget* modal) {
            auto* picker = qobject_cast<AllTriggerSignals*>(modal);
            QVERIFY(picker);
            QListWidget* list = picker->List();
            for (int i = 0; i < list->count(); ++i) {
                offered << list->item(i)->text();
                list->item(i)->setSelected(names.contains(list->item(i)->text()));
            }
            picker->findChild<QPushButton*>(QStringLiteral("addSelected_pushButton"))->click();
            for (int i = 0; i < list->count(); ++i)
                kept << list->item(i)->text();
            picker->findChild<QPushButton*>(QStringLiteral("done_pushButton"))->click();
        });
        Click(pane->findChild<QWidget*>(QStringLiteral("addSignals_label")));
    }
};

}  // namespace

class DualEquationWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addFromEitherPane()
    {
        Pair p;
        PickerVisit first;
        first.Run(p.pair.AndPane(), {"a", "flag1"});
        QCOMPARE(first.offered, QStringList({"a", "b", "c", "d", "flag1", "flag2"}));
        QCOMPARE(first.kept, QStringList({"b", "c", "d", "flag2"}));
        QCOMPARE(p.Names(p.equation->AndTerm()), QStringList({"a", "flag1"}));
        // The OR pane's add label puts them into the OR equation even when
        // the AND pane changed last; the picker never offers what either
        // equation has.
        p.pair.AndPane()->Table()->EnableBoxAt(0)->click();
        PickerVisit second;
        second.Run(p.pair.OrPane(), {"flag2"});
        QCOMPARE(second.offered, QStringList({"b", "c", "d", "flag2"}));
        QCOMPARE(p.Names(p.equation->OrTerm()), QStringList({"flag2"}));
        QCOMPARE(p.Names(p.equation->AndTerm()), QStringList({"a", "flag1"}));
    }

    // Two 8-bit buses in the AND equation: a third bus is refused, single
    // bits are not limited; a disabled bus still counts.
    void busLimit()
    {
        BoxTexts boxes;
        Pair p;
        PickerVisit buses;
        buses.Run(p.pair.AndPane(), {"a", "b"});
        p.pair.AndPane()->Table()->EnableBoxAt(1)->click();
        PickerVisit third;
        third.Run(p.pair.OrPane(), {"c", "flag1"});
        QCOMPARE(third.kept, QStringList({"c", "d", "flag1", "flag2"}));
        QCOMPARE(p.equation->OrTerm().SignalCount(), 0);
        QCOMPARE(boxes.Texts(),
                 QStringList({"The number of busses is limited to 2 when no range operator is used."}));
        PickerVisit bits;
        bits.Run(p.pair.OrPane(), {"flag1", "flag2"});
        QCOMPARE(p.Names(p.equation->OrTerm()), QStringList({"flag1", "flag2"}));
        int count = 0;
        bool range = true;
        QVERIFY(p.pair.CheckBusLimit({}, count, range));
        QCOMPARE(count, 2);
        QVERIFY(!range);
    }

    // With one bus on "[...]" a second bus is refused with the range text;
    // with two buses a range operator is refused.
    void rangeOperatorAcrossThePair()
    {
        BoxTexts boxes;
        Pair p;
        PickerVisit one;
        one.Run(p.pair.AndPane(), {"a"});
        QVERIFY(ChooseOperator(p.pair.AndPane()->Table()->OperationAt(0), QStringLiteral("[...]")));
        QCOMPARE(p.equation->AndTerm().SignalAt(0)->Operation(), int(CfgDBEquationSignal::InRange));
        PickerVisit second;
        second.Run(p.pair.OrPane(), {"b"});
        QCOMPARE(p.equation->OrTerm().SignalCount(), 0);
        QCOMPARE(boxes.Texts().last(), QStringLiteral("The number of busses is limited to 1 when a range operator is used."));

        QVERIFY(ChooseOperator(p.pair.AndPane()->Table()->OperationAt(0), QStringLiteral("==")));
        PickerVisit again;
        again.Run(p.pair.OrPane(), {"b"});
        QCOMPARE(p.Names(p.equation->OrTerm()), QStringList({"b"}));
        QVERIFY(ChooseOperator(p.pair.OrPane()->Table()->OperationAt(0), QStringLiteral("![...]")));
        QCOMPARE(p.equation->OrTerm().SignalAt(0)->Operation(), int(CfgDBEquationSignal::Equal));
        QCOMPARE(boxes.Texts().last(),
                 QStringLiteral("A range operator can not be used if the equations already contain a bus."));
    }

    // The AND input of the diagram follows the enabled conditions.
    void diagramFollowsTheConditions()
    {
        Pair p;
        p.equation->SetEnableAndInput(false);
        p.pair.Refresh();
        QVERIFY(!p.pair.Logic()->AndGate()->IsEnabled());
        p.pair.AndPane()->AddSignalsByName({"flag1"});
        p.pair.UpdateLogicInputs();
        QVERIFY(p.pair.Logic()->AndGate()->IsEnabled());
        QVERIFY(p.equation->EnableAndInput());
        p.pair.AndPane()->Table()->EnableBoxAt(0)->click();
        QVERIFY(!p.pair.Logic()->AndGate()->IsEnabled());
        QVERIFY(!p.equation->EnableAndInput());
        // The other capture units count as an input.
        p.pair.AndPane()->findChild<QCheckBox*>(QStringLiteral("useOtherCaptureUnits_checkBox"))->click();
        QVERIFY(p.pair.Logic()->AndGate()->IsEnabled());
        // The OR pane's change drives the OR input.
        PickerVisit bits;
        bits.Run(p.pair.OrPane(), {"flag2"});
        QVERIFY(p.pair.Logic()->OrGate()->IsEnabled());
        p.pair.OrPane()->SelectRows({"flag2"});
        Click(p.pair.OrPane()->findChild<QWidget*>(QStringLiteral("removeSignals_label")));
        QVERIFY(!p.pair.Logic()->OrGate()->IsEnabled());
        QVERIFY(!p.equation->EnableOrInput());
    }

    // Each pane asks the pair about the other equation's other units.
    void otherEquationAnswered()
    {
        Pair p;
        p.equation->OrTerm().SetOtherCaptureUnitsEnable(true);
        qint32 answer = -1;
        Q_EMIT p.pair.AndPane()->OtherCaptureUnits(answer);
        QCOMPARE(answer, 1);
        Q_EMIT p.pair.OrPane()->OtherCaptureUnits(answer);
        QCOMPARE(answer, 0);
    }

    // A qualification panel floating in its own window when the page
    // closes is docked back like the trigger panels.
    void floatingPanelsDockBack()
    {
        CfgDB project;
        AddUnits(project, 1, Probes());
        TriggerAndQualificationWidget tabs;
        tabs.Load(&project, 0, 0, &Settings(project, 0)->TriggerEquation(),
                  &Settings(project, 0)->QualificationEquation());
        tabs.Refresh();
        tabs.show();
        QVERIFY(tabs.SelectTab(1) == 1);
        auto* host = tabs.QualificationPair()->findChild<FloatingWidgetHost*>(QStringLiteral("tuTriggerLogicHost_widget"));
        QVERIFY(host);
        TULogicWidget* panel = tabs.QualificationPair()->LogicWidget();
        QVERIFY(ZarTest::WaitFor([&] { return panel->IsCollapsed(); }, 5000));
        panel->findChild<QPushButton*>(QStringLiteral("show_pushButton"))->click();
        QTest::mouseDClick(panel->findChild<QWidget*>(QStringLiteral("title_label")), Qt::LeftButton);
        QVERIFY(host->IsFloating());
        QCOMPARE(host->FloatingWindow()->windowTitle(), QStringLiteral("Capture Unit 1 - Output Equation"));
        tabs.CloseFloatingWidgets();
        QVERIFY(!host->IsFloating());
        QCOMPARE(panel->parentWidget(), host);
    }

    void tabs()
    {
        BoxTexts boxes;
        CfgDB project;
        AddUnits(project, 2, Probes(), false);
        TriggerAndQualificationWidget tabs;
        CfgDBTriggerSettings* settings = Settings(project, 0);
        tabs.Load(&project, 0, 0, &settings->TriggerEquation(), &settings->QualificationEquation());
        tabs.Refresh();
        QCOMPARE(tabs.Tabs()->count(), 2);
        QCOMPARE(tabs.Tabs()->tabText(1), QStringLiteral("Qualification"));
        QVERIFY(!tabs.Tabs()->isTabEnabled(1));
        QCOMPARE(tabs.SelectTab(1), -1);
        QCOMPARE(boxes.Texts(), QStringList({"Data qualification is not available because it was not inserted in "
                                             "the ZARNITH IP for this capture unit."}));
        QCOMPARE(tabs.SelectTab(3), 0);
        QCOMPARE(tabs.SelectTab(0), 0);

        // An extended-width IP has the trigger tab alone.
        project.CoreInsertion()->SetIpType(1);
        project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(1)->SetStorageQualification(true);
        tabs.Load(&project, 1, 0, &Settings(project, 1)->TriggerEquation(),
                  &Settings(project, 1)->QualificationEquation());
        QCOMPARE(tabs.Tabs()->count(), 1);
        QCOMPARE(tabs.SelectTab(1), -1);
        QCOMPARE(tabs.SelectTab(2), 0);
        // Back to a standard IP: the qualification tab comes back second.
        project.CoreInsertion()->SetIpType(0);
        tabs.Load(&project, 1, 0, &Settings(project, 1)->TriggerEquation(),
                  &Settings(project, 1)->QualificationEquation());
        QCOMPARE(tabs.Tabs()->count(), 2);
        QCOMPARE(tabs.Tabs()->widget(1), tabs.QualificationPair());
        QCOMPARE(tabs.SelectTab(1), 1);
        QCOMPARE(tabs.CurrentTab(), 1);
        QCOMPARE(boxes.Texts().size(), 1);
        // The qualification pair edits the qualification equation and its
        // diagram says so.
        QCOMPARE(tabs.QualificationPair()->Logic()->OutputLabel()->Text(), QStringLiteral("QUAL"));
        QVERIFY(!tabs.QualificationPair()->Logic()->Combiner()->IsQualificationShown());
        QCOMPARE(tabs.QualificationPair()->Equation(), &Settings(project, 1)->QualificationEquation());
    }

    // A click on the disabled tab shows the notice once per click.
    void disabledTabClicked()
    {
        BoxTexts boxes;
        CfgDB project;
        AddUnits(project, 1, Probes(), false);
        TriggerAndQualificationWidget tabs;
        tabs.Load(&project, 0, 0, &Settings(project, 0)->TriggerEquation(),
                  &Settings(project, 0)->QualificationEquation());
        tabs.resize(800, 600);
        tabs.show();
        QTabBar* bar = tabs.Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QCOMPARE(boxes.Texts().size(), 2);
        QCOMPARE(tabs.CurrentTab(), 0);
    }
    // The editor as it looks: two conditions in the AND equation (a bus in
    // range, a rising bit), one in the OR equation, the diagram expanded with its gates level with the
    // panes. Set ZAR_SCREENSHOT_DIR to keep the pictures.
    void looksAsDrawn()
    {
        BoxTexts boxes;
        CfgDB project;
        AddUnits(project, 3, Probes());
        CfgDBTriggerSettings* settings = Settings(project, 0);
        settings->TriggerEquation().SetEnableOrInput(true);
        settings->TriggerEquation().SetCombineWithAnd(false);
        settings->TriggerEquation().SetInvertAndInput(true);
        settings->TriggerEquation().AndTerm().SetOtherCaptureUnitsEnable(true);
        settings->TriggerEquation().AndTerm().SetCaptureUnitEnable(6);
        settings->TriggerEquation().AndTerm().SetCaptureUnitInvert(4);
        TriggerAndQualificationWidget tabs;
        tabs.Load(&project, 0, 0, &settings->TriggerEquation(), &settings->QualificationEquation());
        tabs.Refresh();
        DualEquationWidget* pair = tabs.TriggerPair();
        pair->AndPane()->AddSignalsByName({"a", "flag1"});
        pair->OrPane()->AddSignalsByName({"flag2"});
        QVERIFY(ChooseOperator(pair->AndPane()->Table()->OperationAt(0), QStringLiteral("[...]")));
        TypeValue(pair->AndPane()->Table()->OperationAt(0), 0, QStringLiteral("10"));
        TypeValue(pair->AndPane()->Table()->OperationAt(0), 1, QStringLiteral("7f"));
        TypeValue(pair->AndPane()->Table()->OperationAt(1), 0, QStringLiteral("r"));
        pair->UpdateLogicInputs();
        tabs.resize(1400, 640);
        tabs.show();
        QVERIFY(ZarTest::WaitFor([&] { return pair->LogicWidget()->IsCollapsed(); }, 5000));
        pair->LogicWidget()->findChild<QPushButton*>(QStringLiteral("show_pushButton"))->click();
        QCoreApplication::processEvents();
        const QImage editor = tabs.grab().toImage();
        TULogic* logic = pair->Logic();
        const QImage diagram = logic->grab().toImage();
        // The AND gate's input lies level with the middle of its pane's
        // table: the body around the anchor is drawn in blue.
        const int tableMiddle =
            logic->mapFromGlobal(pair->AndPane()->Table()->mapToGlobal(pair->AndPane()->Table()->rect().center())).y();
        const QPoint andBody = logic->AndGate()->Position() + QPoint(45, 22);
        QVERIFY(qAbs(logic->AndGate()->Position().y() + 15 - tableMiddle) <= 20);
        QVERIFY(diagram.pixelColor(andBody).blue() > diagram.pixelColor(andBody).red() + 40);
        QVERIFY(logic->OrGate()->Position().y() > logic->AndGate()->Position().y() + 30);
        QCOMPARE(boxes.Texts(), QStringList());
        const QString folder = qEnvironmentVariable("ZAR_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(editor.save(folder + QStringLiteral("/trigger-editor.png")));
            QVERIFY(diagram.save(folder + QStringLiteral("/output-equation.png")));
        }
    }
};

ZAR_TEST(DualEquationWidgetTest)
#include "tst_dualequationwidget.moc"
