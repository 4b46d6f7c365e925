// What every program of the suite settles before its application object
// exists: where its windows go, where its settings go, and that a write
// beyond the file size limit fails instead of killing the process.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;

// Where a program's windows go.
enum class ProgramDisplay
{
    AsGiven,      // the start shows a window, and the display or platform given can take it
    Offscreen,    // the start shows no window: whatever display is named, none is needed
    Missing,      // the start shows a window, and no display is named
    CannotOpen    // the start shows a window, and the X display named does not answer
};

// Whether the X display of that name (":71", "host:10.0") can be opened.
using DisplayProbe = std::function<bool(const QString& name)>;

// Connects to the X display and disconnects at once (libxcb, loaded at run
// time: a machine without it has no X display either). True when libxcb is
// not there, so that Qt's own platform plugin says what is missing.
bool XDisplayOpens(const QString& name);

// A start that shows no window runs on the offscreen platform, whatever
// DISPLAY or QT_QPA_PLATFORM say: Qt's X platform aborts the program when
// the display it names is gone (an ssh session whose forwarding ended, a
// closed Xvfb). A start that shows one needs a display: a platform other
// than X (offscreen, wayland) or a Wayland display is taken as given; an X
// display (QT_QPA_PLATFORM empty or xcb) is asked first whether it opens.
// An empty variable counts as none.
ProgramDisplay ChooseProgramDisplay(bool showsWindow, const QProcessEnvironment& environment,
                                    const DisplayProbe& opens = XDisplayOpens);

// The process's arguments as text, before the application object exists.
QStringList ProgramArguments(int argc, char* argv[]);

// Whether a command line, read by a parser set up with the program's options,
// starts a window: not when it is in error (the parser reports the error once
// the application exists), asks for help, or sets one of the windowless
// options.
bool StartShowsWindow(QCommandLineParser& parser, const QStringList& arguments, const QStringList& windowlessOptions);

// One line for each positional argument the parser was given, none of which
// any program of the suite takes: "<program>: argument '<text>' is no
// option and is ignored (see --help)." They are skipped, but not without a
// word (a file name given without its option would otherwise look taken).
QStringList IgnoredArgumentNotices(const QString& program, const QCommandLineParser& parser);

// Puts the choice into effect. Offscreen selects the offscreen platform for
// this process (ProgramApplicationCreated gives the children the
// environment back). Missing prints on the error output "<program>: no
// display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is
// set)." and "Set one, or start without a window: <hint>", CannotOpen
// "<program>: cannot open display <DISPLAY>." and "Start its server, name
// one that runs, or start without a window: <hint>", and returns false: the
// program then ends with 1.
bool SetUpProgramDisplay(ProgramDisplay display, const QString& program, const QString& hint);

// Called once the application object exists: the programs this one starts
// get the environment it was started with, the display choice being this
// process's own.
void ProgramApplicationCreated();

// Where a program's per-user files go (QSettings and the application data
// folder): without HOME and without the XDG folder variables they would
// land at the file system's root ("/.config/ZARNITH Labs/..."). Fallbacks
// names the XDG variables that then need a folder of the run's own: those
// not set while HOME is not set.
QStringList ProgramHomeFallbacks(const QProcessEnvironment& environment);
// The folder below which the settings (XDG_CONFIG_HOME, else
// $HOME/.config) or the per-user data (XDG_DATA_HOME, else
// $HOME/.local/share) would be written when it cannot be written: the first
// folder on the way that exists is no folder or takes no new entries. Empty
// when both can be written (or when HOME is not set). The reason goes to why.
QString UnwritableProgramHome(const QProcessEnvironment& environment, QString* why);

// Applies both before the application exists: the fallbacks point at a
// private folder (0700) of this run, removed when the process ends, and the
// program says once on the error output "<program>: no HOME is set:
// settings are not kept after this run." ("per-user files are" when
// XDG_CONFIG_HOME names the settings' folder); a home that cannot be written
// gets "<program>: settings cannot be written to '<folder>' (<why>): they
// are not kept after this run." and nothing else changes (what is there is
// still read).
void SetUpProgramHome(const QString& program);

// A line for whoever started the program, on the error output.
void SayOnErrorOutput(const QString& line);

// A write beyond the file size limit (RLIMIT_FSIZE, as a full quota behaves)
// raises SIGXFSZ, which ends the process without a word. Ignored, the write
// fails with EFBIG ("File too large") and the writer's own error path reports
// it. Part of SetUpProgramProcess.
void IgnoreFileSizeSignal();

// What a program started as a service manager, cron or a pipeline starts it
// needs settled before it opens anything; called first in every program's
// main:
// - descriptors 0, 1 and 2 are open: each that is closed is opened on
//   /dev/null. Left closed, the first file, pipe or socket the program
//   opens would take the number, and whatever is written to the output or
//   the error output (Qt's own warnings included) would go into it;
// - SIGPIPE is ignored: a write to an output whose reader has gone (`prog
//   2>&1 | head`, a journal that went away) fails with EPIPE, and the
//   program goes on as with a closed output, instead of ending by the
//   signal;
// - SIGXFSZ is ignored (IgnoreFileSizeSignal).
// The programs a program starts get SIGPIPE's default back (QProcess resets
// it in the child, and so does the host mediator stand-in).
void SetUpProgramProcess();
