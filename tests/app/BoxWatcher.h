// Closes every message box that opens while it lives and remembers what it
// showed, so that a test on the GUI thread never blocks on a modal box.
#pragma once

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
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer.start();
    }

    QList<Seen> seen;

private:
    QTimer timer;
};
