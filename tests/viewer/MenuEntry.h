// Finds a menu entry by the texts on the way to it, as a user clicks
// through the menus: {"&Tools", "&Zoom", "Zoom &In"}.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

inline QAction* MenuEntry(QMenuBar* bar, const QStringList& path)
{
    QList<QAction*> level = bar->actions();
    QAction* found = nullptr;
    for (const QString& name : path) {
        found = nullptr;
        for (QAction* action : level)
            if (action->text() == name)
                found = action;
        if (!found)
            return nullptr;
        if (found->menu())
            level = found->menu()->actions();
    }
    return found;
}
