// The script context capture_control of one capture unit's page. It works
// only through the page's capture settings panel: sets change the panel's
// fields as typing or clicking would, actions press its run buttons, so a
// scripted capture takes the road of one started from the page and uses the
// same settings. The panel creates the context and keeps it.
//
//   capture_control.<action>            execute: configure, start, single,
//                                       stop, download_data, get_capture_range
//   capture_control.data.<property>     get and set the capture size
//   capture_control.trigger.<property>  get and set trigger position, counters
//                                       and cross-triggering
//   capture_control.status.<property>   get the latest progress
//   capture_control.auto_export.<property> get and set the export after a
//                                       capture
#pragma once

#include "common/ScriptCmd.h"

#include <memory>

class CaptureSettingsWidget;
struct CaptureRangeRecord;
struct CaptureRangesReply;

class chDdCaptureSettings : public ScriptCmdContext
{
public:
    explicit chDdCaptureSettings(CaptureSettingsWidget* panel);
    ~chDdCaptureSettings() override;

    CaptureSettingsWidget* Panel() const { return panel; }

    // The panel's capture ranges as the Python API's record carries them.
    static CaptureRangeRecord RangeRecord(const CaptureRangesReply& reply);
    // A status text as scripts read it: every markup tag removed.
    static QString PlainText(const QString& markup);

private:
    void AddActions();
    void AddDataProperties();
    void AddTriggerProperties();
    void AddStatusProperties();
    void AddAutoExportProperties();
    // False (answered) while the debug IP is not identified.
    static bool IpConnected(ScriptCmdReply& reply);

    CaptureSettingsWidget* panel;  // not owned; the panel owns the context
    std::unique_ptr<ScriptCmdContext> data;
    std::unique_ptr<ScriptCmdContext> trigger;
    std::unique_ptr<ScriptCmdContext> status;
    std::unique_ptr<ScriptCmdContext> autoExport;
};
