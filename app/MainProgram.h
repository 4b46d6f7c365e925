// The entry point shared by both editions of the main program: each
// program's own main() sets its edition and calls it.
#pragma once

#include "common/ProgramStart.h"

#include <QProcessEnvironment>
#include <QStringList>

// Creates the application and the main window and runs the event loop;
// returns the loop's exit code, or 1 when the program could not start (an
// option it cannot act on, no display for its window, its device database
// missing) or, run without window, Python API or script, could not load
// the project it was given.
int RunMainProgram(int argc, char** argv);

// Why a start with these arguments (the program path first) cannot go on,
// for the error output; empty when it can. -h, -help and -version print and
// end as they always do.
QString MainProgramRefusal(const QStringList& arguments);

// Where the program's windows go, decided before the application exists.
using MainProgramDisplay = ProgramDisplay;

// A start that shows no window (-h, -help, -version, -ui_mode headless) runs
// on the offscreen platform, whatever display is named; any other start
// needs one that opens (ChooseProgramDisplay). The arguments are the
// application's, the program path first.
MainProgramDisplay ChooseMainProgramDisplay(const QStringList& arguments, const QProcessEnvironment& environment,
                                            const DisplayProbe& opens = XDisplayOpens);
