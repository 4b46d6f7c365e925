// Labels used as picture buttons and as drag handles.
#pragma once

#include <QLabel>

class QMouseEvent;

// A label that acts as a button (Clicked) or, when toggleable, as a toggle
// (Toggled with the new state). It looks sunken while pressed.
class ClickableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ClickableLabel() override;

    // Stores the flag as the toggle state, restyles, and enables or disables
    // the label.
    void setEnabled(bool enabled);
    // Toggle mode on or off; the toggle state is cleared.
    void SetToggleable(bool toggleable);
    void SetHoverHighlight(bool highlight);
    // Whether the label shows a sunken border while the mouse is pressed on
    // it (on by default; off for pictures that act as links).
    void SetSunkenWhenPressed(bool sunken);

    bool IsToggleable() const { return toggleable; }
    bool IsToggled() const { return on; }

Q_SIGNALS:
    void Clicked();
    void Toggled(bool enabled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Restyle();

    bool toggleable = false;
    bool hoverHighlight = false;
    bool on = false;
    bool sunkenWhenPressed = true;
    bool pressed = false;
};

// A label that reports its mouse events, as the drag handle of a floating
// panel.
class DraggableLabel : public QLabel
{
    Q_OBJECT
public:
    explicit DraggableLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~DraggableLabel() override;

Q_SIGNALS:
    void mousePressEventSignal(QMouseEvent* event);
    void mouseReleaseEventSignal(QMouseEvent* event);
    void mouseMoveEventSignal(QMouseEvent* event);
    void mouseDoubleClickEventSignal(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
