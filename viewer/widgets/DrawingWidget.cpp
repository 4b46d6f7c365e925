#include "DrawingWidget.h"

#include "viewer/model/UserAction.h"
#include "viewer/painting/WaveObject.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

DrawingWidget::DrawingWidget(QRecursiveMutex* labelLock, QWidget* parent) : QWidget(parent), labelLock(labelLock)
{
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
}

DrawingWidget::~DrawingWidget() = default;

void DrawingWidget::SetViewKind(int kind)
{
    viewKind = kind;
    setAcceptDrops(true);
}

qint32 DrawingWidget::ActionSource() const
{
    switch (viewKind) {
    case 1:
        return UserActionSource::NameColumn;
    case 2:
        return UserActionSource::ValueColumn;
    case 4:
        return UserActionSource::WaveArea;
    default:
        return UserActionSource::None;
    }
}

void DrawingWidget::SetObjects(QVector<WaveObject*>* objects, int offset)
{
    QMutexLocker lock(labelLock);
    objectList = objects;
    yOffset = offset;
}

void DrawingWidget::SetBackground(const QColor& colour)
{
    QMutexLocker lock(labelLock);
    background = colour;
}

QColor DrawingWidget::Background() const
{
    QMutexLocker lock(labelLock);
    return background;
}

void DrawingWidget::Compose()
{
    if (backBuffer.isNull())
        return;
    QPainter painter(&backBuffer);
    QMutexLocker lock(labelLock);
    if (!objectList) {
        painter.fillRect(backBuffer.rect(), background);
        return;
    }
    const QVector<WaveObject*>& objects = *objectList;
    const bool anyDirty =
        std::any_of(objects.begin(), objects.end(), [](const WaveObject* o) { return o && o->IsDirty(); });
    if (anyDirty) {
        int bottom = -1;
        for (WaveObject* object : objects) {
            if (!object || !object->Image())
                continue;
            const int y = object->Top() + yOffset;
            bottom = y + object->ImageHeight() - 1;
            if (object->IsDirty()) {
                painter.drawImage(0, y, *object->Image());
                object->SetDirty(false);
            }
        }
        if (!objects.isEmpty())
            painter.fillRect(QRect(0, bottom + 1, width(), height() - bottom - 1), background);
    }
    // The first pixel row of an empty column stays as it is.
    if (objects.isEmpty())
        painter.fillRect(QRect(0, 1, width(), height() - 1), background);
}

void DrawingWidget::paintEvent(QPaintEvent*)
{
    Compose();
    QPainter painter(this);
    {
        QMutexLocker lock(labelLock);
        if (!backBuffer.isNull())
            painter.drawImage(0, 0, backBuffer);
    }
    PaintOverlay(painter);
}

void DrawingWidget::PaintOverlay(QPainter&) {}

void DrawingWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QMutexLocker lock(labelLock);
    backBuffer = QImage(size(), QImage::Format_RGB32);
    if (!backBuffer.isNull())
        backBuffer.fill(background);
    // Everything must be blitted again onto the new buffer.
    if (objectList) {
        for (WaveObject* object : qAsConst(*objectList)) {
            if (object)
                object->SetDirty(true);
        }
    }
}

void DrawingWidget::keyPressEvent(QKeyEvent* event)
{
    auto* action = new UserActionKeyboard(ActionSource(), UserActionType::Keyboard);
    action->key = event->key();
    action->pressed = true;
    Q_EMIT UserActionEvent(action);
}

void DrawingWidget::keyReleaseEvent(QKeyEvent* event)
{
    auto* action = new UserActionKeyboard(ActionSource(), UserActionType::Keyboard);
    action->key = event->key();
    action->released = true;
    Q_EMIT UserActionEvent(action);
}

void DrawingWidget::mousePressEvent(QMouseEvent* event)
{
    auto* action = new UserActionMouse(ActionSource(), UserActionType::Mouse, UserActionThread::Worker);
    action->position = event->pos();
    action->button = qint32(event->button());
    action->press = true;
    Q_EMIT UserActionEvent(action);
}

bool DrawingWidget::PointerX(int* x) const
{
    if (!pointerInside.load())
        return false;
    *x = pointerX.load();
    return true;
}

void DrawingWidget::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    pointerInside.store(true);
}

void DrawingWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerInside.store(false);
}

void DrawingWidget::mouseMoveEvent(QMouseEvent* event)
{
    pointerX.store(event->pos().x());
    pointerInside.store(rect().contains(event->pos()));
    auto* action = new UserActionMouse(ActionSource(), UserActionType::Mouse, UserActionThread::Worker);
    action->position = event->pos();
    action->move = true;
    Q_EMIT UserActionEvent(action);
}

void DrawingWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The context menu opens from a right release: on the GUI thread.
    const qint32 thread = event->button() == Qt::RightButton ? UserActionThread::Gui : UserActionThread::Worker;
    auto* action = new UserActionMouse(ActionSource(), UserActionType::Mouse, thread);
    action->position = event->pos();
    action->button = qint32(event->button());
    action->release = true;
    Q_EMIT UserActionEvent(action);
}

void DrawingWidget::wheelEvent(QWheelEvent* event)
{
    auto* action = new UserActionMouse(ActionSource(), UserActionType::Mouse, UserActionThread::Worker);
    action->wheel = true;
    action->angleDelta = event->angleDelta();
    action->position = event->position().toPoint();
    Q_EMIT UserActionEvent(action);
}

void DrawingWidget::dragEnterEvent(QDragEnterEvent* event)
{
    Q_EMIT DragEnter(event);
}

void DrawingWidget::dragMoveEvent(QDragMoveEvent* event)
{
    Q_EMIT DragMove(event);
}

void DrawingWidget::dropEvent(QDropEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
    Q_EMIT DragDrop(event);
}

// ---------------------------------------------------------------------------
// Zoom band

void WaveViewZoom::Set(int x, int state)
{
    const int b = zoomArea.width() - 1;
    if (state == Pressed) {
        pixel1 = x;
        pixel2 = x;
    } else if (state == Dragging) {
        pixel2 = x;
    }
    zoomState = state;
    pixel2 = std::max(0, std::min(pixel2, b));
}

void WaveViewZoom::Paint(QPainter& painter) const
{
    if (zoomState != Pressed && zoomState != Dragging)
        return;
    const int lo = std::min(pixel1, pixel2);
    const int hi = std::max(pixel1, pixel2);
    const int w = zoomArea.width();
    const int h = zoomArea.height();
    painter.save();
    painter.setPen(QPen());
    painter.setBrush(QColor(6, 128, 128, 96));
    painter.drawRect(0, 0, lo, h - 1);
    painter.drawRect(hi, 0, w - hi + 1, h - 1);
    painter.setPen(QPen(Qt::darkCyan, 2));
    painter.drawLine(lo, 0, lo, h - 1);
    if (hi != lo)
        painter.drawLine(hi, 0, hi, h - 1);
    painter.restore();
}

void WaveViewDrawingWidget::PaintOverlay(QPainter& painter)
{
    Paint(painter);
}

void WaveViewDrawingWidget::resizeEvent(QResizeEvent* event)
{
    DrawingWidget::resizeEvent(event);
    Q_EMIT SizeChanged();
}
