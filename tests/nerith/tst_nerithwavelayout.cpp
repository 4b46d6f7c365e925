// The saved wave layout of a database opened in a tab of the docking
// viewer, as a user meets it: one that does not fit is set aside and the
// status bar says why; one that cannot be read is left and the status bar
// says so; a link in the layout's place (planted by another account in a
// shared folder) is neither read nor written through, and the status bar
// says so; a database that does not open leaves the tab showing the one it
// showed, under its name; a tab closed while its layout is read goes, and
// the program and the layout stay.
#include "NerithFixture.h"
#include "SharedFolder.h"
#include "WindowSystemInput.h"

#include "tests/sdf/SdfTestWriter.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WaveViewState.h"
#include "viewer/painting/WaveObject.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <sys/stat.h>

using namespace NerithTest;

namespace {

QToolButton* LoadButton(Syrinth* viewer)
{
    for (QToolButton* button : viewer->findChildren<QToolButton*>()) {
        if (button->toolTip() == QLatin1String("Load signal database"))
            return button;
    }
    return nullptr;
}

void LoadThroughTheViewer(Window& w, Syrinth* viewer, const QString& file)
{
    w.AnswerFileDialog(file);
    QToolButton* load = LoadButton(viewer);
    QVERIFY(load);
    load->click();
}

// count one-bit signals, /top/m<k / 100>/s<k % 100>, ids from 1 on.
void AddOneBitSignals(SdfTestWriter& writer, int count)
{
    for (int k = 0; k < count; ++k) {
        SdfTestWriter::Signal signal;
        signal.id = quint32(k + 1);
        signal.name = QStringLiteral("/top/m%1/s%2").arg(k / 100).arg(k % 100).toLatin1();
        writer.AddSignal(signal);
    }
}

bool FinishSdf(SdfTestWriter& writer, quint64 samples)
{
    SdfFileInfo info;
    info.nrOfSamples = samples;
    info.nrOfCaptures = 1;
    info.timeUnitsPerSecond = 1000000000;
    return writer.Finish(info);
}

// count one-bit signals, each changing changes times at times of its own
// (signal k at k, count + k, 2 count + k, ...): a bus of all of them
// takes its edit a while, each change of the bus at a time of its own.
QString MakeStaggeredSdf(const QString& path, int count, int changes)
{
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    AddOneBitSignals(writer, count);
    for (int k = 0; k < count; ++k) {
        QVector<quint64> times;
        QVector<QByteArray> values;
        for (int i = 0; i < changes; ++i) {
            times << quint64(i) * quint64(count) + quint64(k);
            values << QByteArray(1, char(i & 1));
        }
        writer.AddBlock(quint32(k + 1), 0, times.first(), quint32(changes), SdfTestWriter::EncodeBlock(times, values));
    }
    return FinishSdf(writer, quint64(count) * quint64(changes)) ? path : QString();
}

// count one-bit signals (0 at 0, 1 at 10), then a vector of width bits,
// "/top/wide" (0 at 0, every even bit set at 10), the last signal: its
// members are looked up past every other signal.
QString MakeWideBusSdf(const QString& path, int count, int width)
{
    SdfTestWriter writer;
    if (!writer.Open(path))
        return QString();
    AddOneBitSignals(writer, count);
    SdfTestWriter::Signal wide;
    wide.id = quint32(count + 1);
    wide.kind = 2;
    wide.width = quint32(width);
    wide.name = "/top/wide";
    writer.AddSignal(wide);
    const QByteArray bit = SdfTestWriter::EncodeBlock({0, 10}, {QByteArray(1, '\0'), QByteArray(1, '\1')});
    for (int k = 0; k < count; ++k)
        writer.AddBlock(quint32(k + 1), 0, 0, 2, bit);
    const int bytes = (width + 7) / 8;
    writer.AddBlock(wide.id, 0, 0, 2,
                    SdfTestWriter::EncodeBlock({0, 10}, {QByteArray(bytes, '\0'), QByteArray(bytes, '\x55')}));
    return FinishSdf(writer, 11) ? path : QString();
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the window in a process of its own on the database (ExitChild,
// with the arguments after it), in a settings folder of its own; its
// output, whether it started, and whether it ended by itself within a
// minute (it is stopped otherwise). Until the output holds wait, the minute
// starts after it.
struct ExitChildRun
{
    QByteArray out;
    bool reached = false;
    bool ended = false;
    int exitCode = -1;

    QStringList Layout() const
    {
        QStringList lines;
        for (const QByteArray& line : out.split('\n'))
            if (line.startsWith("LAYOUT "))
                lines << QString::fromUtf8(line.mid(7));
        return lines;
    }
};

ExitChildRun RunExitChild(const QString& folder, const QStringList& arguments, const QByteArray& wait)
{
    ExitChildRun run;
    QDir().mkpath(folder + QStringLiteral("/config"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    child.setProcessEnvironment(environment);
    child.start(ZarTest::BinaryDir() + QStringLiteral("/tests/nerith_exitchild"), arguments);
    if (!child.waitForStarted(10000))
        return run;
    run.reached = ZarTest::WaitFor([&] {
        run.out += child.readAllStandardOutput();
        return run.out.contains(wait) || child.state() == QProcess::NotRunning;
    }, 60000) && run.out.contains(wait);
    run.ended = child.waitForFinished(60000);
    if (!run.ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    run.out += child.readAllStandardOutput();
    if (run.ended && child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    return run;
}

// A new window whose first tab opened the database through its load
// button (opened tells whether the open ended).
struct DatabaseInATab
{
    explicit DatabaseInATab(const QString& database)
    {
        if (!w.started)
            return;
        viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, database);
        opened = ZarTest::WaitFor([this] { return !viewer->DataBase().isEmpty(); }, 30000);
    }
    QString Status() const { return w.window->statusBar()->currentMessage(); }

    Window w;
    Syrinth* viewer = nullptr;
    bool opened = false;
};

QStringList Rows(Syrinth* viewer)
{
    QStringList rows;
    for (const CfgObject* object : viewer->findChild<WavePanel*>()->DataBaseState().Cfg().DisplayList())
        rows << object->Name();
    return rows;
}

}  // namespace

class NerithWaveLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NerithSettings::SetProjectFile(QString()); }

    void aLayoutThatDoesNotFitIsSetAsideAndTheStatusBarSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("layout");
        QTest::addColumn<QString>("said");  // %1 the .cfg file
        QTest::newRow("another database's layout")
            << QByteArray("<!DOCTYPE SdbCfg>\n<Root>\n <Wave Name=\"other\" SignalId=\"2\"/>\n</Root>\n")
            << "The saved wave layout could not be used: The names of wave with Id 2 do not match ('a' vs 'other'). "
               "It was set aside as %1.bad.";
        // More actions than a layout of the database may hold: each recorded
        // edit made one of its signals (a small database keeps room for
        // 65,536). The layout is set aside once the bound is passed, not
        // read to its end.
        QByteArray many("<!DOCTYPE SdbCfg>\n<Root>\n <SdfActionList>\n");
        for (int i = 0; i < 70000; ++i)
            many += "  <SdfAction DstId=\"5\" SrcId=\"1\" Type=\"SwapBus\"/>\n";
        many += " </SdfActionList>\n <Wave Name=\"data\" SignalId=\"1\" Width=\"8\"/>\n"
                " <Wave Name=\"nib\" SignalId=\"5\" Width=\"4\"/>\n</Root>\n";
        QTest::newRow("more actions than the database can have")
            << many
            << "The saved wave layout could not be used: File '%1' holds more than 65536 actions, more than a layout "
               "of a database of 5 signals may have. It was set aside as %1.bad.";
        QTest::newRow("a pipe") << QByteArray("pipe")
                                << "The saved wave layout could not be read: Could not open file '%1': It is a pipe, "
                                   "not a regular file. It is left as it is, and changes to the layout are not saved.";
    }
    void aLayoutThatDoesNotFitIsSetAsideAndTheStatusBarSaysWhy()
    {
        QFETCH(QByteArray, layout);
        QFETCH(QString, said);
        const QString folder = FreshFolder(QStringLiteral("layout"));
        const QString database = MakeSdf(folder + QStringLiteral("/run.sdf"));
        QVERIFY(!database.isEmpty());
        const QString cfg = folder + QStringLiteral("/run.cfg");
        if (layout == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(cfg).constData(), 0644), 0);
        } else {
            QFile file(cfg);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(layout) == layout.size());
        }
        DatabaseInATab tab(database);
        QVERIFY(tab.opened);
        QVERIFY2(ZarTest::WaitFor([&] { return tab.Status() == said.arg(cfg); }), qPrintable(tab.Status()));
        // The layout made from the database shows.
        QCOMPARE(Rows(tab.viewer), (QStringList{"data", "a", "b", "c", "nib"}));
        QCOMPARE(tab.w.Boxes(), QStringList());
        if (layout == "pipe") {
            struct stat status;
            QCOMPARE(::lstat(QFile::encodeName(cfg).constData(), &status), 0);
            QVERIFY(S_ISFIFO(status.st_mode));
        } else {
            QVERIFY(!QFile::exists(cfg));
            QFile aside(cfg + QStringLiteral(".bad"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), layout);
        }
    }

    // A click on the expander of a vector of 4,096 bits that comes after
    // 20,000 other signals: each bit becomes a signal of the database, and
    // a row below the vector's, the highest bit first, each named after its
    // bit and showing its signal.
    void expandingAWideBusShowsEachOfItsBits()
    {
        constexpr int Others = 20000;
        constexpr int Width = 4096;
        const QString folder = FreshFolder(QStringLiteral("widebus"));
        const QString database = MakeWideBusSdf(folder + QStringLiteral("/run.sdf"), Others, Width);
        QVERIFY(!database.isEmpty());
        Window w;
        QVERIFY(w.started);
        QVERIFY(!w.Config().LoadSdf(database).HasError());
        QVERIFY(WaitLoaded(*w.window, 1));
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        QVERIFY(viewer && viewer->DataBase() == database);
        auto* panel = viewer->findChild<WavePanel*>();
        WavesCfg& cfg = panel->DataBaseState().Cfg();
        QVERIFY(ZarTest::WaitFor([&] { return cfg.DisplayList().size() == Others + 1; }, 30000));
        // Scrolled to the last row, then pressed on its expander.
        CfgObject* bus = cfg.DisplayList().last();
        QCOMPARE(bus->Name(), QStringLiteral("/top/wide"));
        auto* scroll = new UserActionScrollVertical(UserActionSource::WaveArea, UserActionType::ScrollVertical);
        scroll->position = bus->VerticalOffset();
        Q_EMIT panel->UserActionEvent(scroll);
        // Once its name is drawn.
        QVERIFY(ZarTest::WaitFor([&] {
            QMutexLocker lock(panel->View()->LabelLock());
            for (const WaveObject* label : panel->NameView()->Labels())
                if (label->ObjectId() == bus->Id())
                    return true;
            return false;
        }));
        auto* press = new UserActionMouse(UserActionSource::NameColumn, UserActionType::Mouse, UserActionThread::Worker);
        press->button = Qt::LeftButton;
        press->press = true;
        press->position =
            QPoint(1, bus->VerticalOffset() - panel->ViewState().VerticalOffset() + int(bus->Height()) / 2);
        Q_EMIT panel->UserActionEvent(press);
        QVERIFY(ZarTest::WaitFor([&] { return cfg.DisplayList().size() == Others + 1 + Width; }, 60000));
        panel->WaitIdle();
        QVERIFY(bus->Expanded());
        const QVector<CfgObject*> rows = cfg.DisplayList();
        SdfIntf& sdf = panel->DataBaseState().Sdf();
        sdf.Lock(false);
        QStringList wrong;
        for (int i = 0; i < Width; ++i) {
            const int bit = Width - 1 - i;
            const auto* member = static_cast<const WaveCfg*>(rows.at(Others + 1 + i));
            const SdfSignal* signal = sdf.SignalById(member->SignalId());
            const QString name = QStringLiteral("/top/wide[%1]").arg(bit);
            if (member->Name() != name || member->Parent() != bus || member->Level() != 1 || member->Width() != 1 ||
                !signal || signal->name != name || signal->parentId != quint32(Others + 1) ||
                member->SdfName() != name)
                wrong << QStringLiteral("row %1: %2, signal %3").arg(i).arg(member->Name()).arg(member->SignalId());
        }
        sdf.Unlock();
        QCOMPARE(wrong, QStringList());
    }

    // File > Exit while a bus edit of a long capture runs (a bus of 4,096
    // rows, each change of it at a time of its own), with more edits
    // queued behind it or not: the program ends without finishing them,
    // and the database and its layout stay as they were before the edit.
    void exitDuringABusEditEndsTheProgramAndKeepsTheLayout_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::newRow("the bus edit running") << false;
        QTest::newRow("the bus edit running, edits queued behind it") << true;
    }
    void exitDuringABusEditEndsTheProgramAndKeepsTheLayout()
    {
        QFETCH(bool, queued);
        const QString folder = FreshFolder(QStringLiteral("exitedit"));
        const QString database = MakeStaggeredSdf(folder + QStringLiteral("/run.sdf"), 4096, 32);
        QVERIFY(!database.isEmpty());
        const QByteArray before = FileBytes(database);
        QStringList arguments{database};
        if (queued)
            arguments << QStringLiteral("queued");
        const ExitChildRun run = RunExitChild(folder, arguments, "EDITING\n");
        QVERIFY2(run.reached, run.out.right(2000).constData());
        // Ends at all (a generous bound: the exit need not wait for the
        // edit), by itself.
        QVERIFY2(run.ended, "the program still ran a minute after File > Exit");
        QCOMPARE(run.exitCode, 0);
        // The edit was cut off: the database as it was, byte for byte, and
        // the layout the program opens again the one it showed before.
        QVERIFY(FileBytes(database) == before);
        const QStringList shown = run.Layout();
        QCOMPARE(shown.size(), 4097);
        const ExitChildRun again = RunExitChild(folder, {database, QStringLiteral("look")}, "LAYOUT ");
        QVERIFY2(again.ended && again.exitCode == 0, again.out.right(2000).constData());
        QCOMPARE(again.Layout(), shown);
    }

    // A bus of every row of a long list (Ctrl+A, then Ctrl+Alt+B without the
    // dialog), its members all changing at the same times as a capture's
    // do: it is made, the program ends with File > Exit, and the program
    // opened again shows the bus as it showed it, the file kept.
    void aBusOfEveryRowOfALongListIsMadeAndOpensAgain()
    {
        const QString folder = FreshFolder(QStringLiteral("busall"));
        const LongLayout big(folder + QStringLiteral("/big.sdf"));
        QVERIFY(big.made);
        const ExitChildRun run = RunExitChild(folder, {big.database, QStringLiteral("made")}, "MADE\n");
        QVERIFY2(run.reached, run.out.right(2000).constData());
        QVERIFY2(run.ended, "the program still ran a minute after File > Exit");
        QCOMPARE(run.exitCode, 0);
        // The range, the bus and each of its members.
        const QStringList shown = run.Layout();
        QCOMPARE(shown.size(), 2 + LongLayout::Rows);
        const ExitChildRun again = RunExitChild(folder, {big.database, QStringLiteral("look")}, "LAYOUT ");
        QVERIFY2(again.ended && again.exitCode == 0, again.out.right(2000).constData());
        QCOMPARE(again.Layout(), shown);
        QVERIFY(!QFile::exists(big.cfg + QStringLiteral(".bad")));
    }

    // In a folder that every account may write, another account plants
    // the database's layout name as a link to a file that does not exist
    // yet, in this user's private folder: before the database opens, or
    // while it is open, before the layout is saved. Before, the viewer
    // opens the database with the layout made from it and says why the
    // link is left alone; either way it zooms (which stores the range in
    // the layout) and closes without writing through the link: the link
    // stays a link and nothing appears where it leads.
    void aLinkInTheLayoutsPlaceIsNeitherReadNorWrittenThrough_data()
    {
        QTest::addColumn<bool>("beforeTheOpen");
        QTest::addColumn<QString>("said");  // %1 the .cfg file
        QTest::newRow("planted before the open")
            << true
            << "The saved wave layout could not be read: Could not open file '%1': It is a link, not a regular "
               "file. It is left as it is, and changes to the layout are not saved.";
        QTest::newRow("planted while the database is open") << false << QString();
    }
    void aLinkInTheLayoutsPlaceIsNeitherReadNorWrittenThrough()
    {
        QFETCH(bool, beforeTheOpen);
        QFETCH(QString, said);
        if (!ZarTest::CanRace())
            QSKIP("Only root can have another account plant the link.");
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        const QString database = MakeSdf(place.shared + QStringLiteral("/run.sdf"));
        QVERIFY(!database.isEmpty());
        const QString cfg = place.shared + QStringLiteral("/run.cfg");
        const QString planted = place.privateFolder + QStringLiteral("/planted.cfg");
        const QStringList plant{QStringLiteral("link"), planted, cfg};
        if (beforeTheOpen)
            QVERIFY(ZarTest::Racer::Once(plant));
        QString told;
        {
            DatabaseInATab tab(database);
            QVERIFY(tab.opened);
            if (beforeTheOpen)
                ZarTest::WaitFor([&] { return tab.Status().startsWith(QStringLiteral("The saved wave layout")); });
            else
                QVERIFY(ZarTest::Racer::Once(plant));
            told = tab.Status();
            QCOMPARE(Rows(tab.viewer), (QStringList{"data", "a", "b", "c", "nib"}));
            QWidget* waves = tab.viewer->findChild<WavePanel*>()->View()->Drawing();
            QTest::keyClick(waves, Qt::Key_I);
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                tab.w.window->windowHandle());
            QCOMPARE(tab.w.Boxes(), QStringList());
        }
        QVERIFY(!QFileInfo::exists(planted));
        QCOMPARE(QFileInfo(cfg).symLinkTarget(), planted);
        if (!said.isEmpty())
            QCOMPARE(told, said.arg(cfg));
        QCOMPARE(QDir(place.shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 (QStringList{"run.cfg", "run.sdf"}));
    }

    // A damaged database opened in a tab that shows one: a box says why,
    // and the tab goes on showing the database it showed, under its name.
    void aDatabaseThatDoesNotOpenLeavesTheTabAsItWas()
    {
        const QString folder = FreshFolder(QStringLiteral("failedopen"));
        const QString good = MakeSdf(folder + QStringLiteral("/good.sdf"));
        const QString damaged = folder + QStringLiteral("/damaged.sdf");
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("plain text, no database\n").repeated(20));
        file.close();
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, good);
        QVERIFY(ZarTest::WaitFor([viewer, &good] { return viewer->DataBase() == good; }, 30000));
        QVERIFY(ZarTest::WaitFor([&w] { return TabNames(*w.window) == QStringList{"good"}; }));
        const QStringList rows = Rows(viewer);
        QVERIFY(!rows.isEmpty());

        w.watcher.On(QStringLiteral("QMessageBox"), [](QDialog* dialog) { dialog->done(QMessageBox::Ok); });
        LoadThroughTheViewer(w, viewer, damaged);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }, 30000));
        QCOMPARE(w.Boxes(), QStringList{QStringLiteral("Database file %1 is corrupted and can't be read.").arg(damaged)});
        QVERIFY(!viewer->LoadPending());
        QCOMPARE(viewer->DataBase(), good);
        QCOMPARE(Rows(viewer), rows);
        QCOMPARE(TabNames(*w.window), QStringList{"good"});
    }

    // Edits that keep coming (the bus "data" opened and closed with its
    // expander, click after click, never 5 s apart) still have the layout
    // written: at the latest the longest time a change may go unwritten
    // after the first one (shortened here), while the edits go on; once
    // they stop, the last one is written too.
    void continuousEditingIsWrittenWhileItGoesOn()
    {
        qputenv("ZAR_TEST_LAYOUT_LONGEST_UNWRITTEN_MS", "1000");
        const auto restore = qScopeGuard([] { qunsetenv("ZAR_TEST_LAYOUT_LONGEST_UNWRITTEN_MS"); });
        const QString folder = FreshFolder(QStringLiteral("continuous"));
        const QString database = MakeSdf(folder + QStringLiteral("/run.sdf"));
        QVERIFY(!database.isEmpty());
        const QString cfg = SdfIntf::WaveConfigPath(database);
        Window w;
        QVERIFY(w.started);
        QVERIFY(w.Config().LoadSdf(database).IsEmpty());
        QVERIFY(WaitLoaded(*w.window, 1));
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        auto* panel = viewer->findChild<WavePanel*>();
        QVERIFY(panel);
        panel->WaitIdle();
        const CfgObject* bus = panel->DataBaseState().Cfg().DisplayList().first();
        QCOMPARE(bus->Name(), QStringLiteral("data"));
        const QPoint expander(1, bus->VerticalOffset() + int(bus->Height()) / 2);
        QWidget* names = panel->NameView()->Drawing();
        QVERIFY(!QFile::exists(cfg));
        int clicks = 0;
        while (!QFile::exists(cfg) && clicks < 100) {
            QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, expander);
            ++clicks;
            // The next edit well within the 5 s a write waits for.
            ZarTest::WaitFor([&] { return QFile::exists(cfg); }, 200);
        }
        QVERIFY2(QFile::exists(cfg), qPrintable(QStringLiteral("no layout written after %1 clicks").arg(clicks)));
        QVERIFY(clicks > 1);
        // One more, and the edits stop: the bus as it is now is the one the
        // file holds.
        QTest::mouseClick(names, Qt::LeftButton, Qt::NoModifier, expander);
        ++clicks;
        const bool expanded = clicks % 2 == 1;
        QVERIFY(ZarTest::WaitFor([&] { return Rows(viewer).contains(QStringLiteral("data[0]")) == expanded; }));
        QVERIFY(ZarTest::WaitFor(
            [&] { return ReadFile(cfg).contains("<Wave Expanded=\"1\" Name=\"data\"") == expanded; }, 20000));
        QCOMPARE(w.Boxes(), QStringList());
    }

    // The window closed with its title bar's button, the close handed over
    // as the window system hands it, while a file opened with the viewer's
    // own Load button reads the layout of a long list: the read ends at
    // once, nothing of it shows, and the layout stays as it was.
    void closingTheWindowDuringALoadFromTheLoadButtonEndsIt()
    {
        const LongLayout big(FreshFolder(QStringLiteral("closebutton")) + QStringLiteral("/big.sdf"));
        QVERIFY(big.made);
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        WhenLayoutReadUnderWay closer(big.cfg, [&w] { ZarTest::CloseAsTheWindowSystem(w.window->windowHandle()); });
        closer.Start();
        LoadThroughTheViewer(w, viewer, big.database);
        QVERIFY(ZarTest::WaitFor([&] { return closer.Done() && !viewer->LoadPending() && !w.window->isVisible(); },
                                 60000));
        QVERIFY(ZarTest::WaitFor(
            [&] { return ReadOffset(QCoreApplication::applicationPid(), big.cfg) < 0; }, 30000));
        QVERIFY(viewer->DataBase().isEmpty());
        QVERIFY(big.Untouched());
    }

    // The tab's close button pressed while the tab still reads the layout of
    // a long list: the read ends, the program goes on with an empty tab in
    // its place, the status bar no longer tells of the read, and the layout
    // stays as it was, byte for byte.
    void closingTheTabDuringTheLayoutReadKeepsTheProgramAndTheLayout()
    {
        const LongLayout big(FreshFolder(QStringLiteral("closeread")) + QStringLiteral("/big.sdf"));
        QVERIFY(big.made);
        Window w;
        QVERIFY(w.started);
        QVERIFY(w.Config().LoadSdf(big.database).IsEmpty());
        const qint64 self = QCoreApplication::applicationPid();
        // The read under way, its progress in the status bar.
        QStatusBar* bar = w.window->statusBar();
        QVERIFY(ZarTest::WaitFor(
            [&] {
                return ReadOffset(self, big.cfg) > 0 &&
                       bar->currentMessage().startsWith(QLatin1String("Reading the wave layout of big.sdf: "));
            },
            60000));
        ads::CDockWidget* tab = TabNamed(*w.window, QStringLiteral("big"));
        QVERIFY(tab);
        auto* close = tab->tabWidget()->findChild<QAbstractButton*>();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(ZarTest::WaitFor([&] { return TabNames(*w.window) == QStringList{"Empty"}; }, 30000));
        QVERIFY(ZarTest::WaitFor([&] { return ReadOffset(self, big.cfg) < 0; }, 30000));
        QVERIFY(big.Untouched());
        // The line of the read cut short went with it.
        QVERIFY2(!bar->currentMessage().contains(QLatin1String("big.sdf")), qPrintable(bar->currentMessage()));
        QCOMPARE(w.Boxes(), QStringList());
    }
};

ZAR_TEST(NerithWaveLayoutTest)
#include "tst_nerithwavelayout.moc"
