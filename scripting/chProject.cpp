#include "chProject.h"

chProject::chProject(QWidget* mainWindow) : mainWindow(mainWindow) {}

chProject::~chProject() = default;

void chProject::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (cmd.CurrentContext() != QLatin1String("project"))
        return;
    // The project commands (new, open, save, save_as, close, transfer,
    // changed) are served through the main window's project operations;
    // until they are, every name on this path is answered as not supported.
    cmd.Advance(1);
    NotSupported(cmd, reply);
}
