#include "MainProgram.h"

#include "MainWindow.h"

#include "common/AppEdition.h"
#include "common/CommandLineArgs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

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

MainProgramDisplay ChooseMainProgramDisplay(const QStringList& arguments, const QProcessEnvironment& environment,
                                            const DisplayProbe& opens)
{
    const CommandLineArgs args(arguments);
    const bool showsWindow = !args.ExitRequested() && args.UiMode() != QLatin1String("headless");
    return ChooseProgramDisplay(showsWindow, environment, opens);
}

QString MainProgramRefusal(const QStringList& arguments)
{
    const CommandLineArgs args(arguments);
    if (args.ExitRequested())
        return QString();
    return args.Refusal();
}

int RunMainProgram(int argc, char** argv)
{
    SetUpProgramProcess();
    defaultMessageHandler = qInstallMessageHandler(FilterQtMessage);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Options that cannot be acted on end the start before anything is
    // served or written.
    const QString refusal = MainProgramRefusal(arguments);
    if (!refusal.isEmpty()) {
        SayOnErrorOutput(refusal);
        return 1;
    }
    if (!SetUpProgramDisplay(ChooseMainProgramDisplay(arguments, QProcessEnvironment::systemEnvironment()),
                             AppEdition::Title(),
                             QStringLiteral("-ui_mode headless with -python_api, or QT_QPA_PLATFORM=offscreen.")))
        return 1;
    SetUpProgramHome(AppEdition::Title());
    QApplication app(argc, argv);
    ProgramApplicationCreated();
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
