// The main window's tool bar: a right click on it opens no menu, so the
// window's standard menu for hiding tool bars is not offered there.
#pragma once

#include <QToolBar>

class ToolBarWithoutContextMenu : public QToolBar
{
    Q_OBJECT
public:
    explicit ToolBarWithoutContextMenu(QWidget* parent);
    ~ToolBarWithoutContextMenu() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
