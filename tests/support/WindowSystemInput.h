// Input that reaches the program as the window system hands it over. On X11
// a title bar's close (WM_DELETE_WINDOW) and every click and key are user
// input: while the GUI thread waits in a loop that excludes user input they
// stay queued, where a test's direct call would be served at once. So the
// act is posted behind an input event of the window system's queue and runs
// only when that event is delivered.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace ZarTest {

namespace WindowSystemInputDetail {

class RunOnKey : public QObject
{
public:
    RunOnKey(QWindow* window, std::function<void()> act) : QObject(window), act(std::move(act)) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Key || !act)
            return false;
        const std::function<void()> run = std::move(act);
        act = nullptr;
        deleteLater();
        run();
        return true;
    }

    // A key no keyboard has and no shortcut names.
    static constexpr int Key = Qt::Key_F35;

private:
    std::function<void()> act;
};

}  // namespace WindowSystemInputDetail

// Runs act once the window would be given user input from the window system.
inline void AsUserInput(QWindow* window, std::function<void()> act)
{
    auto* runner = new WindowSystemInputDetail::RunOnKey(window, std::move(act));
    window->installEventFilter(runner);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, QEvent::KeyPress, WindowSystemInputDetail::RunOnKey::Key, Qt::NoModifier);
}

// The window's title bar close, as the window system delivers it.
inline void CloseAsTheWindowSystem(QWindow* window)
{
    QPointer<QWindow> target(window);
    AsUserInput(window, [target] {
        if (target)
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(target);
    });
}

}  // namespace ZarTest
