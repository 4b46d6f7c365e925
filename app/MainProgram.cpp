#include "MainProgram.h"

#include "MainWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The program reports through its own log; Qt's own debug, warning and
// critical lines are dropped.
void DiscardQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int RunMainProgram(int argc, char** argv)
{
    qInstallMessageHandler(DiscardQtMessage);
    QApplication app(argc, argv);
    MainWindow window;

    // Not shown here: the command line decides on the first event-loop turn
    // whether the window, the Tcl console alone or nothing is shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect geometry = window.geometry();
        geometry.moveCenter(screen->availableGeometry().center());
        window.setGeometry(geometry);
    }

    // TODO: register the insertion run's progress record
    // ("InsertionProgressState") for queued signals once the insertion run
    // thread exists.

    const int code = app.exec();
    return window.StartedUp() && !window.RunFailed() ? code : 1;
}
