// The script context of the "Multi Capture" tab,
// design_debugging.capture_control.multi_capture: starts the named capture
// units together (start: on their triggers, single: at once) and stops
// them, by ticking the tab's boxes and pressing its buttons, so a scripted
// multi capture is the one the tab starts. GUI thread only.
#pragma once

#include "common/ScriptCmd.h"

class MultiCaptureWidget;

class chDdMultiCapture : public ScriptCmdHandler
{
public:
    // The tab creates and keeps the context.
    explicit chDdMultiCapture(MultiCaptureWidget* tab) : tab(tab) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

    // The capture-unit names of a start argument: white space collapsed,
    // then split at commas with empty pieces dropped; a blank beside a
    // comma stays part of the name.
    static QStringList UnitNames(const QString& args);

private:
    void Run(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply);

    MultiCaptureWidget* tab;  // not owned
};
