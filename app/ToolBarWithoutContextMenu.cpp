#include "ToolBarWithoutContextMenu.h"

ToolBarWithoutContextMenu::ToolBarWithoutContextMenu(QWidget* parent) : QToolBar(parent)
{
}

ToolBarWithoutContextMenu::~ToolBarWithoutContextMenu() = default;

void ToolBarWithoutContextMenu::contextMenuEvent(QContextMenuEvent* event)
{
    // Taken here (the event stays accepted), so it never reaches the main
    // window, whose handler would pop up the tool-bar menu.
    Q_UNUSED(event);
}
