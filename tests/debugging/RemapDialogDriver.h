// Drives the probe remapping dialog as a user does while it runs modally:
// steps queued before exec run inside its event loop, and the boxes and
// file dialogs it opens are answered when they appear.
#pragma once

#include "ZarTestFileDialog.h"

#include "debugging/DataProbesRemapping.h"
#include "debugging/RemapDataGroupTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>

#include <functional>

namespace RemapDialogDriver {

inline QPushButton* Button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QLatin1String(name));
}

// Clicks the name cells of the rows in the dialog's current table, the
// first plainly and the others with Control held.
inline void ClickRows(DataProbesRemapping* dialog, const QList<int>& rows)
{
    RemapDataGroupTable* table = dialog->CurrentTable();
    for (int i = 0; i < rows.size(); ++i) {
        const QRect rect = table->visualRect(table->Model()->index(rows.at(i), RemapDataGroupModel::NameColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                          rect.center());
    }
}

// Runs handler on the next modal widget of type T that is not except, once.
template <typename T>
void OnNextModal(const std::function<void(T*)>& handler, QWidget* except = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, handler, except]() {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal || modal == except || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        handler(modal);
    });
    timer->start();
}

// Presses the button of the next message box and records its text.
inline void AnswerNextBox(QMessageBox::StandardButton answer, QString* text = nullptr)
{
    OnNextModal<QMessageBox>([answer, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(answer)->click();
    });
}

// Chooses the path in the next file dialog, or cancels it for an empty path.
inline void ChooseInNextFileDialog(const QString& path)
{
    OnNextModal<QFileDialog>([path](QFileDialog* fileDialog) {
        if (path.isEmpty()) {
            fileDialog->reject();
            return;
        }
        QVERIFY(ZarTest::TypeFileName(fileDialog, path));
        // As the Open button does: the file dialog checks the choice first.
        static_cast<QDialog*>(fileDialog)->accept();
    });
}

// Queues the steps into the dialog's own event loop and runs it; returns
// exec's answer.
inline int Run(DataProbesRemapping& dialog, const std::function<void()>& steps)
{
    QTimer::singleShot(0, &dialog, steps);
    return dialog.exec();
}

}  // namespace RemapDialogDriver
