// Finds a menu entry by the texts on the way to it, as a user clicks
// through the menus: {"&Tools", "&Zoom", "Zoom &In"}; and a toolbar button
// by the tooltip a user reads on it.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolButton>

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

// The button below window (its toolbar's) whose tooltip is toolTip.
inline QToolButton* ToolbarButton(QWidget* window, const QString& toolTip)
{
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (button->toolTip() == toolTip)
            return button;
    return nullptr;
}
