// Acting on the net connection dialog from within its modal loop: the step
// runs once the dialog has built its design hierarchy, and the dialog is
// closed afterwards whatever the step did, so a failed check ends the test
// instead of leaving it waiting.
#pragma once

#include "coreinsertion/NetConnectionsDialog.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

inline void OnNetDialog(const std::function<void(NetConnectionsDialog*)>& step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<NetConnectionsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("DesignHierarchy_treeWidget"));
        auto* status = dialog->findChild<QLabel*>(QStringLiteral("status_label"));
        if (!tree || tree->topLevelItemCount() == 0 || status->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        step(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}
