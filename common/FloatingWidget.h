// A panel that can be torn off its page into a window of its own and docked
// back: FloatingWidget is the panel, FloatingWidgetHost the place on the page
// that shows it docked, or a "Dock ... window." button while it floats.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QDialog;
class QDrag;
class QFrame;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

class FloatingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FloatingWidget(QWidget* parent = nullptr);
    ~FloatingWidget() override;

    // Forwards the mouse signals of the drag item (a DraggableLabel, say) as
    // this panel's own; null leaves the panel without a drag item.
    void SetDragItem(QObject* item);
    QObject* DragItem() const { return dragItem; }

    // The name of the panel, shown as the floating window's title.
    virtual QString Title() = 0;

Q_SIGNALS:
    void mousePressEventSignal(QMouseEvent* event);
    void mouseReleaseEventSignal(QMouseEvent* event);
    void mouseMoveEventSignal(QMouseEvent* event);
    void mouseDoubleClickEventSignal(QMouseEvent* event);

private:
    QPointer<QObject> dragItem;
};

class FloatingWidgetHost : public QWidget
{
    Q_OBJECT
public:
    // Mime type of the tear-off drag, which carries the host's picture and
    // position.
    static const char* const DragMimeType;
    // Mouse travel (Manhattan) beyond which pressing on the drag item tears
    // the panel off.
    static constexpr int TearOffDistance = 10;

    explicit FloatingWidgetHost(QWidget* parent = nullptr);
    // A floating panel goes with its host.
    ~FloatingWidgetHost() override;

    void SetName(const QString& name);
    QString Name() const { return name; }
    void AttachDragItem(QObject* panel);
    // The panel attached last.
    FloatingWidget* Widget() const { return panel; }

    bool IsFloating() const { return floatingWindow != nullptr; }
    QDialog* FloatingWindow() const { return floatingWindow; }
    QPushButton* DockButton() const { return dockButton; }

public Q_SLOTS:
    void dragItemMousePressEvent(QMouseEvent* event);
    void dragItemMouseReleaseEvent(QMouseEvent* event);
    void dragItemMouseMoveEvent(QMouseEvent* event);
    void dragItemMouseDoubleClickEvent(QMouseEvent* event);
    // Docks the panel back; safe when nothing floats.
    void Close(int result);
    void DockButtonClicked(bool checked);

protected:
    // The drag with the host's picture.
    QDrag* CreateDrag();
    // Runs the drag; blocks until it ends.
    virtual void ExecDrag(QDrag* drag);

private:
    void Float(bool maximised);
    void Dock();
    void ShowDockButton();
    void RemoveDockButton();

    bool pressed = false;
    QPoint pressPosition;
    QVBoxLayout* layout = nullptr;
    QDialog* floatingWindow = nullptr;
    QPointer<FloatingWidget> panel;
    QString name;
    QPushButton* dockButton = nullptr;
    QFrame* dockFrame = nullptr;
};
