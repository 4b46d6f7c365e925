// A wave panel with the all-signals window in a real window system, for
// the drag tests: real pointer drags need a display, so the test drives
// this program under a virtual X server with xdotool. Commands on stdin,
// one per line: POINTS prints the global points of the drags, ROWS the
// panel's rows, QUIT ends it.
#include "viewer/widgets/AllSignalsDialog.h"
#include "viewer/widgets/AllSignalsTree.h"
#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/model/ShellActions.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UiLocker.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/UserActionQueue.h"
#include "viewer/model/WaitCursor.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/model/WavesCfg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        Say(QStringLiteral("usage: DragChild <database> <settings>"));
        return 2;
    }
    UserActionQueue::RegisterMetaTypes();
    SyrinthPersistentSettings settings(QString::fromLocal8Bit(argv[2]));
    UiLocker locker({});
    WaitCursor waitCursor;
    WavePanel panel;
    panel.Attach(&settings, &locker, &waitCursor);
    auto queue = std::make_unique<UserActionQueue>(panel.ActionHandler());
    QObject::connect(&panel, &WavePanel::UserActionEvent, queue.get(), &UserActionQueue::Add);
    panel.setGeometry(0, 0, 700, 400);
    panel.show();
    if (panel.OpenFile(QString::fromLocal8Bit(argv[1])) != 0) {
        Say(QStringLiteral("ERROR the database did not open"));
        return 1;
    }
    panel.WaitIdle();
    queue->Add(ShellActions::AllSignals());
    QElapsedTimer waited;
    waited.start();
    while (!panel.AllSignalsWindow() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    AllSignalsDialog* window = panel.AllSignalsWindow();
    if (!window) {
        Say(QStringLiteral("ERROR no all-signals window"));
        return 1;
    }
    window->move(750, 0);

    WavesCfg& cfg = panel.DataBaseState().Cfg();
    auto rowCentre = [&](const QString& name, int dy) {
        for (const CfgObject* object : cfg.DisplayList()) {
            if (object->Name() == name) {
                const int y = object->VerticalOffset() + (dy < 0 ? 2 : dy > 0 ? int(object->Height()) - 2
                                                                                 : int(object->Height()) / 2);
                return panel.NameView()->Drawing()->mapToGlobal(QPoint(20, y));
            }
        }
        return QPoint(-1, -1);
    };
    auto treeItem = [&](const QString& name) {
        AllSignalsTree* tree = window->Tree();
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            return QPoint(-1, -1);
        return tree->viewport()->mapToGlobal(tree->visualRect(found.first()).center());
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer) - 1);
        if (n <= 0) {
            app.quit();
            return;
        }
        buffer[n] = 0;
        for (const QString& command : QString::fromLatin1(buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (command == QLatin1String("POINTS")) {
                const QPoint source = treeItem(QStringLiteral("c"));
                const QPoint below = rowCentre(QStringLiteral("data"), 1);
                const QPoint row = rowCentre(QStringLiteral("nib"), 0);
                const QPoint above = rowCentre(QStringLiteral("data"), -1);
                Say(QStringLiteral("POINTS %1 %2 %3 %4 %5 %6 %7 %8")
                        .arg(source.x())
                        .arg(source.y())
                        .arg(below.x())
                        .arg(below.y())
                        .arg(row.x())
                        .arg(row.y())
                        .arg(above.x())
                        .arg(above.y()));
            } else if (command == QLatin1String("ROWS")) {
                panel.WaitIdle();
                QStringList rows;
                for (const CfgObject* object : cfg.DisplayList())
                    rows << object->Name();
                Say(QStringLiteral("ROWS ") + rows.join(QLatin1Char(' ')));
            } else if (command == QLatin1String("QUIT")) {
                app.quit();
            }
        }
    });
    Say(QStringLiteral("READY"));
    const int result = app.exec();
    queue.reset();
    panel.StopHandling();
    return result;
}
