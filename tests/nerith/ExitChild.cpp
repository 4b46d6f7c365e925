// The docking viewer's window in a process of its own, ended with File >
// Exit while the user's work still runs, as the program ends:
//   ExitChild <database> [queued|look|made]
// Opens the database in the window's tab (as --project does), prints the
// layout the tab shows ("LAYOUT <line>" per line of LayoutLines); with
// look, picks File > Exit at once. Otherwise it then selects every row (Ctrl+A) and presses Ctrl+Alt+B (a bus of them, without
// the dialog); with queued, more edits follow behind it (a group, a
// delete). Once the bus edit runs (its busy dialog is there) it prints
// "EDITING", picks File > Exit and ends as the program does, when the
// window's event loop returns. With made, it prints the layout only once
// the bus is made (the list one row, within a minute), after "MADE", and
// then picks File > Exit. The settings are those of XDG_CONFIG_HOME.
#include "tests/viewer/LayoutDump.h"

#include "nerith/Nerith.h"
#include "nerith/NerithCommandLine.h"
#include "nerith/NerithConfig.h"
#include "nerith/NerithDockManager.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/ProgressDialog.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"

#include <qtadvanceddocking/DockManager.h>
#include <qtadvanceddocking/DockWidget.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>

namespace {

void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Serves events until done holds; false after a minute.
template <typename Done>
bool Await(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// An action no handler takes: deleted once the queue reaches it.
class Reached : public UserAction
{
public:
    explicit Reached(bool* reached) : reached(reached) {}
    ~Reached() override
    {
        bool* flag = reached;
        QMetaObject::invokeMethod(qApp, [flag] { *flag = true; }, Qt::QueuedConnection);
    }

private:
    bool* reached;
};

// Until the queue has served what came before: the worker reads the keys'
// modifiers as it serves them.
bool Settle(WavePanel* panel)
{
    bool reached = false;
    Q_EMIT panel->UserActionEvent(new Reached(&reached));
    return Await([&reached] { return reached; });
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        Say(QStringLiteral("usage: ExitChild <database> [queued|look|made]"));
        return 2;
    }
    const bool queued = argc > 2 && QByteArray(argv[2]) == "queued";
    const bool look = argc > 2 && QByteArray(argv[2]) == "look";
    const bool made = argc > 2 && QByteArray(argv[2]) == "made";
    {
        // A bus made asks nobody for its signal order.
        SyrinthPersistentSettings settings;
        settings.SetBusSignalOrderShowDialog(false);
        settings.sync();
    }
    NerithOptions options;
    options.projectGiven = true;
    options.project = QString::fromLocal8Bit(argv[1]);
    Nerith window(options);
    window.resize(1000, 700);
    window.show();

    Syrinth* viewer = nullptr;
    WavePanel* panel = nullptr;
    const bool loaded = Await([&] {
        const QList<ads::CDockWidget*> tabs = window.DockManager()->dockWidgetsMap().values();
        viewer = tabs.size() == 1 ? NerithConfig::Viewer(tabs.first()) : nullptr;
        panel = viewer ? viewer->findChild<WavePanel*>() : nullptr;
        return panel && viewer->DataBase() == options.project && !viewer->LoadPending() &&
               !panel->DataBaseState().Cfg().DisplayList().isEmpty();
    });
    if (!loaded) {
        Say(QStringLiteral("NOT LOADED"));
        return 1;
    }
    panel->WaitIdle();
    if (!made) {
        for (const QString& line : LayoutLines(panel->DataBaseState().Cfg()))
            Say(QStringLiteral("LAYOUT ") + line);
    }
    QAction* exit = window.findChild<QAction*>(QStringLiteral("actionExit"));
    if (!exit) {
        Say(QStringLiteral("NO EXIT"));
        return 1;
    }
    if (look) {
        QMetaObject::invokeMethod(exit, &QAction::trigger, Qt::QueuedConnection);
        return app.exec();
    }

    // Each key held until the worker has served it: it reads the modifiers
    // held as it serves the key.
    QWidget* names = panel->NameView()->Drawing();
    QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QTest::keyPress(names, Qt::Key_A, Qt::ControlModifier);
    const bool selected = Settle(panel);
    QTest::keyRelease(names, Qt::Key_A, Qt::ControlModifier);
    if (!selected || !Settle(panel)) {
        Say(QStringLiteral("NOT SERVED"));
        return 1;
    }
    QTest::keyPress(names, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    // The busy dialog is made as the edit begins.
    const bool editing = Await([&] {
        const ProgressDialog* busy = panel->findChild<ProgressDialog*>();
        // A bus made before its busy dialog was seen has run too.
        return (busy && busy->labelText() == QLatin1String("Creating bus...")) ||
               (made && panel->DataBaseState().Cfg().DisplayList().size() == 1);
    });
    QTest::keyRelease(names, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    if (!editing) {
        Say(QStringLiteral("NO EDIT"));
        return 1;
    }
    if (made) {
        const bool over = Await([&] {
            const ProgressDialog* busy = panel->findChild<ProgressDialog*>();
            return (!busy || !busy->isVisible()) && panel->DataBaseState().Cfg().DisplayList().size() == 1;
        });
        if (!over || !Settle(panel)) {
            Say(QStringLiteral("NOT MADE"));
            return 1;
        }
        Say(QStringLiteral("MADE"));
        for (const QString& line : LayoutLines(panel->DataBaseState().Cfg()))
            Say(QStringLiteral("LAYOUT ") + line);
        QMetaObject::invokeMethod(exit, &QAction::trigger, Qt::QueuedConnection);
        return app.exec();
    }
    if (queued) {
        // Behind the edit: a group of the rows, a delete of them.
        QTest::keyClick(names, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(names, Qt::Key_Delete);
    }
    Say(QStringLiteral("EDITING"));
    QMetaObject::invokeMethod(exit, &QAction::trigger, Qt::QueuedConnection);
    return app.exec();
}
