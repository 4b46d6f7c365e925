// The wave panel's actions as a user meets them: File > Load with its file
// dialog, the host's load requests, the zoom entries and keys, the wheel,
// the zoom rubber band and panning, the visible-range and scroll actions
// the wave view sends, and the busy dialog of long loads.
#include "ZarTest.h"
#include "ZarTestFileDialog.h"

#include "MenuEntry.h"
#include "PanelFixture.h"
#include "../insertion/ModalDialogs.h"

#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/ProgressDialog.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/SmallWaveDialogs.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/WavePanelTrackProgress.h"
#include "viewer/widgets/WavePanelUah.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WaveView.h"
#include "viewer/model/WaveViewState.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>

#include <memory>

Q_DECLARE_METATYPE(WaveSampleRange)

namespace {

struct FileDialogSeen
{
    bool shown = false;
    QString caption;
    QStringList filters;
};

// Answers the next file dialog once it shows: chooses path, or cancels
// when path is empty.
std::shared_ptr<FileDialogSeen> AnswerFileDialog(const QString& path)
{
    auto seen = std::make_shared<FileDialogSeen>();
    WhenShown<QFileDialog>([seen, path](QFileDialog* dialog) {
        seen->shown = true;
        seen->caption = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            QVERIFY(ZarTest::TypeFileName(dialog, path));
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    return seen;
}

// Stands where the wave view will be: a drawing area 64 pixels wide, and a
// note of every request.
class RecordingViewPort : public WaveViewPort
{
public:
    void ScrollHorizontal(bool left, int steps) override
    {
        Note(QStringLiteral("hscroll %1 %2").arg(left ? "left" : "right").arg(steps));
    }
    void ScrollVertical(bool up, bool singleStep, bool pageStep) override
    {
        Note(QStringLiteral("vscroll %1 %2").arg(up ? "up" : "down").arg(singleStep ? "single" : pageStep ? "page" : "none"));
    }
    bool ScrollToShowRow(qint32 top, qint32 height, bool toTop, qint32*) override
    {
        Note(QStringLiteral("show row %1 %2 %3").arg(top).arg(height).arg(toTop ? "top" : "nearest"));
        return false;
    }
    void ScrollToTop() override { Note(QStringLiteral("top")); }
    void ScrollToBottom() override { Note(QStringLiteral("bottom")); }
    void Pan(const QPoint& delta) override { Note(QStringLiteral("pan %1 %2").arg(delta.x()).arg(delta.y())); }
    void Zoom(const QPoint& position, quint32 state) override
    {
        Note(QStringLiteral("zoom %1 %2").arg(state).arg(position.x()));
        QMutexLocker lock(&mutex);
        if (state == WaveZoomBand::Start)
            band = {quint32(position.x()), quint32(position.x())};
        else
            band.second = quint32(position.x());
    }
    void GetZoomRange(quint32* pixel1, quint32* pixel2) const override
    {
        QMutexLocker lock(&mutex);
        *pixel1 = band.first;
        *pixel2 = band.second;
    }
    int DrawingWidth() const override { return 64; }
    bool PointerX(int*) const override { return false; }
    void RunRefreshStep(const WaveRefreshStep&) override {}

    QStringList Calls()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }

private:
    void Note(const QString& call)
    {
        QMutexLocker lock(&mutex);
        calls.append(call);
    }

    mutable QMutex mutex;
    QStringList calls;
    QPair<quint32, quint32> band;
};

UserActionMouse* Mouse(qint32 source, qint32 button, const QPoint& position)
{
    auto* action = new UserActionMouse(source, UserActionType::Mouse, UserActionThread::Worker);
    action->button = button;
    action->position = position;
    return action;
}

UserActionMouse* Press(qint32 source, qint32 button, const QPoint& position)
{
    UserActionMouse* action = Mouse(source, button, position);
    action->press = true;
    return action;
}

UserActionMouse* Release(qint32 source, qint32 button, const QPoint& position)
{
    UserActionMouse* action = Mouse(source, button, position);
    action->release = true;
    return action;
}

UserActionMouse* Move(qint32 source, const QPoint& position)
{
    UserActionMouse* action = Mouse(source, Qt::NoButton, position);
    action->move = true;
    return action;
}

UserActionMouse* Wheel(qint32 source, const QPoint& delta)
{
    UserActionMouse* action = Mouse(source, Qt::NoButton, QPoint(5, 5));
    action->wheel = true;
    action->angleDelta = delta;
    return action;
}

UserActionKeyboard* Key(qint32 source, int key)
{
    auto* action = new UserActionKeyboard(source, UserActionType::Keyboard);
    action->key = key;
    action->pressed = true;
    return action;
}

UserActionZoom* VisibleRange(quint64 first, quint64 last)
{
    auto* action = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
    action->firstSample = first;
    action->lastSample = last;
    return action;
}

// A panel with the 64-sample fixture database open, the modifiers held
// given by the test.
struct OpenPanel : PanelFixture
{
    OpenPanel()
    {
        path = NewSdf();
        panel.SetModifierSource([this] { return modifiers; });
        opened = panel.OpenFile(path) == 0;
        panel.WaitIdle();
    }

    WaveSampleRange Range() const { return const_cast<WavePanel&>(panel).VisibleRange(); }

    QString path;
    bool opened = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// A shown panel with the 64-sample fixture database open, whose five rows
// fit its window.
struct ShownPanel : PanelFixture
{
    ShownPanel()
    {
        panel.SetModifierSource([] { return Qt::KeyboardModifiers(Qt::NoModifier); });
        panel.resize(800, 300);
        panel.show();
        opened = ZarTest::WaitFor([this] { return panel.View()->Drawing()->height() > 0; }) &&
                 panel.OpenFile(NewSdf()) == 0 && Settle();
    }

    int Offset() { return panel.View()->VerticalOffset(); }
    QStringList InSight()
    {
        QStringList names;
        for (const WaveCfg* wave : panel.DataBaseState().Cfg().VisibleWaves())
            names << wave->Name();
        return names;
    }

    bool opened = false;
};

// Stands for the importer of a later part: hands back a prepared database,
// or fails; while it runs it checks that the panel's handler is free.
class PreparedImporter : public WaveFileImporter
{
public:
    PreparedImporter(WavePanel* panel, QString sdfPath) : panel(panel), sdfPath(std::move(sdfPath)) {}
    qint32 ImportFile(const QString& fileName, QString* produced) override
    {
        imported = fileName;
        // Returns at once only when the import released the handler.
        static_cast<WavePanelUah*>(panel->ActionHandler())->WaitIdle();
        handlerFree = true;
        if (sdfPath.isEmpty())
            return -5;
        *produced = sdfPath;
        return 0;
    }

    WavePanel* panel;
    QString sdfPath;
    QString imported;
    std::atomic<bool> handlerFree{false};
};

const QString FileDialogCaption = QStringLiteral("Select Signal Database File");
const QStringList FileDialogFilters = {"Signal Database File (*.sdf)", "Remote Signal Database File (*.rsdf)",
                                       "Raw Data Import (*.rawi)", "Value Change Dump (*.vcd)",
                                       "All files (*.*)"};

}  // namespace

class tst_WavePanelActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // File > Load in the window's menu: the dialog, then the database.
    void fileLoadOpensTheChosenDatabase()
    {
        SyrinthPersistentSettings settings(FreshPath(QStringLiteral("window%1.ini")));
        Syrinth window(nullptr, &settings);
        QSignalSpy changed(&window, &Syrinth::DataBaseChanged);
        const QString path = NewSdf();
        auto seen = AnswerFileDialog(path);
        QAction* load = MenuEntry(window.menuBar(), {"&File", "&Load Signal Database"});
        QVERIFY(load);
        load->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return window.DataBase() == path; }));
        QCOMPARE(seen->caption, FileDialogCaption);
        QCOMPARE(seen->filters, FileDialogFilters);
        QVERIFY(ZarTest::WaitFor([&] { return changed.count() == 1; }));
        QCOMPARE(changed.at(0).at(0).toString(), path);
        QCOMPARE(settings.SdfFile(), path);

        // Cancelled: the open database stays.
        seen = AnswerFileDialog(QString());
        load->trigger();
        QVERIFY(ZarTest::WaitFor([&] { return seen->shown; }));
        window.findChild<WavePanel*>()->WaitIdle();
        QCOMPARE(window.DataBase(), path);
        QCOMPARE(changed.count(), 1);
    }

    // Each refusal tells the user once and releases the open lock once.
    void fileLoadRefusals_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("capital suffix is unsupported")
            << QString("x%1.SDF") << QByteArray("anything") << QString("Files with a .SDF suffix are not supported.");
        QTest::newRow("not a signal database")
            << QString("other%1.sdf") << QByteArray() << QString("File %1 isn't a valid signal database file.");
        QTest::newRow("raw import not available")
            << QString("capture%1.rawi") << QByteArray("raw")
            << QString("Files with a .rawi suffix can't be imported by this program.");
        QTest::newRow("vcd import not available")
            << QString("dump%1.vcd") << QByteArray("$date today $end")
            << QString("Files with a .vcd suffix can't be imported by this program.");
    }
    // A file that holds no readable database is refused with a message,
    // never shown as an empty view, and left where it is.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notDatabase = QStringLiteral("File %1 isn't a valid signal database file.");
        const QString corrupted =
            QStringLiteral("Database file %1 is corrupted and can't be read.");
        QTest::newRow("an empty file") << "empty" << notDatabase;
        QTest::newRow("cut in its header") << "cut in its header" << corrupted;
        QTest::newRow("cut in the middle") << "cut in the middle" << corrupted;
        QTest::newRow("random bytes") << "random" << corrupted;
    }
    void damagedFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        PanelFixture f;
        const QString path = FreshPath(QStringLiteral("damaged%1.sdf"));
        QVERIFY(WriteFile(path, DamagedDatabase(kind)));
        QSignalSpy changed(&f.panel, &WavePanel::DataBaseChanged);
        auto seen = AnswerFileDialog(path);
        QVERIFY(f.Act(ShellActions::OpenFileDialog()));
        QVERIFY(seen->shown);
        QVERIFY(f.panel.DataBase().isEmpty());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.messages, QStringList{message.arg(path)});
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == "lock0 unlock0"; }));
        // Refused, not removed: the file is there as it was.
        QCOMPARE(ReadFile(path), DamagedDatabase(kind));
    }

    void fileLoadRefusals()
    {
        QFETCH(QString, pattern);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        PanelFixture f;
        const QString path = FreshPath(pattern);
        QVERIFY(WriteFile(path, bytes.isEmpty() ? OtherTypeFile() : bytes));
        auto seen = AnswerFileDialog(path);
        QVERIFY(f.Act(ShellActions::OpenFileDialog()));
        QVERIFY(seen->shown);
        QVERIFY(f.panel.DataBase().isEmpty());
        QCOMPARE(f.messages, QStringList{message.contains("%1") ? message.arg(path) : message});
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == "lock0 unlock0"; }));
    }

    void hostLoadReportsItsResult_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("trace");
        QTest::newRow("database opens") << true << true << QString("lock0 unlock0");
        QTest::newRow("missing file: no box, no lock") << false << false << QString();
    }
    void hostLoadReportsItsResult()
    {
        QFETCH(bool, exists);
        QFETCH(bool, success);
        QFETCH(QString, trace);
        PanelFixture f;
        const QString path = exists ? NewSdf() : FreshPath(QStringLiteral("missing%1.sdf"));
        QSignalSpy loaded(&f.panel, &WavePanel::DataBaseLoaded);
        std::atomic<int> reported{-1};
        UserActionLoadFile* action = ShellActions::LoadFile(path);
        action->loaded = [&reported](bool opened) { reported = opened ? 1 : 0; };
        QVERIFY(f.Act(action));
        QCOMPARE(reported.load(), success ? 1 : 0);
        QVERIFY(ZarTest::WaitFor([&] { return loaded.count() == 1; }));
        QCOMPARE(loaded.at(0).at(0).toBool(), success);
        QCOMPARE(f.panel.DataBase(), success ? path : QString());
        QVERIFY(f.messages.isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == trace; }));
    }

    void importOpensTheConvertedDatabase_data()
    {
        QTest::addColumn<bool>("converts");
        QTest::addColumn<QString>("trace");
        QTest::newRow("converted database opens") << true << QString("lock0 unlock0");
        QTest::newRow("failed import unlocks once") << false << QString("lock0 unlock0");
    }
    void importOpensTheConvertedDatabase()
    {
        QFETCH(bool, converts);
        QFETCH(QString, trace);
        PanelFixture f;
        const QString produced = converts ? NewSdf() : QString();
        PreparedImporter importer(&f.panel, produced);
        f.panel.SetImporter(&importer);
        const QString vcd = FreshPath(QStringLiteral("dump%1.vcd"));
        QVERIFY(WriteFile(vcd, "$date today $end\n"));
        QVERIFY(f.Act(ShellActions::LoadFile(vcd)));
        QCOMPARE(importer.imported, vcd);
        QVERIFY(importer.handlerFree);
        QCOMPARE(f.panel.DataBase(), produced);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(ZarTest::WaitFor([&] { return f.target.Trace() == trace; }));
        f.panel.SetImporter(nullptr);
    }

    void stoppedPanelDropsFileOpen()
    {
        PanelFixture f;
        f.panel.StopHandling();
        QVERIFY(f.Act(ShellActions::LoadFile(NewSdf())));
        QVERIFY(f.panel.DataBase().isEmpty());
        QCOMPARE(f.target.Trace(), QString());
    }

    // The menu's zoom entries, one after another as a user clicks them.
    void zoomHistoryKeepsSixteenSteps()
    {
        OpenPanel f;
        QVERIFY(f.opened);
        QCOMPARE(f.Range(), (WaveSampleRange{0, 63}));
        QVERIFY(f.Act(ShellActions::ZoomIn()));
        QCOMPARE(f.Range(), (WaveSampleRange{16, 47}));
        for (int step = 2; step <= 17; ++step)
            QVERIFY(f.Act(ShellActions::ZoomIn()));
        const QVector<WaveSampleRange> history = f.panel.ViewState().ZoomHistory();
        QCOMPARE(history.size(), 16);
        // The 17th step dropped the full range pushed by the first.
        QCOMPARE(history.first(), (WaveSampleRange{16, 47}));
        // A range of one sample is widened to three.
        QCOMPARE(f.Range(), (WaveSampleRange{31, 33}));

        for (int step = 0; step < 16; ++step)
            QVERIFY(f.Act(ShellActions::ZoomLast()));
        QCOMPARE(f.Range(), (WaveSampleRange{16, 47}));
        QCOMPARE(f.panel.ViewState().ZoomHistorySize(), 0);
        // Nothing left to go back to.
        QVERIFY(f.Act(ShellActions::ZoomLast()));
        QCOMPARE(f.Range(), (WaveSampleRange{16, 47}));
        QCOMPARE(f.panel.ViewState().ZoomHistorySize(), 0);

        QVERIFY(f.Act(ShellActions::ZoomFull()));
        QCOMPARE(f.Range(), (WaveSampleRange{0, 63}));
        // Out at the full range: the range stays, the history grows.
        QVERIFY(f.Act(ShellActions::ZoomOut()));
        QCOMPARE(f.Range(), (WaveSampleRange{0, 63}));
        QCOMPARE(f.panel.ViewState().ZoomHistorySize(), 2);
    }

    void zoomWithoutDatabaseDoesNothing()
    {
        PanelFixture f;
        QVERIFY(f.Act(ShellActions::ZoomOut()));
        QVERIFY(f.Act(ShellActions::ZoomLast()));
        QCOMPARE(f.panel.VisibleRange(), (WaveSampleRange{0, 0}));
        QCOMPARE(f.panel.ViewState().ZoomHistorySize(), 0);
    }

    // With the default shortcut set: I zooms in, F shows everything, only
    // in the wave column.
    void zoomKeys_data()
    {
        QTest::addColumn<qint32>("source");
        QTest::addColumn<int>("key");
        QTest::addColumn<WaveSampleRange>("range");
        QTest::newRow("I in the wave column zooms in")
            << qint32(UserActionSource::WaveArea) << int(Qt::Key_I) << WaveSampleRange{16, 47};
        QTest::newRow("+ in the wave column zooms in")
            << qint32(UserActionSource::WaveArea) << int(Qt::Key_Plus) << WaveSampleRange{16, 47};
        QTest::newRow("I in the name column does not zoom")
            << qint32(UserActionSource::NameColumn) << int(Qt::Key_I) << WaveSampleRange{0, 63};
        QTest::newRow("an unbound key does nothing")
            << qint32(UserActionSource::WaveArea) << int(Qt::Key_Q) << WaveSampleRange{0, 63};
    }
    void zoomKeys()
    {
        QFETCH(qint32, source);
        QFETCH(int, key);
        QFETCH(WaveSampleRange, range);
        OpenPanel f;
        QVERIFY(f.opened);
        QVERIFY(f.Act(Key(source, key)));
        QCOMPARE(f.Range(), range);
    }

    void moveKeysScrollTheView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("call");
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << "hscroll left 1";
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << "hscroll right 1";
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << "vscroll up single";
        QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << "vscroll down page";
        QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << "top";
        QTest::newRow("end") << int(Qt::Key_End) << int(Qt::NoModifier) << "bottom";
    }
    void moveKeysScrollTheView()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, call);
        OpenPanel f;
        RecordingViewPort port;
        f.panel.SetViewPort(&port);
        f.modifiers = Qt::KeyboardModifiers(modifiers);
        QVERIFY(f.Act(Key(UserActionSource::WaveArea, key)));
        QCOMPARE(port.Calls(), QStringList{call});
        f.panel.SetViewPort(nullptr);
    }

    void wheel_data()
    {
        QTest::addColumn<qint32>("source");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QVector<QPoint>>("deltas");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<WaveSampleRange>("range");
        const qint32 wave = UserActionSource::WaveArea;
        const qint32 names = UserActionSource::NameColumn;
        QTest::newRow("Ctrl+wheel up in the wave column zooms in")
            << wave << int(Qt::ControlModifier) << QVector<QPoint>{{0, 120}} << QStringList()
            << WaveSampleRange{16, 47};
        QTest::newRow("Ctrl+wheel up in the name column scrolls up one step")
            << names << int(Qt::ControlModifier) << QVector<QPoint>{{0, 120}} << QStringList{"vscroll up single"}
            << WaveSampleRange{0, 63};
        QTest::newRow("Shift+wheel down in the wave column scrolls right")
            << wave << int(Qt::ShiftModifier) << QVector<QPoint>{{0, -120}} << QStringList{"hscroll right 1"}
            << WaveSampleRange{0, 63};
        QTest::newRow("a horizontal notch scrolls the rows down")
            << wave << int(Qt::NoModifier) << QVector<QPoint>{{120, 0}} << QStringList{"vscroll down single"}
            << WaveSampleRange{0, 63};
        QTest::newRow("touch pad deltas add up to one notch")
            << wave << int(Qt::NoModifier) << QVector<QPoint>{{0, 40}, {0, 40}, {0, 40}}
            << QStringList{"vscroll up single"} << WaveSampleRange{0, 63};
        QTest::newRow("two notches at once scroll one step")
            << wave << int(Qt::NoModifier) << QVector<QPoint>{{0, -240}} << QStringList{"vscroll down single"}
            << WaveSampleRange{0, 63};
    }
    void wheel()
    {
        QFETCH(qint32, source);
        QFETCH(int, modifiers);
        QFETCH(QVector<QPoint>, deltas);
        QFETCH(QStringList, calls);
        QFETCH(WaveSampleRange, range);
        OpenPanel f;
        RecordingViewPort port;
        f.panel.SetViewPort(&port);
        f.modifiers = Qt::KeyboardModifiers(modifiers);
        for (const QPoint& delta : deltas)
            QVERIFY(f.Act(Wheel(source, delta)));
        QCOMPARE(port.Calls(), calls);
        QCOMPARE(f.Range(), range);
        f.panel.SetViewPort(nullptr);
    }

    // The keys that scroll the rows, and the wheel, pressed while a file
    // just loaded still waits for its refresh, scroll the rows of that file
    // as they do once it is shown: End lands on its last row, not on the
    // place the rows of the file before allowed.
    void rowKeysRightAfterALoadScrollTheNewRows_data()
    {
        QTest::addColumn<bool>("wheel");
        QTest::addColumn<int>("key");
        QTest::newRow("end") << false << int(Qt::Key_End);
        QTest::newRow("page down") << false << int(Qt::Key_PageDown);
        QTest::newRow("down") << false << int(Qt::Key_Down);
        QTest::newRow("wheel down") << true << 0;
    }
    void rowKeysRightAfterALoadScrollTheNewRows()
    {
        QFETCH(bool, wheel);
        QFETCH(int, key);
        // Forty rows and more: more than the window holds.
        const QString list = LongListSdf(40);
        QVERIFY(!list.isEmpty());
        auto input = [&]() -> UserAction* {
            if (wheel)
                return Wheel(UserActionSource::WaveArea, QPoint(0, -120));
            return Key(UserActionSource::WaveArea, key);
        };
        // Where the input takes the rows of the file once it is shown.
        ShownPanel shown;
        QVERIFY(shown.opened);
        QVERIFY(shown.Act(ShellActions::LoadFile(list)) && shown.Act(input()));
        const int offset = shown.Offset();
        QVERIFY(offset > 0);
        const QStringList inSight = shown.InSight();
        if (key == Qt::Key_End)
            QCOMPARE(inSight.last(), RowNames(shown.panel.DataBaseState().Cfg()).last());

        // The same input right behind the load.
        ShownPanel f;
        QVERIFY(f.opened);
        f.queue->Add(ShellActions::LoadFile(list));
        QVERIFY(f.Act(input()));
        QCOMPARE(f.Offset(), offset);
        QCOMPARE(f.panel.ViewState().VerticalOffset(), offset);
        QCOMPARE(f.InSight(), inSight);
    }

    // Scrolled to the end of a long list, deleting most of its rows leaves
    // the rows that stay in sight, the last one at the bottom, not a blank
    // view below the end of a shorter list.
    void deletingRowsAtTheEndKeepsTheRestInSight()
    {
        ShownPanel f;
        QVERIFY(f.opened);
        QVERIFY(f.Act(ShellActions::LoadFile(LongListSdf(40))) && f.Act(Key(UserActionSource::WaveArea, Qt::Key_End)));
        QVERIFY(f.Offset() > 0);
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        const QVector<CfgObject*> rows = cfg.DisplayList();
        for (int i = 0; i < rows.size(); ++i)
            rows.at(i)->SetSelected(i >= 8);
        auto* remove =
            new UserActionWaveReorder(UserActionSource::WaveArea, UserActionType::ReorderWaves, UserActionThread::Gui);
        remove->remove = true;
        QVERIFY(f.Act(remove));
        QCOMPARE(RowNames(cfg).size(), 8);
        QVERIFY2(f.Offset() <= f.panel.View()->VerticalMaximum(),
                 qPrintable(QStringLiteral("%1 > %2").arg(f.Offset()).arg(f.panel.View()->VerticalMaximum())));
        QCOMPARE(f.panel.ViewState().VerticalOffset(), f.Offset());
        QVERIFY(!f.InSight().isEmpty());
        QCOMPARE(f.InSight().last(), RowNames(cfg).last());
    }

    // Ctrl + left button, or the middle button, drags a rubber band.
    void zoomDrag_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<WaveSampleRange>("range");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("released where it started: range kept")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << 10 << 10 << WaveSampleRange{0, 63}
            << QStringList{"zoom 51 10", "zoom 53 10"};
        QTest::newRow("Ctrl drag zooms to the band")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << 8 << 40 << WaveSampleRange{8, 39}
            << QStringList{"zoom 51 8", "zoom 52 40", "zoom 53 40"};
        QTest::newRow("band dragged leftwards")
            << int(Qt::LeftButton) << int(Qt::ControlModifier) << 40 << 8 << WaveSampleRange{8, 39}
            << QStringList{"zoom 51 40", "zoom 52 8", "zoom 53 8"};
        QTest::newRow("middle button drag")
            << int(Qt::MiddleButton) << int(Qt::NoModifier) << 8 << 40 << WaveSampleRange{8, 39}
            << QStringList{"zoom 51 8", "zoom 52 40", "zoom 53 40"};
        QTest::newRow("Shift drag pans instead")
            << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 8 << 40 << WaveSampleRange{0, 63}
            << QStringList{"pan 32 0"};
    }
    void zoomDrag()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(WaveSampleRange, range);
        QFETCH(QStringList, calls);
        OpenPanel f;
        RecordingViewPort port;
        f.panel.SetViewPort(&port);
        f.modifiers = Qt::KeyboardModifiers(modifiers);
        const qint32 wave = UserActionSource::WaveArea;
        QVERIFY(f.Act(Press(wave, button, QPoint(from, 5))));
        if (from != to)
            QVERIFY(f.Act(Move(wave, QPoint(to, 5))));
        QVERIFY(f.Act(Release(wave, button, QPoint(to, 5))));
        QCOMPARE(port.Calls(), calls);
        QCOMPARE(f.Range(), range);
        const bool zoomed = calls.first().startsWith("zoom");
        // Every finished band is a zoom step, also one that changed nothing.
        QCOMPARE(f.panel.ViewState().ZoomHistorySize(), zoomed ? 1 : 0);
        QVERIFY(!f.panel.ViewState().ZoomDragActive());
        QVERIFY(!f.panel.ViewState().Panning());
        f.panel.SetViewPort(nullptr);
    }

    // The wave view reports its scroll bar's range and its rows' offset as
    // actions; the panel keeps them and stores the range.
    void viewActionsSetTheState()
    {
        OpenPanel f;
        QSignalSpy ranges(&f.panel.ViewState(), &WaveViewState::VisibleRangeChanged);
        QSignalSpy offsets(&f.panel.ViewState(), &WaveViewState::VerticalOffsetChanged);
        QVERIFY(f.Act(VisibleRange(30, 10)));
        QCOMPARE(f.Range(), (WaveSampleRange{10, 30}));
        QVERIFY(f.Act(VisibleRange(5, 5)));
        QCOMPARE(f.Range(), (WaveSampleRange{4, 6}));
        QVERIFY(ZarTest::WaitFor([&] { return ranges.count() == 2; }));
        QCOMPARE(ranges.at(1).at(0).toULongLong(), quint64(4));
        QCOMPARE(ranges.at(1).at(1).toULongLong(), quint64(6));

        auto* scroll = new UserActionScrollVertical(UserActionSource::WaveArea, UserActionType::ScrollVertical);
        scroll->position = 42;
        QVERIFY(f.Act(scroll));
        QCOMPARE(f.panel.ViewState().VerticalOffset(), 42);
        QVERIFY(ZarTest::WaitFor([&] { return offsets.count() == 1; }));

        // The range goes into the configuration file.
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        cfg.FlushPendingWrite();
        const QByteArray stored = ReadFile(SdfIntf::WaveConfigPath(f.path));
        QVERIFY2(stored.contains("FirstSample=\"4\"") && stored.contains("LastSample=\"6\""), stored.constData());
    }

    // A configuration that records a bus the database lacks: reading it
    // makes the bus again, with the busy dialog and its progress.
    void configurationReadReportsProgress()
    {
        const QString path = NewSdf();
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(path)), 0);
        QVERIFY(WriteFile(SdfIntf::WaveConfigPath(path),
                          CfgDocument(" <SdfActionList>\n"
                                      "  <SdfAction Type=\"CreateBus\" SrcIds=\"4,3,2\" DstId=\"40\"/>\n"
                                      " </SdfActionList>\n" +
                                      AllFixtureWaves +
                                      " <Wave Name=\"abc\" SignalId=\"40\" Width=\"3\"><Wave Name=\"c\" "
                                      "SignalId=\"4\"/><Wave Name=\"b\" SignalId=\"3\"/><Wave Name=\"a\" "
                                      "SignalId=\"2\"/></Wave>\n")));
        QSignalSpy busy(&base, &WaveDataBase::ShowProgressBusDialog);
        QSignalSpy progress(&base, &WaveDataBase::UpdateProgress);
        QCOMPARE(base.ReadWavesCfg(), 0);
        QVERIFY(base.Sdf().SignalById(40));
        QCOMPARE(busy.count(), 2);
        QCOMPARE(busy.first().at(0).toString(), QStringLiteral("Creating bus..."));
        QCOMPARE(busy.last().at(1).toBool(), false);
        // At least the report when tracking ended.
        QVERIFY(progress.count() >= 1);
    }

    // The busy dialog: a second request only relabels it; it appears after
    // 250 ms and shows per cent once some arrive.
    void busyDialog()
    {
        PanelFixture f;
        Q_EMIT f.panel.ShowProgressBusDialog(QStringLiteral("Replaying"), true);
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.ProgressBusDialog() != nullptr; }));
        ProgressDialog* dialog = f.panel.ProgressBusDialog();
        QVERIFY(!dialog->isVisible());
        auto* bar = dialog->findChild<QProgressBar*>();
        QCOMPARE(bar->maximum(), 0);
        Q_EMIT f.panel.ShowProgressBusDialog(QStringLiteral("Creating bus"), true);
        Q_EMIT f.panel.UpdateProgress(40);
        QVERIFY(ZarTest::WaitFor([&] { return bar->value() == 40; }));
        QCOMPARE(f.panel.ProgressBusDialog(), dialog);
        QCOMPARE(dialog->labelText(), QStringLiteral("Creating bus"));
        QCOMPARE(bar->maximum(), 100);
        QVERIFY(ZarTest::WaitFor([&] { return dialog->isVisible(); }));
        Q_EMIT f.panel.UpdateProgress(-1);
        QVERIFY(ZarTest::WaitFor([&] { return bar->maximum() == 0; }));
        Q_EMIT f.panel.ShowProgressBusDialog(QString(), false);
        QVERIFY(ZarTest::WaitFor([&] { return f.panel.ProgressBusDialog() == nullptr; }));
    }

    // Go To Sample from its key (Ctrl+G) and from the Find menu's action:
    // the dialog offers the samples up to the last, preset to the current
    // marker, and the marker moves where the user says.
    void goToSampleMovesTheCurrentMarker_data()
    {
        QTest::addColumn<bool>("fromKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<qint64>("sample");
        QTest::newRow("Ctrl+G, 40") << true << "40" << true << qint64(40);
        QTest::newRow("menu action, the last sample") << false << "63" << true << qint64(63);
        QTest::newRow("past the end keeps the last good number") << true << "64" << true << qint64(6);
        QTest::newRow("cancelled") << false << "40" << false << qint64(-1);
    }
    void goToSampleMovesTheCurrentMarker()
    {
        QFETCH(bool, fromKey);
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(qint64, sample);
        OpenPanel f;
        QVERIFY(f.opened);
        if (!f.panel.Markers()->CurrentMarker())
            QVERIFY(f.Act(ShellActions::AddMarker()));
        QVERIFY(f.panel.Markers()->CurrentMarker());
        const quint64 before = f.panel.Markers()->CurrentSample();
        QString preset;
        QString maximum;
        bool shown = false;
        WhenShown<GoToSampleDialog>([&](GoToSampleDialog* dialog) {
            shown = true;
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("sampleNumber_lineEdit"));
            preset = edit->text();
            maximum = dialog->findChild<QLabel*>(QStringLiteral("maximumValue_label"))->text();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            dialog->findChild<QPushButton*>(accept ? QStringLiteral("ok_pushButton")
                                                   : QStringLiteral("cancel_pushButton"))
                ->click();
        });
        if (fromKey) {
            f.modifiers = Qt::ControlModifier;
            QVERIFY(f.Act(Key(UserActionSource::WaveArea, Qt::Key_G)));
        } else {
            QVERIFY(f.Act(ShellActions::GoToSample()));
        }
        QVERIFY(shown);
        QCOMPARE(preset, QString::number(before));
        QCOMPARE(maximum, QStringLiteral("63"));
        // -1: the marker stays.
        const quint64 expected = sample < 0 ? before : quint64(sample);
        QCOMPARE(f.panel.Markers()->CurrentSample(), expected);
    }

    // Asked from a worker thread, as the editing operations ask it.
    void waveHeightQuestion_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("height");
        QTest::newRow("accepted height") << 18 << 40 << true << 40;
        QTest::newRow("0 becomes 5") << 18 << 0 << true << 5;
        QTest::newRow("4 becomes 5") << 18 << 4 << true << 5;
        QTest::newRow("cancelled keeps the old height") << 18 << 40 << false << 18;
        QTest::newRow("cancelled below 5 becomes 5") << 2 << 40 << false << 5;
    }
    void waveHeightQuestion()
    {
        QFETCH(int, initial);
        QFETCH(int, typed);
        QFETCH(bool, accept);
        QFETCH(int, height);
        WavePanel panel;
        QString title;
        QString label;
        WhenShown<QInputDialog>([&](QInputDialog* dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            dialog->setIntValue(typed);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        quint32 value = quint32(initial);
        std::atomic<bool> accepted{false};
        std::unique_ptr<QThread> worker(QThread::create([&] { accepted = panel.RequestWaveHeight(&value); }));
        worker->start();
        QVERIFY(ZarTest::WaitFor([&] { return worker->isFinished(); }));
        QCOMPARE(title, QStringLiteral("Set Height"));
        QCOMPARE(label, QStringLiteral("New item height:"));
        QCOMPARE(int(value), height);
        QCOMPARE(accepted.load(), accept);
    }

    // A value that does not change is reported again and again, and once
    // more when tracking stops.
    void progressTrackerReportsUnchangedValues()
    {
        std::atomic<quint8> progress{7};
        WavePanelTrackProgress tracker;
        QSignalSpy reports(&tracker, &WavePanelTrackProgress::UpdateProgress);
        tracker.Start(&progress);
        QVERIFY(ZarTest::WaitFor([&] { return reports.count() >= 3; }));
        progress = 55;
        tracker.Stop();
        const int count = reports.count();
        QCOMPARE(reports.last().at(0).value<qint8>(), qint8(55));
        for (int i = 0; i < count - 1; ++i)
            QVERIFY(reports.at(i).at(0).value<qint8>() == 7 || reports.at(i).at(0).value<qint8>() == 55);
        QTest::qWait(0);
        QCOMPARE(reports.count(), count);
    }

    // Work that ends before the tracking thread has begun still gets its
    // one report at the stop.
    void progressTrackerStoppedAtOnceReportsOnce()
    {
        std::atomic<quint8> progress{100};
        WavePanelTrackProgress tracker;
        QSignalSpy reports(&tracker, &WavePanelTrackProgress::UpdateProgress);
        tracker.Start(&progress);
        tracker.Stop();
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.first().at(0).value<qint8>(), qint8(100));
    }
};

ZAR_TEST(tst_WavePanelActions)
#include "tst_wavepanelactions.moc"
