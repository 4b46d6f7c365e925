// What every program of the suite settles before its application object
// exists: where its windows go, and that a write beyond the file size limit
// fails instead of killing the process.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QCommandLineParser;

// Where a program's windows go.
enum class ProgramDisplay
{
    AsGiven,    // a display (DISPLAY, WAYLAND_DISPLAY) or a platform (QT_QPA_PLATFORM) is given
    Offscreen,  // none is given, and the start shows no window
    Missing     // none is given, and the start shows a window: it cannot
};

// A start that shows no window runs on the offscreen platform when no display
// is given (an empty variable counts as none); a start that shows one needs a
// display.
ProgramDisplay ChooseProgramDisplay(bool showsWindow, const QProcessEnvironment& environment);

// The process's arguments as text, before the application object exists.
QStringList ProgramArguments(int argc, char* argv[]);

// Whether a command line, read by a parser set up with the program's options,
// starts a window: not when it is in error (the parser reports the error once
// the application exists), asks for help, or sets one of the windowless
// options.
bool StartShowsWindow(QCommandLineParser& parser, const QStringList& arguments, const QStringList& windowlessOptions);

// Puts the choice into effect: Offscreen selects the offscreen platform;
// Missing prints on the error output "<program>: no display to show the window
// on (neither DISPLAY nor WAYLAND_DISPLAY is set)." and the hint on a line of
// its own (how to start without a window), and returns false: the program then
// ends with 1.
bool SetUpProgramDisplay(ProgramDisplay display, const QString& program, const QString& hint);

// A write beyond the file size limit (RLIMIT_FSIZE, as a full quota behaves)
// raises SIGXFSZ, which ends the process without a word. Ignored, the write
// fails with EFBIG ("File too large") and the writer's own error path reports
// it. Called first in every program's main.
void IgnoreFileSizeSignal();
