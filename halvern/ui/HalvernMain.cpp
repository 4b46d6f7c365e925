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

#include <cstdio>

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
    // Headless, the API is the only way in: without its port nothing can
    // reach the program, which the user learns at once.
    if (headless && !CommandLinePortSet(parser)) {
        std::fputs("Halvern runs headless without --port: nothing can reach it. Give its API a port with "
                   "--port <portNr>; this run goes on until it is ended from outside.\n",
                   stderr);
        std::fflush(stderr);
    }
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
