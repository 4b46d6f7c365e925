// Halvern's command line: --start <startMode> (Welcome, Drune or Probe),
// --file <projectFile>, --headless and --port <portNr>, with the standard
// help option. The parser lives on main's stack for the whole run; the main
// window reads it in its start-up step.
#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// The start option as a number; any text other than "Drune" and "Probe"
// (compared exactly) is Welcome.
enum class StartMode : int { Welcome = 0, Drune = 1, Probe = 2 };

// Configures the parser and processes the arguments (the program's name
// first; argv's entries read as UTF-8). Help prints the usage and ends the
// process with 0, an unknown option or a missing value prints the error and
// ends it with 1. Needs the application object.
void BuildCommandLineParser(QCommandLineParser& parser, int argc, char** argv);
void BuildCommandLineParser(QCommandLineParser& parser, const QStringList& arguments);

// Whether a start with these arguments (the program's name first) shows the
// window: not for help, --headless or a command line in error. Needs no
// application object.
bool CommandLineShowsWindow(const QStringList& arguments);

bool CommandLinePortSet(const QCommandLineParser& parser);
bool CommandLineHeadless(const QCommandLineParser& parser);
StartMode CommandLineStartMode(const QCommandLineParser& parser);
// The value as a base-10 number cut to its low 16 bits (70000 gives 4464);
// text that is no number gives 0.
quint16 CommandLinePort(const QCommandLineParser& parser);
// Empty when the option is absent.
QString CommandLineProjectFile(const QCommandLineParser& parser);

// Why the options cannot be acted on, for the error output ("Halvern:
// --port 'abc' is not a port number (1 to 65535)."); empty when they can.
// The program then ends with 1 before its window exists: a port value that
// is no port would have the API served where nobody asked (abc as 0, a port
// the system picks; 70000 cut to 4464).
QString CommandLineRefusal(const QCommandLineParser& parser);
// What the command line gave that means nothing, one line each for the
// error output: a start mode that is none of Welcome, Drune and Probe (the
// start goes on as Welcome), and arguments that are no option.
QStringList CommandLineNotices(const QCommandLineParser& parser);
