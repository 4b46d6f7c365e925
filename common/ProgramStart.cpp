#include "ProgramStart.h"

#include <csignal>
#include <cstdio>

ProgramDisplay ChooseProgramDisplay(bool showsWindow, const QProcessEnvironment& environment)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment.value(QLatin1String(name)).isEmpty())
            return ProgramDisplay::AsGiven;
    return showsWindow ? ProgramDisplay::Missing : ProgramDisplay::Offscreen;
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
