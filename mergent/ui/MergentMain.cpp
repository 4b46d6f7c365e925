// The fusion tool's entry: with its window (no option), headless on a
// configuration file (--project, with --log for the run's log), without
// a window (--offscreen), or as the fusion service of the program that
// started it (--console_uuid, usually with --offscreen). An interrupt aborts a running generation; a
// second one of the same kind ends the process.
#include "MgCommandLine.h"
#include "MgMainWindow.h"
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
    const bool pipeReady = ::pipe(interruptPipe) == 0;
    if (pipeReady) {
        ::fcntl(interruptPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(interruptPipe[1], F_SETFD, FD_CLOEXEC);
        std::signal(SIGINT, OnInterrupt);
        std::signal(SIGTERM, OnInterrupt);
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mergent"));
    MgCommandLine::Init(arguments);

    auto* window = new MgMainWindow;
    if (pipeReady) {
        auto* notifier = new QSocketNotifier(interruptPipe[0], QSocketNotifier::Read, window);
        QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
            char byte = 0;
            const ssize_t got = ::read(interruptPipe[0], &byte, 1);
            (void)got;
            Q_EMIT window->Cmd(new MgCmdRequestAbort);
        });
    }

    const bool headless = MgCommandLine::IsSet(QStringLiteral("offscreen")) || MgCommandLine::IsSet(QStringLiteral("project"));
    // Without a window nobody could answer a message box: messages go to
    // the log (and the run's log file) only. The service (the window
    // started it) keeps them off in any case.
    if (!window->Service())
        window->SetMessageBoxes(!headless);
    // A window that was never shown ends the program when it closes (the
    // service's Close, a failed service start).
    QObject::connect(window, &MgMainWindow::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (MgCommandLine::IsSet(QStringLiteral("project"))) {
        window->hide();
        window->ReadConfigFile(MgCommandLine::Value(QStringLiteral("project")));
        window->SetLogFile(MgCommandLine::Value(QStringLiteral("log")));
        // The run ends the process, whatever its outcome.
        QObject::connect(window, &MgMainWindow::GenerationDone, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        QTimer::singleShot(1, window, &MgMainWindow::ExecuteProject);
    } else if (!headless) {
        window->show();
    }

    const int code = app.exec();
    delete window;
    return code;
}
