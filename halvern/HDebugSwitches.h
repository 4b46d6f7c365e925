// Debug switches of Halvern, read from "DbgCfg.ini" beside the program at
// every use (nothing is cached): lines "Key = true". ShowLocalClient shows
// the windows of the unit clients and fusion tools started locally;
// KeepMergentCfg keeps the fusion configuration written for a run;
// KeepMergentRunning keeps the fusion tool open until the user confirms.
#pragma once

#include <QString>

class HDebugSwitches
{
public:
    // Reads the file beside the program.
    HDebugSwitches();
    // Reads the given file (tests).
    explicit HDebugSwitches(const QString& path);

    bool keepMergentCfg = false;
    bool showLocalClient = false;
    bool keepMergentRunning = false;

    // "DbgCfg.ini" beside the program, or the file ZAR_TEST_DEBUG_SWITCHES
    // names.
    static QString FilePath();

private:
    void Read(const QString& path);
};
