// The script command classes with nothing but the common library on the link
// line: when they come to need the Tcl shell or the gRPC server again, this
// program stops linking, and the CTest case that reads its link command
// fails.
#include "common/ScriptCmd.h"

#include <cstdio>

namespace {

class ProbeContext : public ScriptCmdContext
{
public:
    ProbeContext() : ScriptCmdContext(QStringLiteral("probe"))
    {
        table.Property(QStringLiteral("width"), [](ScriptCmd& cmd, ScriptCmdReply& reply) {
            reply.setResult(cmd.verb() + QLatin1Char(' ') + cmd.FullPath());
        });
    }
};

}  // namespace

int main()
{
    ScriptCmdHandler root;
    ProbeContext probe;
    root.AddContext(&probe);

    ScriptCmd cmd(QStringLiteral("get_property"), QStringLiteral("probe.width"), QString());
    ScriptCmdReply reply;
    root.Handle(cmd, reply);
    if (!cmd.handled() || reply.code() != 0 || reply.result() != QLatin1String("get_property probe.width")) {
        std::fprintf(stderr, "the probe context did not answer: '%s'\n", qPrintable(reply.result()));
        return 1;
    }

    ScriptCmd other(QStringLiteral("execute"), QStringLiteral("nowhere"), QString());
    ScriptCmdReply none;
    root.Handle(other, none);
    if (other.handled()) {
        std::fprintf(stderr, "a context answered a path that is not its own\n");
        return 1;
    }
    return 0;
}
