#include "WaveToolTip.h"

#include "DrawingWidget.h"

#include <QEvent>
#include <QToolTip>

WaveToolTip::WaveToolTip(QObject* parent) : QObject(parent)
{
    // Never early: the pointer must have rested the whole delay.
    showTimer.setTimerType(Qt::PreciseTimer);
    hideTimer.setTimerType(Qt::PreciseTimer);
    showTimer.setSingleShot(true);
    showTimer.setInterval(ShowDelayMs);
    hideTimer.setSingleShot(true);
    hideTimer.setInterval(ShowForMs);
    connect(&showTimer, &QTimer::timeout, this, &WaveToolTip::ShowNow);
    connect(&hideTimer, &QTimer::timeout, this, &WaveToolTip::Hide);
}

WaveToolTip::~WaveToolTip()
{
    // A tooltip of a column that goes does not stay on the screen.
    if (shown)
        QToolTip::hideText();
}

void WaveToolTip::Watch(DrawingWidget* column)
{
    column->installEventFilter(this);
}

void WaveToolTip::Request(DrawingWidget* column, const QPoint& globalPosition, const QString& newText)
{
    Hide();
    int x = 0;
    if (!column || !column->PointerX(&x) || newText.isEmpty())
        return;
    over = column;
    position = globalPosition;
    text = newText;
    showTimer.start();
}

void WaveToolTip::Hide()
{
    showTimer.stop();
    hideTimer.stop();
    // Only a tooltip of ours: another widget's may be up meanwhile.
    if (shown)
        QToolTip::hideText();
    shown = false;
    text.clear();
}

void WaveToolTip::ShowNow()
{
    if (!over)
        return;
    QToolTip::showText(position, text, over);
    shown = true;
    hideTimer.start();
}

bool WaveToolTip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Hide:
        if (watched == over)
            Hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
