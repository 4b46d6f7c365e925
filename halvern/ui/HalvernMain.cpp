// The orchestration program: one synchronised capture over several capture
// units. --headless runs it without a window (driven through its API on
// --port), --file loads a project, --start picks the operating mode of an
// empty project (Welcome, Drune or Probe). A --port that is no port ends the
// start with 1; a start mode or an argument that means nothing is named on
// the error output, and the start goes on.
#include "HCommandLine.h"
#include "Halvern.h"

#include "common/ProgramStart.h"
#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    SetUpProgramProcess();
    const QStringList arguments = ProgramArguments(argc, argv);
    if (!SetUpProgramDisplay(
            ChooseProgramDisplay(CommandLineShowsWindow(arguments), QProcessEnvironment::systemEnvironment()),
            QStringLiteral("Halvern"), QStringLiteral("--headless with --port, or QT_QPA_PLATFORM=offscreen.")))
        return 1;
    SetUpProgramHome(QStringLiteral("Halvern"));
    QApplication app(argc, argv);
    ProgramApplicationCreated();
    QCommandLineParser parser;
    BuildCommandLineParser(parser, argc, argv);
    const QString refusal = CommandLineRefusal(parser);
    if (!refusal.isEmpty()) {
        SayOnErrorOutput(refusal);
        return 1;
    }
    for (const QString& notice : CommandLineNotices(parser))
        SayOnErrorOutput(notice);
    const bool headless = CommandLineHeadless(parser);
    // Headless, the API is the only way in: without its port nothing can
    // reach the program, which the user learns at once.
    if (headless && !CommandLinePortSet(parser)) {
        SayOnErrorOutput(QStringLiteral("Halvern runs headless without --port: nothing can reach it. Give its API a "
                                        "port with --port <portNr>; this run goes on until it is ended from "
                                        "outside."));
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
