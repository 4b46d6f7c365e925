// The project context of the script command tree (path "project"): the
// project commands act on the main window, which owns the project.
#pragma once

#include "common/ScriptCmd.h"

#include <QPointer>
#include <QWidget>

class chProject : public ScriptCmdHandler
{
public:
    explicit chProject(QWidget* mainWindow);
    ~chProject() override;

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    QWidget* MainWindow() const { return mainWindow; }

private:
    QPointer<QWidget> mainWindow;
};
