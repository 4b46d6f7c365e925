// The script contexts of the design-debugging page.
//
// "design_debugging" checks that a project is open, brings the page
// forward, names and selects capture units, and hands every other command
// to the capture unit whose tab is current (as a user addresses a unit by
// its tab) and then to the multi capture context. "capture_unit" is the
// context of one capture-unit page: it offers the rest of the path to the
// contexts of the page's panes. Neither keeps state: the current tab is the
// selection, shared with the user. GUI thread only.
#pragma once

#include "common/ScriptCmd.h"

class DesignDebugging;

class chDesignDebugging : public ScriptCmdHandler
{
public:
    // The page creates and keeps the context.
    explicit chDesignDebugging(DesignDebugging* page) : page(page) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    // capture_unit.name, capture_unit.select and the edit-probes check;
    // the cursor is on "capture_unit" and is left there.
    void HandleCaptureUnit(ScriptCmd& cmd, ScriptCmdReply& reply);
    // The probe actions that name a capture unit make its tab current
    // before the unit's data group context runs them; wrong counts are
    // refused here.
    void EditProbesCheck(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply);
    // With the multi capture tab current no capture unit is selected, so
    // none has a capture pending: the capture status reads as that tab's
    // own, "-" (what pollers of the status take for idle). The cursor is on
    // "capture_unit"; nothing else below it is answered there.
    void MultiCaptureStatus(ScriptCmd& cmd, ScriptCmdReply& reply);

    DesignDebugging* page;  // not owned
};

// Children, in the order they are offered a command: the data group, the
// capture settings, the trigger editor and the wave viewer contexts.
class chDesignDebuggingSingleCaptureUnit : public ScriptCmdHandler
{
public:
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;
};
