#include "chSyrinth.h"

void chSyrinth::Handle(ScriptCmd& cmd, ScriptCmdReply& reply)
{
    if (beforeCommand)
        beforeCommand();
    if (cmd.CurrentContext() == Name() && cmd.Advance(1) == 0) {
        ScriptCmdHandler::Handle(cmd, reply);
        cmd.Back(1);
    }
    if (!cmd.handled())
        ScriptCmdHandler::Handle(cmd, reply);
}
