// The saved wave layout of a database opened in a tab of the docking
// viewer, as a user meets it: one that does not fit is set aside and the
// status bar says why; one that cannot be read is left and the status bar
// says so; a link in the layout's place (planted by another account in a
// shared folder) is neither read nor written through, and the status bar
// says so; a database that does not open leaves the tab showing the one it
// showed, under its name.
#include "NerithFixture.h"
#include "SharedFolder.h"

#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveView.h"

#include <QMessageBox>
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
};

ZAR_TEST(NerithWaveLayoutTest)
#include "tst_nerithwavelayout.moc"
