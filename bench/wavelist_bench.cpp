// Edits of a long wave list and the keys that walk it, as a user meets
// them: a database of N one-bit signals (10^4, 10^5 and 10^6 unless given,
// named as a SoC dump's are) opened in a viewer window (the one Nerith
// shows in a tab, offscreen, 1200 x 800), every input a real key press or
// mouse click on the window's columns. Each figure is the time from the
// input to the window having handled it: the action queue has served it
// and what it asked for, the refreshes have run and the columns have
// composed their rows.
//
// The cases, each in a process of its own on a fresh copy of the database:
//   keys    a click on a row of the name column, Down there, then in the
//           wave column End, Home, PgDown, Down and I (zoom in); each input
//           three times, the median and the slowest printed;
//   all     Ctrl+A in the name column, then Del (every row goes);
//   some    Del with K rows selected (1,472 unless given), spread evenly
//           over the list;
//   cut     Ctrl+X of the K rows, a click on a row, Ctrl+V (they move there);
//   copy    Ctrl+C of the K rows, a click on a row, Ctrl+V (copies go there);
//   group   Ctrl+Alt+G on the K rows (a new group holding them);
//   swap    Ctrl+Alt+T on the K rows (their order reversed).
// After the edit, "write" is the time the wave configuration file takes
// to be written (its write, due 5 s after the edit, is asked for at once).
// Last, Nerith started on the database with --project (the program, its
// window offscreen): its peak memory over the first S seconds (12 unless
// given: the open, and the write that a store would make 5 s later), and
// whether a configuration file was written beside the database.
//
// Usage: wavelist_bench [--signals N,...] [--cases NAME,...] [--selected K] [--limit S]
//                       [--nerith-seconds S]
//   --cases    some of the cases above, "nerith" for the program (default:
//              all of them)
//   --limit S  a case still running after S seconds is stopped (default
//              600) and its unfinished steps printed as "-"

#include "bench/BenchSupport.h"
#include "bench/PeakMemory.h"
#include "bench/ViewerWindow.h"
#include "sdf/SdfIntf.h"
#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WavePanelRefresh.h"
#include "viewer/model/WavesCfg.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WaveEditor.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int KeyRounds = 3;

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The viewer window on one database, and the inputs of a user.
class Window : public ViewerWindow
{
public:
    using ViewerWindow::ViewerWindow;

    bool Open(const QString& path)
    {
        bool done = false;
        bool success = false;
        window->LoadSdfFile(path, &done, &success);
        return Await([&] { return done; }, InputLimitMs) && success && Settle();
    }

    // The rows selected: every step-th row from the first, count of them,
    // as if clicked with Ctrl held (the selection is set at once: a click
    // a row would take as long as the case).
    bool SelectSpread(int count)
    {
        {
            WaveRefreshLocker lock(panel->RefreshEngine());
            const QVector<CfgObject*>& rows = panel->DataBaseState().Cfg().DisplayList();
            if (rows.size() < count)
                return false;
            const int step = rows.size() / count;
            for (int i = 0; i < count; ++i)
                rows[i * step]->SetSelected(true);
        }
        panel->Refresh(8);
        return Settle();
    }
};

void Print(const char* step, double seconds)
{
    std::printf("step %s %.4f %.1f\n", step, seconds, PeakResidentMiB());
    std::fflush(stdout);
}

// Times one input; false when the window did not handle it.
bool Timed(const char* step, const std::function<bool()>& input)
{
    QElapsedTimer timer;
    timer.start();
    if (!input())
        return false;
    Print(step, Seconds(timer));
    return true;
}

// The same input KeyRounds times: the median and the slowest.
bool TimedRounds(const char* step, const std::function<bool()>& input)
{
    std::vector<double> seconds;
    for (int round = 0; round < KeyRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!input())
            return false;
        seconds.push_back(Seconds(timer));
    }
    std::printf("step %s %.4f %.1f slowest %.4f\n", step, Median(seconds), PeakResidentMiB(),
                *std::max_element(seconds.begin(), seconds.end()));
    std::fflush(stdout);
    return true;
}

