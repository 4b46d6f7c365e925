// Nerith's command line: the standard help option and --project
// <projectFile>, "Load a project file.".
#pragma once

#include <QString>
#include <QStringList>

struct NerithOptions
{
    bool projectGiven = false;
    QString project;
};

// Processes the arguments (the program's name first) with Qt's parser in
// its default mode: help and unknown options end the process there, with
// the parser's own output and exit code. Needs the application object.
NerithOptions ParseNerithCommandLine(const QStringList& arguments);
// Arguments that are no option, one line each for the error output; they
// are ignored. Needs no application object.
QStringList NerithCommandLineNotices(const QStringList& arguments);

// Whether a start with these arguments (the program's name first) shows the
// window: every start but help and a command line in error. Needs no
// application object.
bool NerithShowsWindow(const QStringList& arguments);
