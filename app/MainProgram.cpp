#include "MainProgram.h"

#include "MainWindow.h"

#include "common/AppEdition.h"
#include "common/CommandLineArgs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// The program reports through its own log: Qt's own debug, warning and
// critical lines are dropped. A fatal one (Qt ends the program after it)
// and an informational one go out as Qt writes them, so a program that
// cannot start says why.
void FilterQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg || type == QtWarningMsg || type == QtCriticalMsg)
        return;
    if (defaultMessageHandler)
        defaultMessageHandler(type, context, text);
}

}  // namespace

MainProgramDisplay ChooseMainProgramDisplay(const QStringList& arguments, const QProcessEnvironment& environment)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment.value(QLatin1String(name)).isEmpty())
            return MainProgramDisplay::AsGiven;
    const CommandLineArgs args(arguments);
    if (args.ExitRequested() || args.UiMode() == QLatin1String("headless"))
        return MainProgramDisplay::Offscreen;
    return MainProgramDisplay::Missing;
}

int RunMainProgram(int argc, char** argv)
{
    defaultMessageHandler = qInstallMessageHandler(FilterQtMessage);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (ChooseMainProgramDisplay(arguments, QProcessEnvironment::systemEnvironment())) {
    case MainProgramDisplay::AsGiven:
        break;
    case MainProgramDisplay::Offscreen:
        qputenv("QT_QPA_PLATFORM", "offscreen");
        break;
    case MainProgramDisplay::Missing:
        std::fprintf(stderr,
                     "%s: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Set one, or start without a window: -ui_mode headless with -python_api, or "
                     "QT_QPA_PLATFORM=offscreen.\n",
                     qPrintable(AppEdition::Title()));
        return 1;
    }
    QApplication app(argc, argv);
    MainWindow window;

    // Not shown here: the command line decides on the first event-loop turn
    // whether the window, the Tcl console alone or nothing is shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect geometry = window.geometry();
        geometry.moveCenter(screen->availableGeometry().center());
        window.setGeometry(geometry);
    }

    const int code = app.exec();
    return window.StartedUp() && !window.RunFailed() ? code : 1;
}
