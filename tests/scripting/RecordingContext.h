// A context below the root that takes every command it is offered: it
// records verb, full path and argument text, and answers with the path (or
// refuses an argument text of "refuse"), so tests see exactly what a Tcl
// command sent into the tree.
#pragma once

#include "common/ScriptCmd.h"
#include "scripting/TclConsoleWidget.h"
#include "scripting/chMain.h"

#include <QList>
#include <QString>

#include <functional>

class RecordingContext : public ScriptCmdHandler
{
public:
    struct Call
    {
        QString verb;
        QString path;
        QString args;
    };

    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override
    {
        calls.append({cmd.verb(), cmd.FullPath(), cmd.args()});
        cmd.setHandled(true);
        if (cmd.args() == QLatin1String("refuse"))
            reply.setError(-1, QStringLiteral("Refused by %1").arg(cmd.FullPath()));
        else
            reply.setResult(cmd.FullPath());
        if (onCommand)
            onCommand();
    }

    QList<Call> calls;
    // Runs on the GUI thread while the Tcl thread waits for the reply.
    std::function<void()> onCommand;
};

// A console page whose script commands reach a root with a recorder as its
// only child; the page goes first, before the tree it points at.
struct RecordedConsole
{
    RecordedConsole() : root(nullptr, nullptr)
    {
        root.AddContext(&recorder);
        page.SetCommandHandler(&root);
    }

    chMain root;
    RecordingContext recorder;
    TclConsoleWidget page;
};
