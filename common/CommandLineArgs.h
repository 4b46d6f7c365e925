// The main program's command line: one process-wide record, parsed the first
// time it is asked for. The main window reads it on its first event-loop turn;
// the Vivado link reads the server address and port from it.
#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

class CommandLineArgs
{
public:
    // Receives what -h, -help and -version print (standard output in the
    // process-wide record) or a parse error (standard error).
    using Printer = std::function<void(const QString&)>;

    // Port of the Python API when -python_api names none.
    static constexpr int DefaultPythonPort = 7002;

    // The process-wide record, created and parsed from the application's
    // arguments on the first call; the QCoreApplication must exist by then.
    static const CommandLineArgs& Instance();

    // Parses the given application arguments (the program path first) for the
    // edition currently set; what the options print goes to output, a parse
    // error to errors (either may be empty to discard the text).
    explicit CommandLineArgs(const QStringList& applicationArguments, Printer output = Printer(),
                             Printer errors = Printer());

    // The flat argument list: the program path, and the element right after
    // an option that takes a value (-source, -project, ...), stay whole, so
    // that a path may hold blanks; every other element is cut at each single
    // blank, empty parts kept, in order ("-ui_mode shell" as one element
    // still gives two).
    static QStringList SplitArguments(const QStringList& applicationArguments);

    // Vivado Tcl shell server given by -ip_addr (lower case) and -port_nr;
    // empty and 0 when not given.
    QString IpAddress() const { return ipAddress; }
    int PortNr() const { return portNr; }
    // "gui", "shell", "headless", or empty when not given.
    QString UiMode() const { return uiMode; }
    QString ProjectFile() const { return projectFile; }
    // The Tcl file of -source as given.
    QString SourceFile() const { return sourceFile; }
    // The Tcl command that sources the -source file, empty when none was
    // given. The path is made absolute against the folder current at parse
    // time (loading a project later moves the current folder) and passed as
    // one literal Tcl word.
    QString SourceCommand() const;
    // The -source file made absolute against the folder current at parse
    // time; empty when none was given.
    QString SourcePath() const { return sourcePath; }
    QUuid ConsoleUuid() const { return consoleUuid; }
    // 0 when the Python API is not requested.
    int PythonPort() const { return pythonPort; }
    QUuid PythonUuid() const { return pythonUuid; }
    bool HelpRequested() const { return helpRequested; }
    bool ExitRequested() const { return exitRequested; }
    // "<edition title> for AMD v2.5.2"
    QString Description() const { return description; }
    // The text last printed by -h or -help.
    QString UsageText() const { return usageText; }
    // The last parse error, empty when there was none.
    QString ErrorText() const { return errorText; }
    // Why the program cannot start as asked, empty when it can: a
    // -python_api port that is no port (1 to 65535) would otherwise have the
    // API served on 7002, where the user did not ask.
    QString Refusal() const;
    // The arguments that are no option of the program and were skipped,
    // each also told to the error printer ("Argument \"-bogus\" is not
    // known and is ignored.").
    QStringList IgnoredArguments() const { return ignored; }
    QStringList Arguments() const { return arguments; }

private:
    void Parse();
    void PrintUsage();
    QString NextValue(const QString& option);
    void SetError(const QString& text);
    static bool ParsePort(const QString& text, int* port);

    QStringList arguments;
    int currentIndex = 0;
    bool helpRequested = false;
    QString usageText;
    QString ipAddress;
    int portNr = 0;
    QString uiMode;
    QString projectFile;
    QString sourceFile;
    QString description;
    QUuid consoleUuid;
    int pythonPort = 0;
    QUuid pythonUuid;
    QString errorText;
    bool exitRequested = false;

    QString sourcePath;
    bool pythonPortInvalid = false;
    QString pythonPortText;
    QStringList ignored;
    Printer output;
    Printer errors;
};
