// A viewer window (the one Nerith shows in a tab) in a process of its own,
// for the cases that end the program and open its database again: opens
// the database given and prints what the viewer shows of it, then ends.
//   LayoutChild <database> <settings file> [edit]
// Lines: "OPENED 0|1", "LAYOUT <line>" per line of LayoutLines, "LOG <line>"
// per line the window logged (the notices of a layout it set aside or could
// not read). With edit, the first row is then renamed "edited" and the
// layout stored at once, as any edit stores it (written unless the file
// must stay as it is).
#include "LayoutDump.h"

#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WavePanel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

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
        Say(QStringLiteral("usage: LayoutChild <database> <settings>"));
        return 2;
    }
    SyrinthPersistentSettings settings(QString::fromLocal8Bit(argv[2]));
    QStringList logged;
    int result = 1;
    {
        Syrinth window(nullptr, &settings);
        QObject::connect(&window, &Syrinth::Log, [&logged](const QString& text) { logged << text; });
        window.resize(1000, 600);
        window.show();
        bool done = false;
        bool success = false;
        window.LoadSdfFile(QString::fromLocal8Bit(argv[1]), &done, &success);
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        auto* panel = window.findChild<WavePanel*>();
        panel->WaitIdle();
        // The notices travel queued to this thread.
        QCoreApplication::processEvents();
        Say(QStringLiteral("OPENED %1").arg(success ? 1 : 0));
        for (const QString& line : LayoutLines(panel->DataBaseState().Cfg()))
            Say(QStringLiteral("LAYOUT ") + line);
        for (const QString& line : qAsConst(logged))
            Say(QStringLiteral("LOG ") + line);
        if (argc > 3 && QByteArray(argv[3]) == "edit") {
            WavesCfg& cfg = panel->DataBaseState().Cfg();
            if (!cfg.Children().isEmpty())
                cfg.Children().first()->SetName(QStringLiteral("edited"));
            cfg.StoreCfgFile(true);
            Say(QStringLiteral("EDITED"));
        }
        result = success ? 0 : 1;
    }
    return result;
}
