// The output equation diagram: the gates' and the combiner's hover and press
// rules, the diagram as the user clicks it with the equation's output flags
// behind it, its widths, and the collapsible panel that holds it.
#include "ZarTest.h"

#include "TriggerEditorTest.h"

#include "config/CfgDBEquation.h"
#include "debugging/TULogic.h"
#include "debugging/TULogicShapes.h"

#include <QPushButton>

using namespace TriggerEditorTest;

namespace {

void Move(QWidget* widget, const QPoint& point)
{
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Blue clearly above red: a blue fill or line.
bool Bluish(const QColor& c)
{
    return c.blue() - c.red() > 40;
}

// The AND gate with its input 1 at height 15 lies at (0, 0): body around
// (45, 22), inverter triangle (86, 13)-(104, 22)-(86, 31), bypass arch over
// (75..120, 7..22).
const QPoint GateBody(45, 22);
const QPoint GateInverterLow(92, 25);
const QPoint GateInverterHigh(92, 19);
const QPoint GateBypass(92, 10);

// The combiner at (0, 0): AND choice around (45, 22), OR choice around
// (45, 67), inverter triangle (101, 35)-(119, 44)-(101, 53), bypass arch over
// (90..135, 29..44), QUAL box (90, 60) 45 x 15.
const QPoint ChoiceAnd(45, 22);
const QPoint ChoiceOr(45, 67);
const QPoint CombinerInverter(107, 47);
const QPoint CombinerBypass(107, 32);
const QPoint QualBox(112, 67);

// A diagram for unit 1 of a project, with the gates' inputs at heights 40
// and 140.
struct Diagram
{
    CfgDB project;
    CfgDBEquation* equation = nullptr;
    TULogic logic;
    Diagram(bool trigger, bool storageQualification)
    {
        AddUnits(project, 1, {{"bus", 8, true, true}}, storageQualification);
        equation = trigger ? &Settings(project, 0)->TriggerEquation() : &Settings(project, 0)->QualificationEquation();
        logic.SetShowQualification(trigger);
        logic.SetOutputText(trigger ? QStringLiteral("TRIG") : QStringLiteral("QUAL"));
        logic.SetCfg(equation, project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0));
        logic.resize(500, 300);
        logic.SetAndInput1Anchor(logic.mapToGlobal(QPoint(70, 40)));
        logic.SetAndInput2Anchor(logic.mapToGlobal(QPoint(70, 80)));
        logic.SetOrInput1Anchor(logic.mapToGlobal(QPoint(70, 140)));
        logic.SetOrInput2Anchor(logic.mapToGlobal(QPoint(70, 180)));
    }
    // The AND gate sits at (0, 25), the OR gate at (0, 125).
    QPoint AndGate(const QPoint& p) const { return p + QPoint(0, 25); }
    QPoint OrGate(const QPoint& p) const { return p + QPoint(0, 125); }
    QPoint Combiner(const QPoint& p) const { return p + logic.Combiner()->Position(); }
    void Click(const QPoint& p) { QTest::mouseClick(&logic, Qt::LeftButton, Qt::NoModifier, p); }
    QColor Pixel(const QPoint& p) { return logic.grab().toImage().pixelColor(p); }
};

}  // namespace

class TULogicTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gatePress()
    {
        for (GateLogic* gate : std::initializer_list<GateLogic*>{new AndLogic, new OrLogic}) {
            std::unique_ptr<GateLogic> owner(gate);
            gate->SetInput1Anchor(QPoint(0, 15));
            QCOMPARE(gate->Position(), QPoint(0, 0));
            QCOMPARE(gate->OutputPoint(), QPoint(134, 22));
            QSignalSpy enabled(gate, &GateLogic::Enabled);
            QSignalSpy inverted(gate, &GateLogic::Inverted);
            // Disabled: the inverter does nothing, the body enables.
            gate->MousePress(GateInverterLow);
            QCOMPARE(inverted.count(), 0);
            gate->MousePress(GateBody);
            QCOMPARE(enabled.count(), 1);
            QCOMPARE(enabled.last().at(0).toBool(), true);
            QCOMPARE(inverted.count(), 0);
            // Enabled: the upper half of the triangle inverts, the arch
            // above it un-inverts, the body disables.
            gate->MousePress(GateInverterHigh);
            QVERIFY(gate->IsInverted());
            gate->MousePress(GateBypass);
            QVERIFY(!gate->IsInverted());
            gate->MousePress(GateBody);
            QVERIFY(!gate->IsEnabled());
        }
    }

    void gateHover()
    {
        AndLogic gate;
        gate.SetInput1Anchor(QPoint(0, 15));
        gate.MouseMove(GateInverterHigh);
        QVERIFY(!gate.IsInverterHovered() && !gate.IsBypassHovered());
        gate.SetEnabled(true);
        gate.MouseMove(GateInverterHigh);
        QVERIFY(gate.IsInverterHovered() && !gate.IsBypassHovered());
        gate.MouseMove(GateBypass);
        QVERIFY(!gate.IsInverterHovered() && gate.IsBypassHovered());
        gate.MouseMove(GateBody);
        QVERIFY(gate.IsBodyHovered());
        QCOMPARE(gate.BoundingRect(), QRect(30, 7, 105, 30));
    }

    void combinerPress()
    {
        AndOrLogic combiner;
        combiner.SetShowQualification(true);
        combiner.SetPosition(QPoint(0, 17));
        QCOMPARE(combiner.Input1Point(), QPoint(0, 17));
        QCOMPARE(combiner.Input2Point(), QPoint(0, 72));
        QCOMPARE(combiner.OutputPoint(), QPoint(195, 49));
        QSignalSpy selected(&combiner, &AndOrLogic::SelectedAndGate);
        QSignalSpy qualified(&combiner, &AndOrLogic::Qualified);
        // Inactive: nothing reacts.
        for (const QPoint& p : {ChoiceOr, CombinerInverter, QualBox}) {
            combiner.MouseMove(p);
            combiner.MousePress(p);
        }
        QCOMPARE(selected.count(), 0);
        QVERIFY(combiner.IsSelectedAndGate() && !combiner.IsInverted() && !combiner.IsQualified());

        combiner.SetInput2Enabled(true);
        combiner.MousePress(ChoiceOr);
        QVERIFY(!combiner.IsSelectedAndGate());
        combiner.MousePress(ChoiceAnd);
        combiner.MousePress(ChoiceAnd);
        QCOMPARE(selected.count(), 3);
        QCOMPARE(selected.last().at(0).toBool(), true);
        combiner.MousePress(CombinerInverter);
        QVERIFY(combiner.IsInverted());
        combiner.MousePress(CombinerBypass);
        QVERIFY(!combiner.IsInverted());
        // The QUAL box toggles only while qualification is allowed.
        combiner.MouseMove(QualBox);
        QVERIFY(combiner.IsQualBoxHovered());
        combiner.MousePress(QualBox);
        QCOMPARE(qualified.count(), 0);
        combiner.SetQualificationAllowed(true);
        combiner.MousePress(QualBox);
        QVERIFY(combiner.IsQualified());
        combiner.MousePress(QualBox);
        QVERIFY(!combiner.IsQualified());
        QCOMPARE(qualified.count(), 2);
    }

    void labelFontFits()
    {
        QFont font = Shape::LabelFont();
        const QRect box(0, 0, 45, 15);
        const int trig = Shape::FitFontToRect(font, QStringLiteral("TRIG"), box);
        QVERIFY(trig <= 12 && trig > 4);
        const QRect bounds = QFontMetrics(font).boundingRect(QStringLiteral("TRIG"));
        QVERIFY(bounds.height() <= 13 && bounds.width() <= 41);
        const int wide = Shape::FitFontToRect(font, QStringLiteral("QUALIFICATION OUTPUT"), box);
        QVERIFY(wide < trig);
        // A box no text fits: the lowering stops at the smallest size.
        QCOMPARE(Shape::FitFontToRect(font, QStringLiteral("TRIG"), QRect(0, 0, 3, 2)), 1);
    }

    // The diagram's minimum widths: 374 without the qualification section,
    // 420 with it, with the combiner 30 right of the gates.
    void widths()
    {
        Diagram qualification(false, true);
        QCOMPARE(qualification.logic.Combiner()->Position().x(), 165);
        QCOMPARE(qualification.logic.sizeHint().width(), 374);
        qualification.logic.grab();
        QCOMPARE(qualification.logic.minimumWidth(), 374);
        Diagram trigger(true, true);
        QCOMPARE(trigger.logic.sizeHint().width(), 420);
        trigger.logic.grab();
        QCOMPARE(trigger.logic.minimumWidth(), 420);
        // Input 1 of the combiner is level with the AND gate's output.
        QCOMPARE(trigger.logic.Combiner()->Input1Point().y(), trigger.logic.AndGate()->OutputPoint().y());
    }

    void bothInputsOffIgnoresPresses()
    {
        Diagram d(true, true);
        d.equation->SetEnableAndInput(false);
        d.equation->SetEnableOrInput(false);
        d.logic.Refresh();
        QVERIFY(!d.logic.Combiner()->IsActive());
        QVERIFY(!d.logic.OutputLabel()->IsActive());
        d.Click(d.Combiner(ChoiceOr));
        QVERIFY(d.equation->CombineWithAnd());
        QVERIFY(!Bluish(d.Pixel(d.AndGate(GateBody))));
        QVERIFY(!Bluish(d.Pixel(d.Combiner(ChoiceAnd))));
    }

    // The user clicks the diagram: each click lands in the output flags.
    void clicksWriteTheFlags()
    {
        Diagram d(true, true);
        d.equation->SetEnableAndInput(false);
        d.logic.Refresh();
        d.Click(d.AndGate(GateBody));
        QVERIFY(d.equation->EnableAndInput());
        QVERIFY(d.logic.Combiner()->IsActive());
        QVERIFY(d.logic.OutputLabel()->IsActive());
        QVERIFY(Bluish(d.Pixel(d.AndGate(GateBody))));
        d.Click(d.AndGate(GateInverterLow));
        QVERIFY(d.equation->InvertAndInput());
        d.Click(d.OrGate(GateBody));
        QVERIFY(d.equation->EnableOrInput());
        d.Click(d.OrGate(GateInverterLow));
        QVERIFY(d.equation->InvertOrInput());
        d.Click(d.OrGate(GateBypass));
        QVERIFY(!d.equation->InvertOrInput());
        d.Click(d.Combiner(ChoiceOr));
        QVERIFY(!d.equation->CombineWithAnd());
        QVERIFY(Bluish(d.Pixel(d.Combiner(ChoiceOr))));
        QVERIFY(!Bluish(d.Pixel(d.Combiner(ChoiceAnd))));
        d.Click(d.Combiner(CombinerInverter));
        QVERIFY(d.equation->InvertCombined());
        // The QUAL box reacts to where the pointer was last moved.
        Move(&d.logic, d.Combiner(QualBox));
        QVERIFY(d.logic.Combiner()->IsQualBoxHovered());
        d.Click(d.Combiner(QualBox));
        QVERIFY(d.equation->MaskWithQualification());
        // The script getters and setters go the same way.
        QVERIFY(d.logic.AndInverted() && d.logic.InvertCombined() && d.logic.MaskWithQualification());
        d.logic.SetCombineWithAnd(true);
        d.logic.SetMaskWithQualification(false);
        QVERIFY(d.equation->CombineWithAnd() && !d.equation->MaskWithQualification());
    }

    void hoverWidensTheOutline()
    {
        Diagram d(false, true);
        d.logic.Refresh();
        Move(&d.logic, d.AndGate(GateInverterHigh));
        QVERIFY(d.logic.AndGate()->IsInverterHovered());
        Move(&d.logic, d.AndGate(GateBody));
        QVERIFY(d.logic.AndGate()->IsBodyHovered());
        QVERIFY(!d.logic.AndGate()->IsInverterHovered());
    }

    void equationCountsEnableTheInputs()
    {
        Diagram d(false, true);
        d.equation->SetEnableOrInput(true);
        d.logic.Refresh();
        d.logic.SetEquationEnabled(false, 0);
        QVERIFY(!d.equation->EnableOrInput());
        QVERIFY(!d.logic.OrGate()->IsEnabled());
        d.logic.SetEquationEnabled(true, 2);
        QVERIFY(d.equation->EnableAndInput());
        QVERIFY(d.logic.AndGate()->IsEnabled());
    }

    // Without storage qualification the mask never toggles, while a stored
    // mask is still shown and kept.
    void noStorageQualification()
    {
        Diagram d(true, false);
        d.equation->SetMaskWithQualification(true);
        d.logic.Refresh();
        Move(&d.logic, d.Combiner(QualBox));
        d.Click(d.Combiner(QualBox));
        QVERIFY(d.equation->MaskWithQualification());
        QVERIFY(d.logic.MaskWithQualification());
    }

    void panelCollapsesAndTitles()
    {
        TULogicWidget panel;
        QCOMPARE(panel.Title(), QStringLiteral("Output Equation"));
        panel.resize(620, 400);
        panel.show();
        QSignalSpy widths(&panel, &TULogicWidget::WidthChanged);
        QVERIFY(ZarTest::WaitFor([&] { return panel.IsCollapsed(); }, 5000));
        QCOMPARE(widths.count(), 1);
        QVERIFY(panel.sizeHint().width() <= 16);
        panel.findChild<QPushButton*>(QStringLiteral("show_pushButton"))->click();
        QVERIFY(!panel.IsCollapsed());
        QCOMPARE(panel.sizeHint().width(), 620);
        panel.resize(700, 400);
        panel.findChild<QPushButton*>(QStringLiteral("hide_pushButton"))->click();
        QVERIFY(panel.IsCollapsed());
        panel.findChild<QPushButton*>(QStringLiteral("show_pushButton"))->click();
        QCOMPARE(panel.sizeHint().width(), 700);
        QCOMPARE(widths.count(), 4);

        CfgDB project;
        AddUnits(project, 1, {{"bus", 8, true, true}});
        panel.Diagram()->SetCfg(&Settings(project, 0)->TriggerEquation(),
                                project.CoreInsertion()->CaptureUnits()->CaptureUnitAt(0));
        QCOMPARE(panel.Title(), QStringLiteral("Capture Unit 1 - Output Equation"));
    }
};

ZAR_TEST(TULogicTest)
#include "tst_tulogic.moc"
