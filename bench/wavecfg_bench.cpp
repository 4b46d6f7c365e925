// The wave configuration of a long list as a user meets it again: a
// database of N one-bit signals (10^4, 10^5 and 10^6 unless given, named as
// a SoC dump's are) opened in a viewer window (the one Nerith shows in a
// tab, offscreen, 1200 x 800) with and without the .cfg file beside it, the
// bus operations on it, a close while it loads, and the first key after
// the open. Every input is a real key press or mouse click on the window's
// columns, timed until the window has handled it (the action queue has
// served it and what it asked for, the refreshes have run).
//
// The cases, each in a process of its own on a fresh copy of the database:
//   open        the open without a .cfg file;
//   shown       the open with the .cfg file of every row shown (the one the
//               viewer writes for the database, written beforehand);
//   hidden      the open with the .cfg file the viewer writes after Ctrl+A
//               and Del (every wave hidden);
//   bus         with the .cfg of every row: Ctrl+Alt+B on 8 rows (a bus of
//               them, without the dialog), then Ctrl+Alt+Shift+B on the bus
//               (split again);
//   close       with the .cfg of every row: the window closed (deleted, as
//               Nerith's exit and a tab's close delete it) 0.5 s into the
//               load, timed until it is gone; then whether the .cfg file is
//               still the one the load began with;
//   closebus    the same 0.1 s after a Ctrl+Alt+B on 8 rows;
//   firstkey    the first key after the open without a .cfg file (I, zoom
//               in, on the waves), then a second one;
//   firstkeycfg the same after the open with the .cfg of every row;
//   busreopen   with the .cfg of every row: a bus of 8 rows made and split
//               again, 1,000 rows (a quarter of a shorter list) cut and
//               pasted at the top, the window closed (the program's end);
//               then a new process opens the database again: its open
//               time, and whether it shows the layout the first left
//               ("layout-same");
//   deletereopen the same after Ctrl+A and Del of every row;
//   expand      on a database whose last signal is a vector of 4,096 bits
//               (the others one-bit signals, N in all), without a .cfg: End,
//               then a click on the vector's expander (its 4,096 bits made in the
//               database and shown below it), a click that closes it, and
//               one that opens it again;
//   closeexpand the same database: the window closed 0.1 s after the click
//               on the expander, timed until it is gone, and the .cfg after
//               it;
//   widebus     without a .cfg: Ctrl+Alt+B on 4,096 rows, Ctrl+Alt+Shift+B
//               on the bus, and F2 on a row with its dialog answered (the
//               rename);
//   actions     the open with a hostile .cfg: ten CreateBus actions for each
//               signal of the database (each one for the same bus of two
//               rows, which the file shows), timed until the rows are drawn,
//               and whether the file was set aside ("cfg-setaside").
// Each open also gives "answer": the longest time the window's thread did
// not serve its events from the open's start until the rows are drawn (a
// menu clicked meanwhile opens that late at most).
//
// Usage: wavecfg_bench [--signals N,...] [--cases NAME,...] [--limit S]
//   --limit S  a case still running after S seconds is stopped (default
//              600) and its unfinished steps printed as "-"
// For a profiler, one case alone on a database of one's own:
//        wavecfg_bench --database N PATH [W] (writes the database of N signals,
//                                           the last a vector of W bits)
//        wavecfg_bench --case NAME PATH    (write-shown and write-hidden write
//                                           the two .cfg files beside it)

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
#include "viewer/widgets/SmallWaveDialogs.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int BusWidth = 8;
// The vector of the expand cases and the bus of many rows.
constexpr int WideBusWidth = 4096;
// The actions of the hostile layout, for each signal of the database.
constexpr int ActionsPerSignal = 10;

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void Print(const char* step, double seconds)
{
    std::printf("step %s %.4f %.1f\n", step, seconds, PeakResidentMiB());
    std::fflush(stdout);
}

// The longest gap between two turns of this thread's event loop while it
// runs (a timer of 10 ms that records when it fires).
class AnswerWatch
{
public:
    AnswerWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, Seconds(last));
            last.restart();
        });
        last.start();
        timer.start();
    }
    double Longest() const { return std::max(longest, Seconds(last)); }

