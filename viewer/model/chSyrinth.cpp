#include "chSyrinth.h"

void chSyrinth::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    // Only for commands that may reach the export dialog.
    if (beforeCommand && (cmd.CurrentContext() == Name() || cmd.CurrentContext() == QLatin1String("export_waves")))
        beforeCommand();
    if (cmd.CurrentContext() == Name() && cmd.Advance(1) == 0) {
        ScriptCmdHandler::Handle(cmd, reply);
        cmd.Back(1);
    }
    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
}