// In the child: one case on the database.
int RunCase(const QString& name, const QString& path, int selected)
{
    QTemporaryDir dir;
    Window w(QDir(dir.path()).filePath(QStringLiteral("wavelist.ini")));
    QElapsedTimer timer;
    timer.start();
    if (!w.Open(path))
        return 1;
    Print("open", Seconds(timer));
    const int rows = w.Rows();
    // The second row's middle, and one a little lower.
    const int rowY = 18 + 9;
    const int otherY = 10 * 18 + 9;
    auto written = [&w] {
        QElapsedTimer write;
        write.start();
        w.WriteConfiguration();
        Print("write", Seconds(write));
    };

    if (name == QLatin1String("keys")) {
        QWidget* waves = w.Waves();
        int flip = 0;
        const bool ok = TimedRounds("click", [&] { return w.Click((flip++ % 2) ? rowY : otherY); }) &&
                        TimedRounds("down", [&] { return w.Key(w.Names(), Qt::Key_Down); }) &&
                        TimedRounds("end", [&] { return w.Key(waves, Qt::Key_End); }) &&
                        TimedRounds("home", [&] { return w.Key(waves, Qt::Key_Home); }) &&
                        TimedRounds("pagedown", [&] { return w.Key(waves, Qt::Key_PageDown); }) &&
                        TimedRounds("scrolldown", [&] { return w.Key(waves, Qt::Key_Down); }) &&
                        TimedRounds("zoomin", [&] { return w.Key(waves, Qt::Key_I); });
        return ok ? 0 : 1;
    }
    if (name == QLatin1String("all")) {
        if (!w.Click(rowY) || !Timed("selectall", [&] { return w.Key(w.Names(), Qt::Key_A, Qt::ControlModifier); }) ||
            !Timed("delete", [&] { return w.Key(w.Names(), Qt::Key_Delete); }) || w.Rows() != 0)
            return 1;
        written();
        return 0;
    }
    if (!w.SelectSpread(selected))
        return 1;
    if (name == QLatin1String("some")) {
        if (!Timed("delete", [&] { return w.Key(w.Names(), Qt::Key_Delete); }) || w.Rows() != rows - selected)
            return 1;
    } else if (name == QLatin1String("cut") || name == QLatin1String("copy")) {
        const bool cut = name == QLatin1String("cut");
        if (!Timed(cut ? "cut" : "copy", [&] { return w.Key(w.Names(), cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier); }) ||
            !w.Click(otherY) || !Timed("paste", [&] { return w.Key(w.Names(), Qt::Key_V, Qt::ControlModifier); }) ||
            w.Rows() != (cut ? rows : rows + selected))
            return 1;
    } else if (name == QLatin1String("group")) {
        w.panel->Editor().SetNamePrompt([](const QString&, const QString&) { return QStringLiteral("picked"); });
        if (!Timed("group", [&] { return w.Key(w.Names(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier); }) ||
            w.Rows() != rows + 1)
            return 1;
    } else if (name == QLatin1String("swap")) {
        if (!Timed("swap", [&] { return w.Key(w.Names(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier); }) ||
            w.Rows() != rows)
            return 1;
    } else {
        return 2;
    }
    written();
    return 0;
}

// Nerith on the database as --project opens it: its peak resident memory
// (from /proc) over the seconds given, and whether it wrote a configuration
// file; false when the program is not there or did not start.
bool NerithProject(const QString& database, int seconds, double* peakMiB, bool* wroteCfg)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Nerith"));
    if (!QFileInfo(program).isExecutable())
        return false;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess nerith;
    nerith.setProcessEnvironment(env);
    nerith.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    nerith.setStandardOutputFile(QProcess::nullDevice());
    nerith.start(program, {QStringLiteral("--project"), database});
    if (!nerith.waitForStarted(10000))
        return false;
    const QString status = QStringLiteral("/proc/%1/status").arg(nerith.processId());
    QElapsedTimer timer;
    timer.start();
    *peakMiB = 0;
    while (timer.elapsed() < qint64(seconds) * 1000 && nerith.state() == QProcess::Running) {
        QFile file(status);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    *peakMiB = std::max(*peakMiB, line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0);
        }
        nerith.waitForFinished(100);
    }
    nerith.terminate();
    if (!nerith.waitForFinished(30000)) {
        nerith.kill();
        nerith.waitForFinished(10000);
    }
    *wroteCfg = QFile::exists(SdfIntf::WaveConfigPath(database));
    return true;
}

struct Step
{
    double seconds = -1;
    double slowest = -1;
};