private:
    QTimer timer;
    QElapsedTimer last;
    double longest = 0;
};

// What the layout holds, depth first, with the hidden waves, as a hash: the
// same after a reopen when the file kept it.
void Digest(QCryptographicHash& hash, const CfgObject* object)
{
    QString line = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                       .arg(object->Type())
                       .arg(object->Name())
                       .arg(object->Level())
                       .arg(object->Expanded() ? 1 : 0)
                       .arg(object->Height())
                       .arg(object->NameColor().name(QColor::HexArgb))
                       .arg(object->Children().size());
    if (object->Type() == CfgObject::Wave) {
        const auto* wave = static_cast<const WaveCfg*>(object);
        line += QStringLiteral("|%1|%2|%3|%4").arg(wave->SignalId()).arg(wave->Width()).arg(wave->Radix())
                    .arg(wave->SwappedBus() ? 1 : 0);
    }
    hash.addData(line.toUtf8());
    for (const CfgObject* child : object->Children())
        Digest(hash, child);
}

QString LayoutDigest(WavesCfg& cfg)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const CfgObject* object : cfg.Children())
        Digest(hash, object);
    for (const WaveCfg* wave : cfg.HiddenWaves().Waves()) {
        hash.addData("hidden");
        Digest(hash, wave);
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// The viewer window on one database, and the inputs of a user.
class Window : public ViewerWindow
{
public:
    using ViewerWindow::ViewerWindow;
    ~Window() { Close(); }

    // The load queued; done turns true once it has run.
    void StartOpen(const QString& path)
    {
        done = false;
        success = false;
        window->LoadSdfFile(path, &done, &success);
    }
    bool Open(const QString& path, double* answer = nullptr)
    {
        AnswerWatch watch;
        StartOpen(path);
        const bool opened = Await([&] { return done; }, InputLimitMs) && success && Settle();
        // Up to the rows drawn: what the window does once the database is
        // open counts too.
        if (answer)
            *answer = watch.Longest();
        return opened;
    }

    // Deletes the window as its host does when it closes.
    void Close()
    {
        if (!window)
            return;
        window.reset();
        panel = nullptr;
    }

    // The rows from..from + count - 1 selected, the others not.
    bool SelectRows(int from, int count)
    {
        {
            WaveRefreshLocker lock(panel->RefreshEngine());
            const QVector<CfgObject*>& rows = panel->DataBaseState().Cfg().DisplayList();
            if (rows.size() < from + count)
                return false;
            for (int i = 0; i < rows.size(); ++i) {
                const bool select = i >= from && i < from + count;
                if (rows[i]->Selected() != select)
                    rows[i]->SetSelected(select);
            }
        }
        panel->Refresh(8);
        return Settle();
    }

    // The row whose name ends with the text; -1 when none.
    int RowEndingWith(const QString& text) const
    {
        const QVector<CfgObject*>& rows = panel->DataBaseState().Cfg().DisplayList();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i]->Name().endsWith(text))
                return i;
        return -1;
    }

    // A click on the expander (left of the name) of the row at that place
    // of the list, which is in sight.
    bool ClickExpander(int row, bool settle = true)
    {
        const QVector<CfgObject*>& rows = panel->DataBaseState().Cfg().DisplayList();
        if (row < 0 || row >= rows.size())
            return false;
        const CfgObject* object = rows.at(row);
        const int y = object->VerticalOffset() - panel->ViewState().VerticalOffset() + int(object->Height()) / 2;
        QTest::mouseClick(Names(), Qt::LeftButton, Qt::NoModifier, QPoint(3, y));
        return !settle || Settle();
    }

    QString Layout() const { return LayoutDigest(panel->DataBaseState().Cfg()); }
    void StoreConfiguration() { panel->DataBaseState().Cfg().StoreCfgFile(true); }

private:
    bool done = false;
    bool success = false;
};

