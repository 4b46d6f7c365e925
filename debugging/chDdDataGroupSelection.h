// The script context "data_group" of one capture-unit page: reads and
// chooses the data group shown by the page's data group panel and edits how
// that group's probes are presented (make and split buses, rename, restore,
// apply a remapping file, list the probes), always through the panel's own
// operations, so the project changes as when the user edits it.
//
// Offsets name probes as the probe listing does: the sum of the widths of
// the probes before the one meant. Every failure answers code -1 (the
// panel's own codes only choose the message). GUI thread only.
#pragma once

#include "common/ScriptCmd.h"

class DataGroupSelectionWidget;

class chDdDataGroupSelection : public ScriptCmdContext
{
public:
    // The panel creates and keeps the context.
    explicit chDdDataGroupSelection(DataGroupSelectionWidget* panel);

    // The message of a probe operation's code; op names the action
    // ("make_bus", "rename", "restore", "split_bus"), name the probe the
    // panel reported.
    static QString CodeMessage(quint32 code, const QString& op, const QString& name);

protected:
    void HandleBelow(ScriptCmd& cmd, ScriptCmdReply& reply) override;

private:
    void EditProbes(const QString& action, ScriptCmd& cmd, ScriptCmdReply& reply);
    void MakeBus(const QStringList& pieces, ScriptCmdReply& reply);
    void Rename(const QStringList& pieces, ScriptCmdReply& reply);
    void Restore(const QStringList& pieces, ScriptCmdReply& reply);
    void SplitBus(const QStringList& pieces, ScriptCmdReply& reply);

    DataGroupSelectionWidget* panel;  // not owned
};
