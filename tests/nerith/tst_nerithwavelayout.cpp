// The saved wave layout of a database opened in a tab of the docking
// viewer, as a user meets it: one that does not fit is set aside and the
// status bar says why; one that cannot be read is left and the status bar
// says so; a database that does not open leaves the tab showing the one it
// showed, under its name; a tab closed while its layout is read goes, and
// the program and the layout stay.
#include "NerithFixture.h"

#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WavePanel.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStatusBar>
#include <qpa/qwindowsysteminterface.h>
#include <QToolButton>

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
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, database);
        QVERIFY(ZarTest::WaitFor([viewer] { return !viewer->DataBase().isEmpty(); }, 30000));
        QStatusBar* bar = w.window->statusBar();
        QVERIFY2(ZarTest::WaitFor([&] { return bar->currentMessage() == said.arg(cfg); }),
                 qPrintable(bar->currentMessage()));
        // The layout made from the database shows.
        QCOMPARE(Rows(viewer), (QStringList{"data", "a", "b", "c", "nib"}));
        QCOMPARE(w.Boxes(), QStringList());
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

    // The window closed (as its title bar's button closes it) while the
    // viewer's own Load button reads the layout of a long list, on the
    // window's thread: the read ends at once, nothing of it shows, and the
    // layout stays as it was.
    void closingTheWindowDuringALoadFromTheLoadButtonEndsIt()
    {
        const LongLayout big(FreshFolder(QStringLiteral("closebutton")) + QStringLiteral("/big.sdf"));
        QVERIFY(big.made);
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        WhenLayoutReadUnderWay closer(big.cfg, [&w] {
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                w.window->windowHandle());
        });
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
