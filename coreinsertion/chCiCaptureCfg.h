// The script context core_insertion.capture_configuration of the capture
// units page: the IP type, the cross-triggering settings (capture_units),
// the selected capture unit (capture_unit), its data groups (data_group)
// with the probes of the shown group (data_group.probes) and three queries
// of the user's netlist (data_group.cells). It addresses what the tree has
// selected, as the page does, and goes through the page's own operations,
// so a script meets the same limits and runs the same handlers as a user.
// A failure answers with code -1 and its text; a name or verb that is not
// listed stays unhandled.
#pragma once

#include "common/ScriptCmd.h"

#include <memory>

class CaptureUnits;
class IPTree;

class chCiCaptureCfg : public ScriptCmdContext
{
public:
    explicit chCiCaptureCfg(CaptureUnits* page);
    ~chCiCaptureCfg() override;

private:
    void NameProperty(ScriptCmdTable& entries, std::function<bool(IPTree*)> isCurrent, const QString& refusal,
                      const QString& done);
    void AddCrossTriggering(ScriptCmdTable& entries);
    void AddCaptureUnit(ScriptCmdTable& entries);
    void AddCaptureUnitCounts(ScriptCmdTable& entries);
    void AddDataGroup(ScriptCmdTable& entries);
    void AddCells(ScriptCmdTable& entries);
    void AddProbes(ScriptCmdTable& entries);

    CaptureUnits* page;  // not owned; the page owns the context
    std::unique_ptr<ScriptCmdContext> captureUnitsContext;
    std::unique_ptr<ScriptCmdContext> captureUnitContext;
    std::unique_ptr<ScriptCmdContext> dataGroupContext;
    std::unique_ptr<ScriptCmdContext> cellsContext;
    std::unique_ptr<ScriptCmdContext> probesContext;
};

// What the options of data_group.cells.get_nets ask for. Pieces are taken
// from the front: -clock, -cell <path>, -mark_debug, -regs_only,
// -hierarchical, -filter <wildcards>, -regexp <expression>, -nocase (only
// after -regexp); any other piece is the search's name pattern, a later one
// replacing an earlier one. A value that begins with "-" counts as missing.
// Every option error adds one line to errors, and the search is then not
// made. One pair of double quotes around the whole text (as the procedure
// pack sends a single word holding blanks) is dropped first.
struct GetNetsOptions
{
    bool clocks = false;
    QString cell;
    bool markDebugOnly = false;
    bool registersOnly = false;
    bool filterGiven = false;
    bool hierarchical = false;
    int matchType = 0;  // NetSearchFilter::MatchType
    QString namePattern;
    QString filterPattern;
    QString errors;
};
GetNetsOptions ParseGetNetsOptions(const QString& text);
