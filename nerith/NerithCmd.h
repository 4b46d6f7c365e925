// The command with which the main window asks NerithDockManager for a
// project operation; built on the caller's stack.
#pragma once

#include <QString>

enum class NerithCmdType : quint16 {
    CloseProject = 0x1001,
    ProjectFile = 0x1002,
};

struct NerithCmd
{
    NerithCmdType type = NerithCmdType::ProjectFile;
    // ProjectFile: the first flag set, in this order, chooses the operation.
    bool load = false;
    bool save = false;
    bool saveAs = false;
    bool close = false;
    QString fileName;  // load: the file; empty asks for one
};
