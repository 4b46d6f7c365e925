// The drawing area of a column of the wave panel (the wave view's and the
// label views'). It composes its view's row images into one back buffer on
// the GUI thread, re-blitting only the rows flagged dirty, and turns every
// key, mouse, wheel and drag event into a user action (or a drag signal).
// The wave view's drawing widget also draws the zoom rubber band.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRecursiveMutex>
#include <QVector>
#include <QWidget>

#include <atomic>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QPainter;
class UserAction;
class WaveObject;

class DrawingWidget : public QWidget
{
    Q_OBJECT
public:
    // labelLock: the lock held while composing; not owned.
    DrawingWidget(QRecursiveMutex* labelLock, QWidget* parent = nullptr);
    ~DrawingWidget() override;

    // 1 name view, 2 value view, 4 wave view; sets the source of the
    // actions and lets the widget accept drops.
    void SetViewKind(int kind);
    int ViewKind() const { return viewKind; }
    // The source of this widget's actions.
    qint32 ActionSource() const;
    // The owning view's object list (read under the label lock) and minus
    // its vertical offset. Any thread.
    void SetObjects(QVector<WaveObject*>* objects, int yOffset);
    // The colour of rows without an object and of the empty tail.
    void SetBackground(const QColor& colour);
    QColor Background() const;
    const QImage& BackBuffer() const { return backBuffer; }
    // Where the pointer last moved inside the widget; false while it is
    // outside. Any thread.
    bool PointerX(int* x) const;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);
    void DragEnter(QDragEnterEvent* event);
    void DragMove(QDragMoveEvent* event);
    void DragDrop(QDropEvent* event);

protected:
    // Composes dirty rows into the back buffer and shows it.
    void paintEvent(QPaintEvent* event) override;
    // Drawn over the composed buffer, on the widget (the zoom band).
    virtual void PaintOverlay(QPainter& painter);
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Compose();

    int viewKind = 0;
    QVector<WaveObject*>* objectList = nullptr;
    int yOffset = 0;
    QImage backBuffer;
    QRecursiveMutex* labelLock;
    QColor background = Qt::black;
    std::atomic<int> pointerX{0};
    std::atomic<bool> pointerInside{false};
};

// The zoom rubber band of the wave view: pressed (51), dragging (52),
// ended (53). The panel drives it and reads the two pixels back.
class WaveViewZoom
{
public:
    enum States { Pressed = 51, Dragging = 52, Ended = 53 };

    void Set(int x, int state);
    void SetArea(const QRect& area) { zoomArea = area; }
    // Shades what lies outside the band, with a line at each end.
    void Paint(QPainter& painter) const;
    int State() const { return zoomState; }
    int Pixel1() const { return pixel1; }
    int Pixel2() const { return pixel2; }

private:
    int zoomState = 0;
    int pixel1 = 0;
    int pixel2 = 0;
    QRect zoomArea;
};

class WaveViewDrawingWidget : public DrawingWidget, public WaveViewZoom
{
    Q_OBJECT
public:
    using DrawingWidget::DrawingWidget;

Q_SIGNALS:
    void SizeChanged();

protected:
    void PaintOverlay(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;
};
