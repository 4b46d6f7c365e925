// The project load's questions answered with dialogs: the target platform
// dialog for a project that names no platform, and a question box before a
// project's Vivado installation replaces the one in the settings. A program
// with a window installs one instance for its whole run (Install); while
// message boxes are off (shell, headless, Python API) nothing is asked.
#pragma once

#include "config/CfgDB.h"

class CfgDBGuiQuestions : public CfgDBQuestions
{
public:
    // Installs the process-wide instance as the project's questions.
    static void Install();

    bool CanAsk() const override;
    void SelectTargetPlatform(CfgDB& project) override;
    bool ReplaceEdaToolPath(const QString& projectPath, const QString& settingPath) override;

    static QString EdaToolPathQuestion(const QString& projectPath, const QString& settingPath);
};
