// The edition of the main program this process runs as. Both editions are
// built from the same libraries; each program's main() picks its edition
// before anything reads settings, and everything else asks here.
#pragma once

#include <QString>

class AppEdition
{
public:
    enum Id { Kernwell = 0, DruneClient = 1 };

    static void Set(Id id);
    static Id Current();

    // The edition title: application name, QSettings application name,
    // window title and the texts that name the edition.
    static QString Title();
    static QString Title(Id id);

    // Organisation of the persisted settings, the same for both editions.
    static QString Organisation();
    // Build target letter shown after the title ("Zarnith Kernwell-A").
    static QString BuildTarget();
    // The FPGA vendor the program targets ("AMD").
    static QString Vendor();
    // Interface mode the edition acts on: "shell" for Kernwell, "headless"
    // for the client edition.
    static QString ActedUiMode();
};

// The program version shared by both editions and the orchestration program.
constexpr int AppVersionMajor = 2;
constexpr int AppVersionMinor = 5;
constexpr int AppVersionBuild = 2;
constexpr unsigned AppBuildNumber = 260930;

// "2.5.2"
QString AppVersionText();
// "Build 260930"
QString AppBuildText();
// The thread limit handed to Vivado: the setting Vivado/MaxThreadCount
// (32 when absent), but never more than the machine's ideal thread count.
unsigned VivadoThreadCount();
unsigned VivadoThreadCount(unsigned idealThreadCount);
