#include "DragOverlay.h"

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QDragMoveEvent>
#include <QPainter>

namespace {

DragOverlay* instance = nullptr;
QPoint lastDragPos;

}  // namespace

DragOverlayWindow::DragOverlayWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DragOverlayWindow::SetPixmap(const QPixmap& value)
{
    pixmap = value;
    update();
}

void DragOverlayWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap);
}

DragOverlay::~DragOverlay()
{
    delete window;
}

void DragOverlay::SetDragPixmap(QDrag* drag, const QPixmap& pixmap, const QPoint& hotSpot)
{
    if (drag) {
        drag->setPixmap(pixmap);
        drag->setHotSpot(hotSpot);
    }
    Show(pixmap, hotSpot);
}

void DragOverlay::Show(const QPixmap& pixmap, const QPoint& hotSpot)
{
    if (!instance) {
        instance = new DragOverlay;
        instance->window = new DragOverlayWindow;
    }
    instance->hotSpot = hotSpot;
    DragOverlayWindow* window = instance->window;
    window->SetPixmap(pixmap);
    window->resize(pixmap.size());
    window->move(QCursor::pos() - hotSpot);
    window->show();
    window->raise();
    // Installing twice would filter every event twice.
    qApp->removeEventFilter(instance);
    qApp->installEventFilter(instance);
}

void DragOverlay::Hide()
{
    if (!instance)
        return;
    qApp->removeEventFilter(instance);
    instance->window->hide();
    delete instance;
    instance = nullptr;
}

QPoint DragOverlay::LastDragPos()
{
    return lastDragPos;
}

DragOverlayWindow* DragOverlay::Window()
{
    return instance ? instance->window : nullptr;
}

bool DragOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) && watched->isWidgetType()) {
        const auto* move = static_cast<QDragMoveEvent*>(event);
        lastDragPos = static_cast<QWidget*>(watched)->mapToGlobal(move->pos());
        if (window)
            window->move(lastDragPos - hotSpot);
    }
    return false;
}
