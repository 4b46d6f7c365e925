// The fusion tool's entry: with its window (no option), headless on a
// configuration file (--project, with --log for the run's log), without
// a window (--offscreen), or as the fusion service of the program that
// started it (--console_uuid, usually with --offscreen). An interrupt
// aborts a running generation; a second one of the same kind ends the
// process. A headless run ends with exit code 0 after "Done" and 1 after
// any other end, whose reason it prints on the error output. Options that
// cannot be acted on (an empty configuration name, a console uuid that is
// none) end it with 1 before it reads or writes anything.
#include "MgCommandLine.h"
#include "MgMainWindow.h"
#include "OutputGenerationWidget.h"
#include "common/ProgramStart.h"
#include "common/ZarMsgBox.h"
#include "mergent/MgCmd.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler only writes to a pipe (all that is safe there); the GUI
// thread reads it and sends the abort.
int interruptPipe[2] = {-1, -1};

extern "C" void OnInterrupt(int signalNumber)
{
    std::signal(signalNumber, SIG_DFL);
    const char byte = 1;
    if (interruptPipe[1] >= 0) {
        const ssize_t written = ::write(interruptPipe[1], &byte, 1);
        (void)written;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    SetUpProgramProcess();
    const bool pipeReady = ::pipe(interruptPipe) == 0;
    if (pipeReady) {
        ::fcntl(interruptPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(interruptPipe[1], F_SETFD, FD_CLOEXEC);
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
    }

    const QStringList arguments = ProgramArguments(argc, argv);
    if (!SetUpProgramDisplay(ChooseProgramDisplay(MgCommandLine::ShowsWindow(arguments),
                                                  QProcessEnvironment::systemEnvironment()),
                             QStringLiteral("Mergent"),
                             QStringLiteral("--project <file> for a headless run, --offscreen with --console_uuid "
                                            "for the service, or QT_QPA_PLATFORM=offscreen.")))
        return 1;
    SetUpProgramHome(QStringLiteral("Mergent"));

    QApplication app(argc, argv);
    ProgramApplicationCreated();
    QApplication::setApplicationName(QStringLiteral("Mergent"));
    MgCommandLine::Init(arguments);
    const QString refusal = MgCommandLine::Refusal();
    if (!refusal.isEmpty()) {
        SayOnErrorOutput(refusal);
        return 1;
    }
    for (const QString& notice : MgCommandLine::Notices())
        SayOnErrorOutput(notice);

    const bool project = MgCommandLine::IsSet(QStringLiteral("project"));
    const bool headless = MgCommandLine::IsSet(QStringLiteral("offscreen")) || project;
    // Without a window nobody could answer a message box: its text goes to
    // the generation's log (and, in a headless run, to the console).
    if (headless)
        ZarMsgBox::setGuiEnabled(false);

    auto* window = new MgMainWindow;
    if (pipeReady) {
        auto* notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, window);
        QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
            char byte = 0;
            const ssize_t got = ::read(interruptPipe[0], &byte, 1);
            (void)got;
            window->RequestAbort();
        });
    }
    // A window that was never shown ends the program when it closes (the
    // end of a headless run, the service's Close, a failed service start).
    QObject::connect(window, &MgMainWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (project) {
        window->hide();
        window->GenerationPage()->SetConsoleEcho(true);
        if (MgCommandLine::IsSet(QStringLiteral("log")))
            window->SetLogPath(MgCommandLine::Value(QStringLiteral("log")));
        window->LoadConfigFile(MgCommandLine::Value(QStringLiteral("project")));
        QTimer::singleShot(1, window, &MgMainWindow::ExecuteProject);
    } else if (!headless) {
        window->show();
    }

    int code = app.exec();
    // A script tells a failed or aborted run by its exit code.
    if (project && code == 0 && !window->GenerationPage()->LastRunSucceeded())
        code = 1;
    delete window;
    return code;
}
