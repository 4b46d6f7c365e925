// Closes every modal dialog (message boxes included) that opens while it
// lives and remembers what it saw, so that a test on the GUI thread never
// blocks on one. A handler given for a dialog class answers that dialog
// instead (fills it in, accepts it); by default a message box is answered
// with `answer` (or Ok) and any other dialog is rejected.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

class ModalWatcher : public QObject
{
public:
    struct Seen
    {
        QString className;
        QString title;
        QString text;  // message boxes only
        QSize size;
    };
    using Handler = std::function<void(QDialog*)>;

    ModalWatcher()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &ModalWatcher::Check);
        timer.start();
    }

    // The dialog of that class (its metaObject()->className()) is handed to
    // the handler, which must close it.
    void On(const QString& className, const Handler& handler) { handlers.insert(className, handler); }

    QStringList Classes() const
    {
        QStringList names;
        for (const Seen& s : seen)
            names << s.className;
        return names;
    }

    QList<Seen> seen;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // Called with each dialog before it is answered (to look at it).
    std::function<void(QDialog*)> onShown;

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || !dialog->isVisible() || dialog == handled)
            return;
        handled = dialog;
        Seen s{QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(), QString(),
               dialog->size()};
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box)
            s.text = box->text();
        seen.append(s);
        if (onShown)
            onShown(dialog);
        const auto handler = handlers.find(s.className);
        if (handler != handlers.end()) {
            handler.value()(dialog);
        } else if (box) {
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->done(QMessageBox::Ok);
        } else if (dialog->inherits("QProgressDialog") || dialog->inherits("ZarProgressDialog")) {
            // A progress dialog closes itself when its work ends: rejecting
            // it would cancel the work (an import that a loaded machine made
            // slow enough to show its progress). Tests that cancel set a
            // handler.
        } else {
            dialog->reject();
        }
    }

    QTimer timer;
    QMap<QString, Handler> handlers;
    QPointer<QDialog> handled;
};
