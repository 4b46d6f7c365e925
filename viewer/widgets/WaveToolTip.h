// The tooltip of the name and value columns: the full name, or the value,
// of the row under a pointer that rests there. Qt's own tooltip (QToolTip)
// shows it; this object times it. A request names a text to show once the
// pointer has rested ShowDelayMs, which then stays ShowForMs; each later
// request, a press, a wheel turn or the pointer leaving the column takes
// down what is shown or pending.
//
// It lives on the GUI thread; the panel hands it the requests of its
// action worker.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class DrawingWidget;

class WaveToolTip : public QObject
{
    Q_OBJECT
public:
    static constexpr int ShowDelayMs = 1000;
    static constexpr int ShowForMs = 3000;

    explicit WaveToolTip(QObject* parent = nullptr);
    ~WaveToolTip() override;

    // The drawing area of a column whose tooltips this shows: leaving it,
    // pressing or turning the wheel there takes the tooltip down.
    void Watch(DrawingWidget* column);
    // Takes down what is shown and, unless text is empty, shows text at
    // globalPosition (screen coordinates) over column once ShowDelayMs have
    // passed without another request. Ignored once the pointer has left
    // column: the request was on its way when it left.
    void Request(DrawingWidget* column, const QPoint& globalPosition, const QString& text);
    // Takes down the tooltip shown or pending.
    void Hide();

    // What is pending or shown: the text and where it was asked for.
    QString Text() const { return text; }
    QPoint Position() const { return position; }
    bool Pending() const { return showTimer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNow();

    QTimer showTimer;
    QTimer hideTimer;
    QPointer<DrawingWidget> over;
    QPoint position;
    QString text;
    bool shown = false;
};