// The hostile layout of a database of count signals: count * perSignal
// CreateBus actions of one bus of signals 2 and 3 (an id the database does
// not have, so each asks to be made), the bus's row and the other rows.
bool WriteManyActions(const QString& path, int count, int perSignal)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const quint32 bus = quint32(count) + 1;
    QByteArray text("<!DOCTYPE SdbCfg>\n<Root>\n <Global ShortSignalNames=\"0\"/>\n <SdfActionList>\n");
    const QByteArray action = QStringLiteral("  <SdfAction DstId=\"%1\" SrcIds=\"3,2\" Type=\"CreateBus\"/>\n")
                                  .arg(bus)
                                  .toLatin1();
    for (qint64 i = 0; i < qint64(count) * perSignal; ++i) {
        text += action;
        if (text.size() > (1 << 20)) {
            if (file.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    text += " </SdfActionList>\n";
    text += QStringLiteral(" <Wave Name=\"bus\" SignalId=\"%1\" Width=\"2\">\n"
                           "  <Wave Name=\"/top/m0/s2\" SignalId=\"3\"/>\n"
                           "  <Wave Name=\"/top/m0/s1\" SignalId=\"2\"/>\n </Wave>\n")
                .arg(bus)
                .toLatin1();
    text += "</Root>\n";
    return file.write(text) == text.size() && file.flush();
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ctrl+Alt+B on width rows from row 10 (a bus of them, without the dialog),
// then Ctrl+Alt+Shift+B on the bus (split again), each timed.
bool CreateAndSplit(Window& w, int rows, int width)
{
    if (!w.SelectRows(10, width))
        return false;
    QElapsedTimer timer;
    timer.start();
    if (!w.Key(w.Names(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier) || w.Rows() != rows - width + 1)
        return false;
    Print("create", Seconds(timer));
    const int bus = w.RowEndingWith(QStringLiteral("[%1..0]").arg(width - 1));
    if (bus < 0 || !w.SelectRows(bus, 1))
        return false;
    timer.restart();
    if (!w.Key(w.Names(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) || w.Rows() != rows)
        return false;
    Print("split", Seconds(timer));
    return true;
}

// In the child: one case on the database.
int RunCase(const QString& name, const QString& path)
{
    QTemporaryDir dir;
    Window w(QDir(dir.path()).filePath(QStringLiteral("wavecfg.ini")));
    const QString cfgPath = SdfIntf::WaveConfigPath(path);

    // The configuration files the other cases open, written by the viewer.
    if (name == QLatin1String("write-shown")) {
        if (!w.Open(path))
            return 1;
        w.StoreConfiguration();
        return QFile::exists(cfgPath) ? 0 : 1;
    }
    if (name == QLatin1String("write-hidden")) {
        if (!w.Open(path) || !w.Click(27) || !w.Key(w.Names(), Qt::Key_A, Qt::ControlModifier) ||
            !w.Key(w.Names(), Qt::Key_Delete) || w.Rows() != 0)
            return 1;
        w.WriteConfiguration();
        return QFile::exists(cfgPath) ? 0 : 1;
    }

    if (name == QLatin1String("close") || name == QLatin1String("closebus") || name == QLatin1String("closeexpand")) {
        const QByteArray before = Bytes(cfgPath);
        QElapsedTimer timer;
        if (name == QLatin1String("close")) {
            w.StartOpen(path);
            Await([] { return false; }, 500);
        } else if (name == QLatin1String("closeexpand")) {
            // The vector is the last row: End in the waves brings it into sight.
            if (!w.Open(path) || !w.Key(w.Waves(), Qt::Key_End) || !w.ClickExpander(w.Rows() - 1, false))
                return 1;
            Await([] { return false; }, 100);
        } else {
            if (!w.Open(path) || !w.SelectRows(10, BusWidth))
                return 1;
            w.Key(w.Names(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, false);
            Await([] { return false; }, 100);
        }
        timer.start();
        w.Close();
        Print("close", Seconds(timer));
        // Nothing half-written: the file the load began with, or a whole one.
        const QByteArray after = Bytes(cfgPath);
        std::printf("step cfg-%s 0 0\n", after == before ? "same" : after.endsWith("</Root>\n") ? "whole" : "broken");
        std::fflush(stdout);
        return 0;
    }

    QElapsedTimer timer;
    timer.start();
    double answer = 0;
    if (!w.Open(path, &answer))
        return 1;
    Print("open", Seconds(timer));
    Print("answer", answer);
    const int rows = w.Rows();

    if (name == QLatin1String("open") || name == QLatin1String("shown") || name == QLatin1String("hidden"))
        return 0;
    if (name == QLatin1String("actions")) {
        std::printf("step cfg-%s 0 0\n", QFile::exists(cfgPath + QStringLiteral(".bad")) ? "setaside" : "kept");
        std::fflush(stdout);
        return 0;
    }
    if (name == QLatin1String("reopen")) {
        std::printf("layout %s\n", qPrintable(w.Layout()));
        return 0;
    }
    if (name == QLatin1String("busedit") || name == QLatin1String("deleteedit")) {
        timer.restart();
        if (name == QLatin1String("deleteedit")) {
            if (!w.Click(27) || !w.Key(w.Names(), Qt::Key_A, Qt::ControlModifier) ||
                !w.Key(w.Names(), Qt::Key_Delete) || w.Rows() != 0)
                return 1;
        } else {
            const int moved = std::min(1000, rows / 4);
            if (!w.SelectRows(10, BusWidth) ||
                !w.Key(w.Names(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier) ||
                w.Rows() != rows - BusWidth + 1)
                return 1;
            const int bus = w.RowEndingWith(QStringLiteral("[%1..0]").arg(BusWidth - 1));
            if (bus < 0 || !w.SelectRows(bus, 1) ||
                !w.Key(w.Names(), Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) ||
                w.Rows() != rows)
                return 1;
            // A block cut from further down (it goes at the paste) and pasted
            // at the first row.
            if (!w.SelectRows(rows / 2, moved) || !w.Key(w.Names(), Qt::Key_X, Qt::ControlModifier) ||
                !w.Click(9) || !w.Key(w.Names(), Qt::Key_V, Qt::ControlModifier) || w.Rows() != rows ||
                w.RowEndingWith(QStringLiteral("/top/m%1/s%2").arg(rows / 2 / 100).arg(rows / 2 % 100)) > moved)
                return 1;
        }
        Print("edit", Seconds(timer));
        std::printf("layout %s\n", qPrintable(w.Layout()));
        // The program's end: the window goes, and with it the layout is
        // written.
        timer.restart();
        w.Close();
        Print("end", Seconds(timer));
        return 0;
    }
    if (name == QLatin1String("firstkey") || name == QLatin1String("firstkeycfg")) {
        QWidget* waves = w.Waves();
        timer.restart();
        if (!w.Key(waves, Qt::Key_I))
            return 1;
        Print("first", Seconds(timer));
        timer.restart();
        if (!w.Key(waves, Qt::Key_I))
            return 1;
        Print("second", Seconds(timer));
        return 0;
    }
    if (name == QLatin1String("expand")) {
        // The vector is the last row: End in the waves brings it into sight.
        if (!w.Key(w.Waves(), Qt::Key_End))
            return 1;
        timer.restart();
        if (!w.ClickExpander(rows - 1) || w.Rows() != rows + WideBusWidth)
            return 1;
        Print("expand", Seconds(timer));
        timer.restart();
        if (!w.ClickExpander(rows - 1) || w.Rows() != rows)
            return 1;
        Print("collapse", Seconds(timer));
        timer.restart();
        if (!w.ClickExpander(rows - 1) || w.Rows() != rows + WideBusWidth)
            return 1;
        Print("reexpand", Seconds(timer));
        return 0;
    }
    if (name == QLatin1String("widebus")) {
        // A shorter list gives a bus of every row but the first ten.
        if (!CreateAndSplit(w, rows, std::min(WideBusWidth, rows - 10)) || !w.SelectRows(rows / 2, 1))
            return 1;
        // The rename dialog answered as soon as it shows.
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&answer] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<RenameDialog*>(top);
                if (dialog && dialog->isVisible()) {
                    dialog->SetText(QStringLiteral("renamed"));
                    dialog->accept();
                    answer.stop();
                }
            }
        });
        answer.start();
        timer.restart();
        if (!w.Key(w.Names(), Qt::Key_F2) || w.RowEndingWith(QStringLiteral("renamed")) != rows / 2)
            return 1;
        Print("rename", Seconds(timer));
        return 0;
    }
    if (name == QLatin1String("bus"))
        return CreateAndSplit(w, rows, BusWidth) ? 0 : 1;
    return 2;
}

struct Step
{
    double seconds = -1;
};

int RunAll(const QList<int>& counts, const QStringList& cases, int limitS)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::printf("load average before: %s\n", qPrintable(LoadAverage()));
    for (int count : counts) {
        const QString original = QDir(dir.path()).filePath(QStringLiteral("list-%1.sdf").arg(count));
        if (!WriteManySignals(original, count, false)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(original));
            return 1;
        }
        // The database of the expand cases: its last signal a wide vector.
        const QString wide = QDir(dir.path()).filePath(QStringLiteral("wide-%1.sdf").arg(count));
        const bool wideCases = cases.contains(QStringLiteral("expand")) || cases.contains(QStringLiteral("closeexpand"));
        if (wideCases && !WriteManySignals(wide, count, false, WideBusWidth)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(wide));
            return 1;
        }
        const QString hostile = QDir(dir.path()).filePath(QStringLiteral("actions-%1.cfg").arg(count));
        if (cases.contains(QStringLiteral("actions"))) {
            if (!WriteManyActions(hostile, count, ActionsPerSignal)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(hostile));
                return 1;
            }
            std::printf("signals %d hostile configuration file: %lld actions, %.1f MB\n", count,
                        qint64(count) * ActionsPerSignal, double(QFileInfo(hostile).size()) / 1e6);
            std::fflush(stdout);
        }
        // The two files the viewer writes for the database, kept for the
        // cases that open with one.
        QMap<QString, QString> written;
        for (const QString& kind : {QStringLiteral("shown"), QStringLiteral("hidden")}) {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("write-%1.sdf").arg(kind));
            QFile::remove(path);
            QFile::remove(SdfIntf::WaveConfigPath(path));
            if (!QFile::copy(original, path) ||
                !RunSelf({QStringLiteral("--case"), QStringLiteral("write-") + kind, path}, limitS).ended) {
                std::fprintf(stderr, "the viewer wrote no %s configuration for %d signals\n", qPrintable(kind), count);
                return 1;
            }
            const QString kept = QDir(dir.path()).filePath(QStringLiteral("%1-%2.cfg").arg(kind).arg(count));
            QFile::remove(kept);
            if (!QFile::rename(SdfIntf::WaveConfigPath(path), kept))
                return 1;
            written.insert(kind, kept);
            QFile::remove(path);
        }
        std::printf("signals %d configuration files: shown %.1f MB, hidden %.1f MB\n", count,
                    double(QFileInfo(written.value("shown")).size()) / 1e6,
                    double(QFileInfo(written.value("hidden")).size()) / 1e6);
        std::fflush(stdout);

        for (const QString& name : cases) {
            const QString path = QDir(dir.path()).filePath(QStringLiteral("case-%1.sdf").arg(name));
            const QString cfgPath = SdfIntf::WaveConfigPath(path);
            QFile::remove(path);
            QFile::remove(cfgPath);
            QFile::remove(cfgPath + QStringLiteral(".bad"));
            const bool onWide = name == QLatin1String("expand") || name == QLatin1String("closeexpand");
            if (!QFile::copy(onWide ? wide : original, path))
                return 1;
            const QString cfg = name == QLatin1String("actions") ? hostile
                                : name == QLatin1String("hidden") ? written.value("hidden")
                                : name == QLatin1String("open") || name == QLatin1String("firstkey") ||
                                        name == QLatin1String("widebus") || onWide
                                    ? QString()
                                    : written.value("shown");
            if (!cfg.isEmpty() && !QFile::copy(cfg, cfgPath))
                return 1;
            const bool reopen = name == QLatin1String("busreopen") || name == QLatin1String("deletereopen");
            ChildRun run = RunSelf({QStringLiteral("--case"), reopen ? name.left(name.size() - 6) + "edit" : name, path},
                                   limitS);
            if (reopen && run.ended) {
                // The layout the first process left, and what a second one
                // opens; its open is the "reopen" step.
                const ChildRun again = RunSelf({QStringLiteral("--case"), QStringLiteral("reopen"), path}, limitS);
                auto layoutOf = [](const QByteArray& out) {
                    for (const QByteArray& line : out.split('\n'))
                        if (line.startsWith("layout "))
                            return line.mid(7);
                    return QByteArray();
                };
                const QByteArray left = layoutOf(run.out);
                const bool same = !left.isEmpty() && left == layoutOf(again.out);
                QByteArray steps;
                for (const QByteArray& line : again.out.split('\n'))
                    if (line.startsWith("step open "))
                        steps += "step reopen " + line.mid(10) + "\n";
                run.out += steps + (same ? "step cfg-layout-same 0 0\n" : "step cfg-layout-differs 0 0\n");
                run.ended = again.ended;
                run.timedOut = run.timedOut || again.timedOut;
                run.peakMiB = std::max(run.peakMiB, again.peakMiB);
            }
            QStringList order;
            QMap<QString, Step> steps;
            for (const QByteArray& line : run.out.split('\n')) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() < 4 || words[0] != "step")
                    continue;
                Step step;
                step.seconds = words[2].toDouble();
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
                if (key.startsWith(QLatin1String("cfg-")))
                    text += QStringLiteral(" %1;").arg(key);
                else
                    text += QStringLiteral(" %1 %2;").arg(key).arg(steps.value(key).seconds, 0, 'f', 4);
            }
            if (run.timedOut)
                text += QStringLiteral(" stopped after %1 s;").arg(limitS);
            std::printf("signals %d case %s:%s peak %.1f MiB\n", count, qPrintable(name), qPrintable(text),
                        run.peakMiB);
            std::fflush(stdout);
            QFile::remove(path);
            QFile::remove(cfgPath);
            QFile::remove(cfgPath + QStringLiteral(".bad"));
        }
        QFile::remove(original);
        QFile::remove(wide);
        QFile::remove(hostile);
        for (const QString& kept : qAsConst(written))
            QFile::remove(kept);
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
    if (args.size() == 3 && args[0] == QLatin1String("--case"))
        return RunCase(args[1], args[2]);
    if ((args.size() == 3 || args.size() == 4) && args[0] == QLatin1String("--database"))
        return WriteManySignals(args[2], args[1].toInt(), false, args.size() == 4 ? args[3].toInt() : 0) ? 0 : 1;
    QList<int> counts = {10000, 100000, 1000000};
    int limitS = 600;
    QStringList cases = {QStringLiteral("open"),     QStringLiteral("shown"),   QStringLiteral("hidden"),
                         QStringLiteral("bus"),      QStringLiteral("close"),   QStringLiteral("closebus"),
                         QStringLiteral("firstkey"), QStringLiteral("firstkeycfg"), QStringLiteral("busreopen"),
                         QStringLiteral("deletereopen"), QStringLiteral("expand"), QStringLiteral("closeexpand"),
                         QStringLiteral("widebus"), QStringLiteral("actions")};
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--signals")) {
            counts.clear();
            for (const QString& count : args[i + 1].split(QLatin1Char(',')))
                counts << count.toInt();
        } else if (args[i] == QLatin1String("--cases")) {
            cases = args[i + 1].split(QLatin1Char(','));
        } else if (args[i] == QLatin1String("--limit")) {
            limitS = args[i + 1].toInt();
        } else {
            std::fprintf(stderr, "usage: wavecfg_bench [--signals N,...] [--cases NAME,...] [--limit S]\n");
            return 2;
        }
    }
    for (int count : counts) {
        if (count < 20) {
            std::fprintf(stderr, "%d signals are too few for a bus of %d rows from row 10\n", count, BusWidth);
            return 2;
        }
    }
    return RunAll(counts, cases, limitS);
}
