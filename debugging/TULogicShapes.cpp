#include "TULogicShapes.h"

#include <QFontMetrics>
#include <QPainter>

namespace TULogicColours {
const QColor Blue(Qt::blue);
const QColor Dark(100, 100, 100);
const QColor Light(200, 200, 200);
}  // namespace TULogicColours

using namespace TULogicColours;

namespace {

QPainterPath Line(const QPoint& a, const QPoint& b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

QPainterPath Polyline(std::initializer_list<QPoint> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPoint& p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    return path;
}

// Restores the painter's pen and brush when a paint ends.
struct PenKeeper
{
    explicit PenKeeper(QPainter& painter) : painter(painter), pen(painter.pen()), brush(painter.brush()) {}
    ~PenKeeper()
    {
        painter.setPen(pen);
        painter.setBrush(brush);
    }
    QPainter& painter;
    QPen pen;
    QBrush brush;
};

}  // namespace

// ---------------------------------------------------------------------------
// Shape

Shape::Shape(QObject* parent)
    : QObject(parent)
{
}

QPainterPath Shape::StepWire(const QPoint& a, const QPoint& b)
{
    const int middle = a.x() + (b.x() - a.x()) / 2;
    return Polyline({a, QPoint(middle, a.y()), QPoint(middle, b.y()), b});
}

QFont Shape::LabelFont()
{
    QFont font(QStringLiteral("calibri"));
    font.setPixelSize(12);
    return font;
}

int Shape::FitFontToRect(QFont& font, const QString& text, const QRect& box)
{
    int size = 12;
    for (; size > 1; --size) {
        font.setPixelSize(size);
        const QRect bounds = QFontMetrics(font).boundingRect(text);
        if (bounds.height() <= box.height() - 2 && bounds.width() <= box.width() - 4)
            break;
    }
    font.setPixelSize(size);
    return size;
}

QPainterPath Shape::AndBody(const QPoint& square)
{
    const int x = square.x();
    const int y = square.y();
    QPainterPath path(QPointF(x + 15, y + 30));
    path.lineTo(x, y + 30);
    path.lineTo(x, y);
    path.lineTo(x + 15, y);
    // Half circle of radius 15 about (x + 15, y + 15), clockwise from the
    // top through the right-most point to the bottom.
    path.arcTo(QRectF(x, y, 30, 30), 90, -180);
    return path;
}

QPainterPath Shape::OrBody(const QPoint& frame)
{
    const QPointF o(frame);
    QPainterPath path(o + QPointF(-3, 0));
    path.lineTo(o + QPointF(7, 0));
    path.cubicTo(o + QPointF(22, 0), o + QPointF(26, 7), o + QPointF(30, 15));
    path.cubicTo(o + QPointF(26, 22), o + QPointF(22, 30), o + QPointF(7, 30));
    path.lineTo(o + QPointF(-3, 30));
    path.cubicTo(o + QPointF(7, 22), o + QPointF(7, 7), o + QPointF(-3, 0));
    return path;
}

int Shape::OrBackX(const QPainterPath& body, int x0, int y)
{
    int x = x0 + 7;
    while (body.contains(QPointF(x, y)) && x > x0 - 10)
        --x;
    return x;
}

QPainterPath Shape::Inverter(const QPoint& frame)
{
    const QPointF o(frame);
    QPainterPath path(o + QPointF(0, 15));
    path.lineTo(o + QPointF(11.25, 15));
    path.moveTo(o + QPointF(11.25, 6));
    path.lineTo(o + QPointF(29.25, 15));
    path.lineTo(o + QPointF(11.25, 24));
    path.closeSubpath();
    path.addEllipse(QRectF(o + QPointF(29.25, 12.75), QSizeF(4.5, 4.5)));
    path.moveTo(o + QPointF(33.75, 15));
    path.lineTo(o + QPointF(45, 15));
    return path;
}

QPainterPath Shape::Bypass(const QPoint& frame)
{
    return Polyline({frame + QPoint(0, 15), frame, frame + QPoint(45, 0), frame + QPoint(45, 15)});
}

bool Shape::Hits(const QPainterPath& path, const QPoint& point)
{
    return path.contains(QPointF(point));
}

void Shape::Draw(QPainter& painter, const QPainterPath& path, const QColor& colour, bool hovered, bool filled)
{
    painter.setPen(QPen(colour, hovered ? 2 : 1));
    if (filled) {
        QColor fill(colour);
        fill.setAlpha(64);
        painter.setBrush(QBrush(fill, Qt::SolidPattern));
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(path);
}

// ---------------------------------------------------------------------------
// Gates

GateLogic::GateLogic(bool orShape, QObject* parent)
    : Shape(parent), orBody(orShape)
{
    Build();
}

AndLogic::AndLogic(QObject* parent)
    : GateLogic(false, parent)
{
}

OrLogic::OrLogic(QObject* parent)
    : GateLogic(true, parent)
{
}

void GateLogic::SetEnabled(bool on)
{
    enabled = on;
    Q_EMIT Enabled(on);
}

void GateLogic::SetInverted(bool on)
{
    inverted = on;
    Q_EMIT Inverted(on);
}

void GateLogic::SetInput1Anchor(const QPoint& point)
{
    input1Anchor = point;
    position = point;
    position.ry() -= Height / 2;
    Build();
}

void GateLogic::SetInput2Anchor(const QPoint& point)
{
    input2Anchor = point;
}

QPoint GateLogic::OutputPoint() const
{
    return position + QPoint(134, 22);
}

QRect GateLogic::BoundingRect() const
{
    QRectF bounds = body.boundingRect();
    for (const QPainterPath* path : {&stub, &inverter, &bypass, &outputStub})
        bounds = bounds.united(path->boundingRect());
    return bounds.toAlignedRect();
}

void GateLogic::Build()
{
    const int x = position.x();
    const int y = position.y();
    body = orBody ? OrBody(QPoint(x + 30, y + 7)) : AndBody(QPoint(x + 30, y + 7));
    const int end1 = orBody ? OrBackX(body, x + 30, y + 17) : x + 30;
    const int end2 = orBody ? OrBackX(body, x + 30, y + 27) : x + 30;
    input1Wire = StepWire(input1Anchor, QPoint(end1, y + 17));
    input2Wire = StepWire(input2Anchor, QPoint(end2, y + 27));
    stub = Line(QPoint(x + 60, y + 22), QPoint(x + 75, y + 22));
    inverter = Inverter(QPoint(x + 75, y + 7));
    bypass = Bypass(QPoint(x + 75, y + 7));
    outputStub = Line(QPoint(x + 120, y + 22), QPoint(x + 135, y + 22));
}

void GateLogic::MousePress(const QPoint& point)
{
    if (enabled) {
        if (Hits(body, point))
            SetEnabled(false);
        else if (Hits(inverter, point))
            SetInverted(true);
        else if (Hits(bypass, point))
            SetInverted(false);
    } else if (Hits(body, point)) {
        SetEnabled(true);
    }
}

void GateLogic::MouseMove(const QPoint& point)
{
    bodyHovered = Hits(body, point);
    inverterHovered = enabled && Hits(inverter, point);
    bypassHovered = enabled && !inverterHovered && Hits(bypass, point);
}

void GateLogic::Paint(QPainter& painter)
{
    Build();
    const PenKeeper keeper(painter);
    Draw(painter, body, enabled ? Blue : Light, bodyHovered, true);
    const QColor inverterColour = !enabled ? Light : (inverted ? Blue : Dark);
    const QColor bypassColour = !enabled ? Light : (inverted ? Dark : Blue);
    Draw(painter, inverter, inverterColour, inverterHovered, true);
    Draw(painter, bypass, bypassColour, bypassHovered);
    const QColor wires = enabled ? Blue : Light;
    for (const QPainterPath* path : {&input1Wire, &input2Wire, &stub, &outputStub})
        Draw(painter, *path, wires);
}

// ---------------------------------------------------------------------------
// Combiner

AndOrLogic::AndOrLogic(QObject* parent)
    : Shape(parent)
{
    Build();
}

void AndOrLogic::SetSelectedAndGate(bool on)
{
    andSelected = on;
    Q_EMIT SelectedAndGate(on);
}

void AndOrLogic::SetInverted(bool on)
{
    inverted = on;
    Q_EMIT Inverted(on);
}

void AndOrLogic::SetQualified(bool on)
{
    qualified = on;
    Q_EMIT Qualified(on);
}

void AndOrLogic::SetInput1Enabled(bool on)
{
    input1Enabled = on;
    active = input1Enabled || input2Enabled;
}

void AndOrLogic::SetInput2Enabled(bool on)
{
    input2Enabled = on;
    active = input1Enabled || input2Enabled;
}

void AndOrLogic::SetPosition(const QPoint& point)
{
    position = QPoint(point.x(), point.y() - 17);
    Build();
}

QPoint AndOrLogic::Input1Point() const
{
    return position + QPoint(0, 17);
}

QPoint AndOrLogic::Input2Point() const
{
    return position + QPoint(0, 72);
}

QPoint AndOrLogic::OutputPoint() const
{
    return showQualification ? position + QPoint(195, 49) : position + QPoint(149, 44);
}

QRect AndOrLogic::QualBox() const
{
    return QRect(position + QPoint(90, 60), QSize(45, 15));
}

void AndOrLogic::Build()
{
    const int x = position.x();
    const int y = position.y();
    andChoice = AndBody(QPoint(x + 30, y + 7));
    orChoice = OrBody(QPoint(x + 30, y + 52));
    input1Stub = Line(QPoint(x, y + 17), QPoint(x + 10, y + 17));
    input1ToAnd = Line(QPoint(x + 10, y + 17), QPoint(x + 30, y + 17));
    input2ToAnd = Polyline({QPoint(x + 20, y + 72), QPoint(x + 20, y + 27), QPoint(x + 30, y + 27)});
    input2Stub = Line(QPoint(x, y + 72), QPoint(x + 20, y + 72));
    input1ToOr = Polyline(
        {QPoint(x + 10, y + 17), QPoint(x + 10, y + 62), QPoint(OrBackX(orChoice, x + 30, y + 62), y + 62)});
    input2ToOr = Line(QPoint(x + 20, y + 72), QPoint(OrBackX(orChoice, x + 30, y + 72), y + 72));
    andOutput = Polyline({QPoint(x + 60, y + 22), QPoint(x + 75, y + 22), QPoint(x + 75, y + 44)});
    orOutput = Polyline({QPoint(x + 60, y + 67), QPoint(x + 75, y + 67), QPoint(x + 75, y + 44)});
    merge = Line(QPoint(x + 75, y + 44), QPoint(x + 90, y + 44));
    inverter = Inverter(QPoint(x + 90, y + 29));
    bypass = Bypass(QPoint(x + 90, y + 29));
    stub = Line(QPoint(x + 135, y + 44), QPoint(x + 150, y + 44));
    if (!showQualification)
        return;
    qualGate = AndBody(QPoint(x + 150, y + 34));
    qualBox = QPainterPath();
    qualBox.addRect(QRectF(QualBox()));
    qualWire = StepWire(QPoint(x + 135, y + 68), QPoint(x + 150, y + 54));
    outputLine = Line(QPoint(x + 180, y + 49), QPoint(x + 195, y + 49));
}

void AndOrLogic::MousePress(const QPoint& point)
{
    if (!active)
        return;
    if (Hits(andChoice, point))
        SetSelectedAndGate(true);
    else if (Hits(orChoice, point))
        SetSelectedAndGate(false);
    if (Hits(inverter, point))
        SetInverted(true);
    else if (Hits(bypass, point))
        SetInverted(false);
    if (qualBoxHovered && qualificationAllowed)
        SetQualified(!qualified);
}

void AndOrLogic::MouseMove(const QPoint& point)
{
    if (!active) {
        andHovered = orHovered = inverterHovered = bypassHovered = qualBoxHovered = false;
        return;
    }
    andHovered = Hits(andChoice, point);
    orHovered = Hits(orChoice, point);
    inverterHovered = Hits(inverter, point);
    bypassHovered = !inverterHovered && Hits(bypass, point);
    qualBoxHovered = showQualification && Hits(qualBox, point);
}

void AndOrLogic::Paint(QPainter& painter)
{
    Build();
    const PenKeeper keeper(painter);
    if (!active) {
        for (const QPainterPath* path : {&andChoice, &orChoice})
            Draw(painter, *path, Light, false, true);
        for (const QPainterPath* path : {&input1Stub, &input1ToAnd, &input2ToAnd, &input2Stub, &input1ToOr,
                                         &input2ToOr, &andOutput, &orOutput, &merge, &bypass, &stub})
            Draw(painter, *path, Light);
        Draw(painter, inverter, Light, false, true);
        if (showQualification) {
            Draw(painter, qualGate, Light, false, true);
            Draw(painter, qualBox, Light, false, true);
            Draw(painter, qualWire, Light);
            Draw(painter, outputLine, Light);
        }
    } else {
        Draw(painter, andChoice, andSelected ? Blue : Dark, andHovered, true);
        Draw(painter, orChoice, andSelected ? Dark : Blue, orHovered, true);
        Draw(painter, input1Stub, input1Enabled ? Blue : Dark);
        Draw(painter, input2Stub, input2Enabled ? Blue : Dark);
        Draw(painter, input1ToAnd, andSelected && input1Enabled ? Blue : Dark);
        Draw(painter, input2ToAnd, andSelected && input2Enabled ? Blue : Dark);
        Draw(painter, input1ToOr, !andSelected && input1Enabled ? Blue : Dark);
        Draw(painter, input2ToOr, !andSelected && input2Enabled ? Blue : Dark);
        Draw(painter, andOutput, andSelected ? Blue : Dark);
        Draw(painter, orOutput, andSelected ? Dark : Blue);
        Draw(painter, merge, Blue);
        Draw(painter, inverter, inverted ? Blue : Dark, inverterHovered, true);
        Draw(painter, bypass, inverted ? Dark : Blue, bypassHovered);
        Draw(painter, stub, Blue);
        if (showQualification) {
            Draw(painter, qualGate, Blue, false, true);
            Draw(painter, outputLine, Blue);
            Draw(painter, qualWire, qualified ? Blue : Dark);
            Draw(painter, qualBox, qualified ? Blue : Dark, qualBoxHovered, true);
        }
    }
    if (showQualification) {
        QFont font = LabelFont();
        const QRect box = QualBox();
        FitFontToRect(font, QStringLiteral("QUAL"), box);
        painter.setFont(font);
        painter.setPen(!active ? Light : (qualified ? Blue : Dark));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("QUAL"));
    }
}

// ---------------------------------------------------------------------------
// Output

Output::Output(QObject* parent)
    : Shape(parent)
{
    Build();
}

void Output::SetText(const QString& label)
{
    text = label;
    Build();
}

void Output::SetPosition(const QPoint& point)
{
    start = point;
    Build();
}

QRect Output::Box() const
{
    return QRect(start + QPoint(15, -7), QSize(45, 15));
}

void Output::Build()
{
    wire = Line(start, start + QPoint(15, 0));
    box = QPainterPath();
    box.addRect(QRectF(Box()));
}

void Output::Paint(QPainter& painter)
{
    const PenKeeper keeper(painter);
    const QColor colour = active ? Blue : Light;
    Draw(painter, wire, colour);
    Draw(painter, box, colour, false, true);
    QFont font = LabelFont();
    FitFontToRect(font, text, Box());
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(Box(), Qt::AlignCenter, text);
}
