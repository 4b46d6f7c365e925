// The fusion tool's one command-line parser, built and processed on first
// use from the arguments the entry hands in; later users read its options.
#pragma once

#include <QString>
#include <QStringList>

namespace MgCommandLine {

// Builds and processes the parser (once): help and command-line errors end
// the process there (exit code 0 and 1). Needs the application object.
void Init(const QStringList& arguments);
bool IsSet(const QString& option);
// Whether a start with these arguments (the program's name first) shows the
// window: not for help, a headless run (--project), --offscreen or a command
// line in error. Needs no application object.
bool ShowsWindow(const QStringList& arguments);
// The option's value; empty when it is not set or has none.
QString Value(const QString& option);
// Why the options given cannot be acted on, naming the option ("Mergent:
// --project needs the name of a configuration file."); empty when they
// can. The program then ends with 1 before it reads or writes anything.
QString Refusal();
// Arguments that are no option, one line each for the error output; they
// are ignored.
QStringList Notices();

}  // namespace MgCommandLine