int RunAll(const QList<int>& counts, const QStringList& cases, int selected, int limitS, int nerithSeconds)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("load average before: %s; %d rows selected for the edits of some\n", qPrintable(LoadAverage()),
                selected);
    for (int count : counts) {
        const QString original = QDir(dir.path()).filePath(QStringLiteral("list-%1.sdf").arg(count));
        if (!WriteManySignals(original, count, false)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
            return 1;
        }
        for (const QString& name : cases) {
            if (name == QLatin1String("nerith")) {
                const QString path = QDir(dir.path()).filePath(QStringLiteral("project.sdf"));
                QFile::remove(path);
                QFile::remove(SdfIntf::WaveConfigPath(path));
                double peak = 0;
                bool wrote = false;
                if (!QFile::copy(original, path) || !NerithProject(path, nerithSeconds, &peak, &wrote)) {
                    std::fprintf(stderr, "Nerith did not run on %d signals\n", count);
                    return 1;
                }
                std::printf("signals %d Nerith --project: peak %.1f MiB over %d s; configuration file written: %s\n",
                            count, peak, nerithSeconds, wrote ? "yes" : "no");
                std::fflush(stdout);
                QFile::remove(path);
                QFile::remove(SdfIntf::WaveConfigPath(path));
                continue;
            }
            // A database of its own: an edit writes the .cfg beside it.
            const QString path = QDir(dir.path()).filePath(QStringLiteral("case-%1.sdf").arg(name));
            QFile::remove(path);
            QFile::remove(SdfIntf::WaveConfigPath(path));
            if (!QFile::copy(original, path))
                return 1;
            const ChildRun run =
                RunSelf({QStringLiteral("--case"), name, path, QString::number(selected)}, limitS);
            QMap<QString, Step> steps;
            QStringList order;
            for (const QByteArray& line : run.out.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() < 4 || words[0] != "step")
                    continue;
                Step step;
                step.seconds = words[2].toDouble();
                if (words.size() >= 6 && words[4] == "slowest")
                    step.slowest = words[5].toDouble();
                const QString key = QString::fromLatin1(words[1]);
                order << key;
                steps.insert(key, step);
            }
            if (!run.ended && !run.timedOut) {
                std::fprintf(stderr, "the case %s on %d signals failed\n", qPrintable(name), count);
                return 1;
            }
            QString text;
            for (const QString& key : qAsConst(order)) {
                const Step step = steps.value(key);
                text += QStringLiteral(" %1 %2").arg(key).arg(step.seconds, 0, 'f', 4);
                if (step.slowest >= 0)
                    text += QStringLiteral(" (slowest %1)").arg(step.slowest, 0, 'f', 4);
                text += QLatin1Char(';');
            }
            if (run.timedOut)
                text += QStringLiteral(" stopped after %1 s;").arg(limitS);
            std::printf("signals %d case %s:%s peak %.1f MiB\n", count, qPrintable(name), qPrintable(text),
                        run.peakMiB);
            std::fflush(stdout);
            QFile::remove(path);
        }
        QFile::remove(original);
    }
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    OffscreenUnlessGiven();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--case"))
        return RunCase(args[1], args[2], args[3].toInt());
    QList<int> counts = {10000, 100000, 1000000};
    int selected = 1472;
    int limitS = 600;
    int nerithSeconds = 12;
    QStringList cases = {QStringLiteral("keys"),  QStringLiteral("all"),  QStringLiteral("some"),
                         QStringLiteral("cut"),   QStringLiteral("copy"), QStringLiteral("group"),
                         QStringLiteral("swap"), QStringLiteral("nerith")};
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--signals")) {
            counts.clear();
            for (const QString& count : args[i + 1].split(QLatin1Char(',')))
                counts << count.toInt();
        } else if (args[i] == QLatin1String("--selected")) {
            selected = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--cases")) {
            cases = args[i + 1].split(QLatin1Char(','));
        } else if (args[i] == QLatin1String("--limit")) {
            limitS = args[i + 1].toInt();
        } else if (args[i] == QLatin1String("--nerith-seconds")) {
            nerithSeconds = args[i + 1].toInt();
        } else {
            std::fprintf(stderr, "usage: wavelist_bench [--signals N,...] [--cases NAME,...] [--selected K] [--limit S] "
                                 "[--nerith-seconds S]\n");
            return 2;
        }
    }
    if (counts.contains(0) || selected <= 0)
        return 2;
    for (int count : counts) {
        if (count < selected) {
            std::fprintf(stderr, "%d signals cannot have %d selected\n", count, selected);
            return 2;
        }
    }
    return RunAll(counts, cases, selected, limitS, nerithSeconds);
}
