// The script contexts of the trigger editor of one capture unit:
// "trigger" and "qualification" (the two tabs), below each the AND and OR
// equations ("and", "or") and the output logic ("output"). Each pane of the
// editor creates and keeps its own context, and a context reaches the ones
// below through its pane's members, so a script edits the equations through
// the very operations the user's clicks run, and the panes store them in
// the capture unit's configuration. None keeps state: the current tab, the
// rows and the selected rows are the panes'. GUI thread only.
#pragma once

#include "common/ScriptCmd.h"

class DualEquationWidget;
class EquationWidget;
class TriggerAndQualificationWidget;
class TULogic;

// "trigger" and "qualification": the tabs, then the equation pair of each.
class chDdTriggerAndQualificationWidget : public ScriptCmdHandler
{
public:
    explicit chDdTriggerAndQualificationWidget(TriggerAndQualificationWidget* pane) : pane(pane) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    TriggerAndQualificationWidget* pane;  // not owned
};

// One equation pair: "and", "or" and "output".
class chDdDualEquationWidget : public ScriptCmdHandler
{
public:
    explicit chDdDualEquationWidget(DualEquationWidget* pane) : pane(pane) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    DualEquationWidget* pane;  // not owned
};

// One equation: its rows ("all_names", "remove_all") and the selected rows
// ("signal" add, select, remove, name, enable, operation, radix).
class chDdEquationWidget : public ScriptCmdHandler
{
public:
    explicit chDdEquationWidget(EquationWidget* pane) : pane(pane) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    // Runs the entry of the "signal" property or action; false when the
    // name and verb name none.
    bool HandleSignal(const QString& name, ScriptCmd& cmd, ScriptCmdReply& reply);
    void SetOperation(const QString& args, ScriptCmdReply& reply);
    void SetRadix(const QString& args, ScriptCmdReply& reply);

    EquationWidget* pane;  // not owned
};

// The output logic of one pair: the gate inversions, the combining gate,
// its inversion and the qualification of the output.
class chDbTULogic : public ScriptCmdHandler
{
public:
    explicit chDbTULogic(TULogic* logic) : logic(logic) {}
    void Handle(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    TULogic* logic;  // not owned
};
