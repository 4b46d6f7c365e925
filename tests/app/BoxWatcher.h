// Closes every message box that opens while it lives and remembers what it
// showed, so that a test on the GUI thread never blocks on a modal box. A box
// that offers the button set as answer is closed by that button.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

class BoxWatcher : public QObject
{
public:
    struct Seen
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QWidget* parent;
        QMessageBox::StandardButtons buttons;
    };

    BoxWatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    seen.append({box->icon(), box->windowTitle(), box->text(), box->parentWidget(),
                                 box->standardButtons()});
                    if (QAbstractButton* button = box->button(answer))
                        button->click();
                    else
                        box->done(QMessageBox::Ok);
                    // The answer may close windows: the list is stale now.
                    break;
                }
            }
        });
        timer.start();
    }

    QList<Seen> seen;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;

private:
    QTimer timer;
};
