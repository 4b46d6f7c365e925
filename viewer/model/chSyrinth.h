// The viewer's script context "wave_viewer". A host adds it below its own
// context (the capture-unit context of the main program), so that commands
// reach the viewer's own contexts below it, such as the export dialog's
// "export_waves".
#pragma once

#include "common/ScriptCmd.h"

#include <QString>

#include <functional>

class chSyrinth : public ScriptCmdHandler
{
public:
    static QString Name() { return QStringLiteral("wave_viewer"); }

    // A command whose current segment is "wave_viewer" is offered to the
    // children with the cursor past it. When none takes it, it is offered to
    // them once more with the cursor where it was, so a child is also
    // reached by its own name at the window's level.
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    // Run before a command for "wave_viewer" or its "export_waves" (the
    // window brings its export dialog up to date with the panel).
    void SetBeforeCommand(std::function<void()> before) { beforeCommand = std::move(before); }

private:
    std::function<void()> beforeCommand;
};
