// Sends one script command through a context tree, as the Tcl shell and the
// Python API do, and gives back the reply.
#pragma once

#include "common/ScriptCmd.h"

namespace ScriptTest {

inline ScriptCmdReply Run(ScriptCmdHandler& root, const QString& verb, const QString& path,
                          const QString& args = QString())
{
    ScriptCmd cmd(verb, path, args);
    ScriptCmdReply reply;
    root.Handle(cmd, reply);
    return reply;
}

}  // namespace ScriptTest
