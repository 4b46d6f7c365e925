#include "ZarLabels.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
}

ClickableLabel::~ClickableLabel() = default;

void ClickableLabel::setEnabled(bool enabled)
{
    on = enabled;
    Restyle();
    QLabel::setEnabled(enabled);
}

void ClickableLabel::SetToggleable(bool value)
{
    toggleable = value;
    on = false;
    Restyle();
}

void ClickableLabel::SetHoverHighlight(bool highlight)
{
    hoverHighlight = highlight;
    Restyle();
}

void ClickableLabel::SetSunkenWhenPressed(bool sunken)
{
    sunkenWhenPressed = sunken;
    Restyle();
}

void ClickableLabel::Restyle()
{
    QString sheet = QStringLiteral("QLabel { ");
    if (pressed && sunkenWhenPressed)
        sheet += QStringLiteral("border-style: sunken; border-width: 2px; ");
    if (toggleable && on)
        sheet += QStringLiteral("border-radius: 4px; background-color: lightgray; ");
    sheet += QStringLiteral("} ");
    if (hoverHighlight)
        sheet += QStringLiteral(" QLabel:hover { background-color: rgb(%1); }").arg(QStringLiteral("255, 207, 162"));
    setStyleSheet(sheet);
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    pressed = true;
    Restyle();
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (toggleable) {
        on = !on;
        Q_EMIT Toggled(on);
    } else {
        Q_EMIT Clicked();
    }
    pressed = false;
    Restyle();
    QLabel::mouseReleaseEvent(event);
}

DraggableLabel::DraggableLabel(QWidget* parent, Qt::WindowFlags flags) : QLabel(parent, flags)
{
}

DraggableLabel::~DraggableLabel() = default;

void DraggableLabel::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mousePressEventSignal(event);
}

void DraggableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT mouseReleaseEventSignal(event);
}

void DraggableLabel::mouseMoveEvent(QMouseEvent* event)
{
    Q_EMIT mouseMoveEventSignal(event);
}

void DraggableLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    Q_EMIT mouseDoubleClickEventSignal(event);
}
