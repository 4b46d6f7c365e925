// Drives the fusion tool's window as a user does: typing into fields,
// clicking rows, answering its message boxes and file dialogs, picking
// from context menus, dragging signals between its pages.
#pragma once

#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <functional>

namespace MgWindowDriver {

inline void EnterText(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Looks for a widget every 5 ms and hands the first one found to act. A
// watch that saw nothing within 30 s gives up, so that it cannot answer a
// later test's widget.
template <typename T>
void WhenUp(std::function<T*()> find, std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(timer, &QTimer::timeout, [timer, find, act, since] {
        T* widget = find();
        if (!widget) {
            if (since->elapsed() > 30000) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(widget);
    });
    timer->start();
}

// Runs act once the next modal widget of type T is up (a box or a dialog
// opened by what the caller does next). The returned flag tells whether it
// ran.
template <typename T>
std::shared_ptr<bool> WhenModal(std::function<void(T*)> act)
{
    auto done = std::make_shared<bool>(false);
    WhenUp<T>([] { return qobject_cast<T*>(QApplication::activeModalWidget()); },
              [act, done](T* modal) {
                  *done = true;
                  act(modal);
              });
    return done;
}

inline std::shared_ptr<bool> AnswerBox(QMessageBox::StandardButton answer, QString* text = nullptr)
{
    return WhenModal<QMessageBox>([answer, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(answer)->click();
    });
}

inline std::shared_ptr<bool> AnswerFileDialog(const QString& path)
{
    return WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        QVERIFY(ZarTest::TypeFileName(dialog, path));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Triggers the entry of the next context menu that opens.
inline std::shared_ptr<bool> PickFromMenu(const QString& entry)
{
    auto done = std::make_shared<bool>(false);
    WhenUp<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                  [entry, done](QMenu* menu) {
                      for (QAction* action : menu->actions()) {
                          if (action->text() == entry) {
                              *done = true;
                              menu->close();
                              action->trigger();
                              return;
                          }
                      }
                      menu->close();
                  });
    return done;
}

// Clicks a row of a view (with Ctrl: adds it to the selection).
inline void ClickRow(QAbstractItemView* view, const QModelIndex& index, Qt::KeyboardModifiers modifiers = {})
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
}

// Presses the left button on a row and moves it beyond the start-drag
// distance; returns the data the view's drag carried (empty when it
// started none). Without a windowing system the drag itself ends at once.
inline QMimeData* DragRow(QAbstractItemView* view, const QModelIndex& index)
{
    const int before = view->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly).size();
    const QPoint start = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    const QPoint end = start + QPoint(QApplication::startDragDistance() + 10, 0);
    QMouseEvent move(QEvent::MouseMove, end, view->viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // The finished drag waits for the event loop to delete it.
    const QList<QDrag*> drags = view->findChildren<QDrag*>(QString(), Qt::FindDirectChildrenOnly);
    auto* copy = new QMimeData;
    if (drags.size() > before) {
        if (const QMimeData* data = drags.last()->mimeData()) {
            for (const QString& format : data->formats())
                copy->setData(format, data->data(format));
        }
    }
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    return copy;
}

// The drop of a drag's data on a widget, as the windowing system hands it
// over: enter, move, drop. True when the widget took it.
inline bool Drop(QWidget* target, QMimeData* data, const QPoint& at)
{
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace MgWindowDriver
