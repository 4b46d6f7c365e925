// The drawn elements of a trigger unit's output logic: the AND and OR gates
// that take the results of the AND and OR equations (each with an optional
// inverter), the combiner that joins the enabled results with an AND or an
// OR (optionally inverted, and in the trigger diagram optionally masked with
// the qualification result), and the output label. Each element keeps its
// flags, its geometry (which is also its hit area), its hover and press
// rules and its painting. Positions are in the diagram's coordinates.
#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>

class QFont;
class QPainter;

namespace TULogicColours {
// Enabled or chosen path; a path that could be chosen; an inactive path.
extern const QColor Blue;
extern const QColor Dark;
extern const QColor Light;
}  // namespace TULogicColours

class Shape : public QObject
{
    Q_OBJECT
public:
    explicit Shape(QObject* parent = nullptr);

    // a; (a.x + (b.x - a.x) / 2, a.y); (the same x, b.y); b.
    static QPainterPath StepWire(const QPoint& a, const QPoint& b);
    // Lowers the font's pixel size from 12, one pixel at a time, until the
    // text is at most the box's height - 2 high and width - 4 wide; the
    // lowering stops at 1 (a smaller size cannot be set). Returns the size.
    static int FitFontToRect(QFont& font, const QString& text, const QRect& box);
    // The label font ("calibri" at 12 pixels).
    static QFont LabelFont();

protected:
    // The D-shaped AND body in the 30 x 30 square at the point.
    static QPainterPath AndBody(const QPoint& square);
    // The OR body in its frame at the point.
    static QPainterPath OrBody(const QPoint& frame);
    // The x where a wire at height y ends on the concave back of an OR body
    // whose frame is at x0: from x0 + 7 one step left while inside.
    static int OrBackX(const QPainterPath& body, int x0, int y);
    // Inverter (lead, triangle, bubble, lead) and bypass arch in the 45 x 30
    // frame at the point (centre line 15 below it).
    static QPainterPath Inverter(const QPoint& frame);
    static QPainterPath Bypass(const QPoint& frame);
    static bool Hits(const QPainterPath& path, const QPoint& point);
    // Outline in the colour, 2 wide when hovered; filled with the colour at
    // alpha 64 when asked.
    static void Draw(QPainter& painter, const QPainterPath& path, const QColor& colour, bool hovered = false,
                     bool filled = false);
};

// The AND or OR gate of one equation; one layout, two body shapes.
class GateLogic : public Shape
{
    Q_OBJECT
public:
    // Height of BoundingRect.
    static constexpr int Height = 30;

    void SetEnabled(bool on);
    void SetInverted(bool on);
    bool IsEnabled() const { return enabled; }
    bool IsInverted() const { return inverted; }

    // The anchor, and the position the anchor raised by half the height.
    void SetInput1Anchor(const QPoint& point);
    // Stored only; the next build uses it.
    void SetInput2Anchor(const QPoint& point);
    QPoint Position() const { return position; }
    QPoint OutputPoint() const;
    // Body, stub, inverter, bypass and output stub (no input wires).
    QRect BoundingRect() const;

    bool IsBodyHovered() const { return bodyHovered; }
    bool IsInverterHovered() const { return inverterHovered; }
    bool IsBypassHovered() const { return bypassHovered; }

    void MousePress(const QPoint& point);
    void MouseMove(const QPoint& point);
    void Paint(QPainter& painter);
    void Build();

Q_SIGNALS:
    void Enabled(bool enabled);
    void Inverted(bool inverted);

protected:
    explicit GateLogic(bool orBody, QObject* parent);

private:
    const bool orBody;
    QPoint position;
    QPainterPath input1Wire, input2Wire, body, stub, inverter, bypass, outputStub;
    bool enabled = false;
    bool inverted = false;
    bool bodyHovered = false;
    bool inverterHovered = false;
    bool bypassHovered = false;
    QPoint input1Anchor;
    QPoint input2Anchor;
};

class AndLogic : public GateLogic
{
    Q_OBJECT
public:
    explicit AndLogic(QObject* parent = nullptr);
};

class OrLogic : public GateLogic
{
    Q_OBJECT
public:
    explicit OrLogic(QObject* parent = nullptr);
};

// The combiner: input 1 from the AND gate, input 2 from the OR gate.
class AndOrLogic : public Shape
{
    Q_OBJECT
public:
    explicit AndOrLogic(QObject* parent = nullptr);

    void SetSelectedAndGate(bool on);
    void SetInverted(bool on);
    void SetQualified(bool on);
    bool IsSelectedAndGate() const { return andSelected; }
    bool IsInverted() const { return inverted; }
    bool IsQualified() const { return qualified; }
    bool IsActive() const { return active; }
    void SetQualificationAllowed(bool on) { qualificationAllowed = on; }
    void SetShowQualification(bool on) { showQualification = on; }
    bool IsQualificationShown() const { return showQualification; }

    // The point with y lowered by 17, so that input 1 lies level with it.
    void SetPosition(const QPoint& point);
    QPoint Position() const { return position; }
    QPoint Input1Point() const;
    QPoint Input2Point() const;
    QPoint OutputPoint() const;
    QRect QualBox() const;

    bool IsQualBoxHovered() const { return qualBoxHovered; }

    void MousePress(const QPoint& point);
    void MouseMove(const QPoint& point);
    void Paint(QPainter& painter);
    void Build();

Q_SIGNALS:
    void SelectedAndGate(bool selected);
    void Inverted(bool inverted);
    void Qualified(bool qualified);

public Q_SLOTS:
    void SetInput1Enabled(bool on);
    void SetInput2Enabled(bool on);

private:
    QPoint position;
    QPainterPath andChoice, orChoice, input1Stub, input1ToAnd, input2ToAnd, input2Stub, input1ToOr, input2ToOr,
        andOutput, orOutput, merge, inverter, bypass, stub, qualGate, qualBox, qualWire, outputLine;
    bool active = false;
    bool showQualification = false;
    bool qualificationAllowed = false;
    bool qualified = false;
    bool input1Enabled = false;
    bool input2Enabled = false;
    bool andSelected = true;
    bool inverted = false;
    bool andHovered = false;
    bool orHovered = false;
    bool inverterHovered = false;
    bool bypassHovered = false;
    bool qualBoxHovered = false;
};

// The output label ("TRIG" or "QUAL") at the end of the chain.
class Output : public Shape
{
    Q_OBJECT
public:
    explicit Output(QObject* parent = nullptr);

    void SetText(const QString& label);
    QString Text() const { return text; }
    void SetPosition(const QPoint& start);
    void SetActive(bool on) { active = on; }
    bool IsActive() const { return active; }
    // Box plus wire.
    static constexpr int Width = 60;
    QRect Box() const;
    void Paint(QPainter& painter);

private:
    void Build();

    QString text;
    bool active = false;
    QPoint start;
    QPainterPath wire, box;
};
