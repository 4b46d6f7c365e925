// The output equation diagram of a trigger or qualification equation: the
// AND gate, the OR gate, the combiner and the output label, kept in step
// with the equation's output flags (EnableAndInput, InvertAndInput,
// EnableOrInput, InvertOrInput, CombineWithAnd, InvertCombined,
// MaskWithQualification). Clicks on the shapes write the flags at once.
// The gates are placed so that their input wires start level with the
// equation panes (the anchors). TULogicWidget is the floating, collapsible
// "Output Equation" panel that holds it. GUI thread only.
#pragma once

#include "common/FloatingWidget.h"

#include <QWidget>

#include <memory>

class AndLogic;
class AndOrLogic;
class CfgDBCaptureUnit;
class CfgDBEquation;
class DraggableLabel;
class OrLogic;
class Output;
class QPushButton;
class QScrollArea;
class ScriptCmdHandler;
class chDbTULogic;

class TULogic : public QWidget
{
    Q_OBJECT
public:
    explicit TULogic(QWidget* parent = nullptr);
    ~TULogic() override;

    // The output flags of the equation and the capture unit (whose storage
    // qualification allows the mask); neither owned. Until then presses
    // and refreshes change the shapes only.
    void SetCfg(CfgDBEquation* equation, CfgDBCaptureUnit* captureUnit);
    CfgDBCaptureUnit* CaptureUnit() const { return captureUnit; }
    // EnableAndInput (isAnd) or EnableOrInput to count != 0, then Refresh.
    void SetEquationEnabled(bool isAnd, int count);
    // Copies the flags into the shapes.
    void Refresh();
    // Global points: the gate's input wires start at their height on the
    // diagram's left edge.
    void SetAndInput1Anchor(const QPoint& global);
    void SetAndInput2Anchor(const QPoint& global);
    void SetOrInput1Anchor(const QPoint& global);
    void SetOrInput2Anchor(const QPoint& global);
    void SetOutputText(const QString& text);
    void SetShowQualification(bool on);
    QString CaptureUnitName() const;
    // Puts the combiner 30 to the right of the wider gate, its input 1
    // level with the AND gate's output.
    void PlaceCombiner();

    // For the output-logic script context.
    bool AndInverted() const;
    bool OrInverted() const;
    bool CombineWithAnd() const;
    bool InvertCombined() const;
    bool MaskWithQualification() const;
    void SetAndInverted(bool on);
    void SetOrInverted(bool on);
    void SetCombineWithAnd(bool on);
    void SetInvertCombined(bool on);
    void SetMaskWithQualification(bool on);

    AndLogic* AndGate() const { return andGate; }
    OrLogic* OrGate() const { return orGate; }
    AndOrLogic* Combiner() const { return combiner; }
    Output* OutputLabel() const { return output; }
    // The output logic's script context; lives as long as the diagram.
    ScriptCmdHandler* ScriptContext() const;

    QSize sizeHint() const override;

public Q_SLOTS:
    void AndLogicEnabled(bool enabled);
    void AndLogicInverted(bool inverted);
    void OrLogicEnabled(bool enabled);
    void OrLogicInverted(bool inverted);
    void AndOrLogicSelectedAndGate(bool selected);
    void AndOrLogicInverted(bool inverted);
    void AndOrLogicQualified(bool qualified);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint LeftEdge(const QPoint& global) const;
    void UpdateOutputActivity();
    void DrawConnections(QPainter& painter);

    CfgDBEquation* equation = nullptr;        // not owned
    CfgDBCaptureUnit* captureUnit = nullptr;  // not owned
    AndLogic* andGate = nullptr;
    OrLogic* orGate = nullptr;
    AndOrLogic* combiner = nullptr;
    Output* output = nullptr;
    std::unique_ptr<chDbTULogic> scriptContext;
};

class TULogicWidget : public FloatingWidget
{
    Q_OBJECT
public:
    explicit TULogicWidget(QWidget* parent = nullptr);

    TULogic* Diagram() const { return diagram; }
    QString Title() override;
    QSize sizeHint() const override;
    bool IsCollapsed() const;

Q_SIGNALS:
    void WidthChanged();

public Q_SLOTS:
    void HideTuLogic();
    void on_hide_pushButton_clicked();
    void on_show_pushButton_clicked();

private:
    void AdjustSizes();

    QPushButton* showButton = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* contents = nullptr;
    QPushButton* hideButton = nullptr;
    DraggableLabel* titleLabel = nullptr;
    TULogic* diagram = nullptr;
    int expandedWidth = 500;
};
