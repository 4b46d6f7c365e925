// The script context core_insertion.capture_configuration of the capture
// units page, with its children capture_units (cross-triggering) and
// capture_unit (the properties of the capture unit shown). Replies name
// what was set; a refused value answers with code -1.
#pragma once

#include "common/ScriptCmd.h"

#include <memory>

class CaptureUnits;

class chCiCaptureCfg : public ScriptCmdContext
{
public:
    explicit chCiCaptureCfg(CaptureUnits* page);
    ~chCiCaptureCfg() override;

private:
    CaptureUnits* page;  // not owned; the page owns the context
    std::unique_ptr<ScriptCmdContext> captureUnitsContext;
    std::unique_ptr<ScriptCmdContext> captureUnitContext;
};
