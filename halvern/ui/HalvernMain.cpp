// The orchestration program: one synchronised capture over several capture
// units. --headless runs it without a window (driven through its API on
// --port), --file loads a project, --start picks the operating mode of an
// empty project (Welcome, Drune or Probe).
#include "HCommandLine.h"
#include "Halvern.h"

#include "common/ProgramStart.h"
#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    IgnoreFileSizeSignal();
    const QStringList arguments = ProgramArguments(argc, argv);
    if (!SetUpProgramDisplay(
            ChooseProgramDisplay(CommandLineShowsWindow(arguments), QProcessEnvironment::systemEnvironment()),
            QStringLiteral("Halvern"),
            QStringLiteral("Set one, or start without a window: --headless with --port, or "
                           "QT_QPA_PLATFORM=offscreen.")))
        return 1;
    QApplication app(argc, argv);
    QCommandLineParser parser;
    BuildCommandLineParser(parser, argc, argv);
    const bool headless = CommandLineHeadless(parser);
    // Nobody would see a box: questions answer Yes and texts go to the log.
    if (headless)
        ZarMsgBox::setGuiEnabled(false);
    Halvern window(&parser);
    // A window that was never shown does not end the program by closing.
    QObject::connect(&window, &Halvern::CloseAccepted, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (headless)
        window.setVisible(false);
    else
        window.show();
    return app.exec();
}
