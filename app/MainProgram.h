// The entry point shared by both editions of the main program: each
// program's own main() sets its edition and calls it.
#pragma once

#include "common/ProgramStart.h"

#include <QProcessEnvironment>
#include <QStringList>

// Creates the application and the main window and runs the event loop;
// returns the loop's exit code, or 1 when the program could not start (no
// display for its window, its device database missing) or, run without
// window, Python API or script, could not load the project it was given.
int RunMainProgram(int argc, char** argv);

// Where the program's windows go, decided before the application exists.
using MainProgramDisplay = ProgramDisplay;

// A start that shows no window (-h, -help, -version, -ui_mode headless) runs
// on the offscreen platform when no display is given; any other start needs
// one. The arguments are the application's, the program path first.
MainProgramDisplay ChooseMainProgramDisplay(const QStringList& arguments, const QProcessEnvironment& environment);
