#include "ProgramStart.h"

#include <QCommandLineParser>

#include <csignal>
#include <cstdio>

ProgramDisplay ChooseProgramDisplay(bool showsWindow, const QProcessEnvironment& environment)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment.value(QLatin1String(name)).isEmpty())
            return ProgramDisplay::AsGiven;
    return showsWindow ? ProgramDisplay::Missing : ProgramDisplay::Offscreen;
}

QStringList ProgramArguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

bool StartShowsWindow(QCommandLineParser& parser, const QStringList& arguments, const QStringList& windowlessOptions)
{
    if (!parser.parse(arguments))
        return false;
    static const QStringList help{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("help-all"),
                                  QStringLiteral("?")};
    for (const QString& name : parser.optionNames())
        if (help.contains(name) || windowlessOptions.contains(name))
            return false;
    return true;
}

bool SetUpProgramDisplay(ProgramDisplay display, const QString& program, const QString& hint)
{
    switch (display) {
    case ProgramDisplay::AsGiven:
        return true;
    case ProgramDisplay::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    case ProgramDisplay::Missing:
        break;
    }
    std::fprintf(stderr, "%s: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n%s\n",
                 qPrintable(program), qPrintable(hint));
    std::fflush(stderr);
    return false;
}

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}
