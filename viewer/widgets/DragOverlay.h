// The image of a drag, drawn by a floating window that follows the cursor
// over the application's widgets: the platform's own drag image is not
// shown on every desktop, and a drag of many rows needs to be seen.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QDrag;

class DragOverlayWindow : public QWidget
{
    Q_OBJECT
public:
    DragOverlayWindow();
    void SetPixmap(const QPixmap& value);
    const QPixmap& Pixmap() const { return pixmap; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap pixmap;
};

// One per process, while a drag runs (GUI thread only).
class DragOverlay : public QObject
{
    Q_OBJECT
public:
    // Gives the drag its pixmap and hot spot and shows the overlay.
    static void SetDragPixmap(QDrag* drag, const QPixmap& pixmap, const QPoint& hotSpot);
    static void Show(const QPixmap& pixmap, const QPoint& hotSpot);
    static void Hide();
    // The last global cursor position seen during a drag.
    static QPoint LastDragPos();
    // The window while the overlay is shown, else null.
    static DragOverlayWindow* Window();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DragOverlay() = default;
    ~DragOverlay() override;

    DragOverlayWindow* window = nullptr;
    QPoint hotSpot;
};
