// Acting on a modal dialog from within its own event loop: a test arms a
// step, then runs the code that shows the dialog.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

// Runs step on the modal dialog of that class as soon as one is shown.
template <typename Dialog>
void WhenShown(const std::function<void(Dialog*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(dialog);
    });
    timer->start();
}

// Presses the named button of a dialog.
inline bool Press(QWidget* dialog, const char* button)
{
    auto* pushButton = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    if (pushButton)
        pushButton->click();
    return pushButton != nullptr;
}

template <typename Dialog>
void PressWhenShown(const char* button)
{
    WhenShown<Dialog>([button](Dialog* dialog) { Press(dialog, button); });
}
