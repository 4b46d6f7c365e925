// Value change dumps opened in a tab of the docking viewer as a user opens
// them: the tab viewer's "Load signal database" button and its file dialog.
// A dump converts into a database beside it, with the import log in the
// window's status bar; a file that is no dump, a refused text and a dump
// beyond the import's memory bound each end in a box that says why, with no
// database left, and the window goes on to open the next dump.
#include "NerithFixture.h"

#include "common/ZarProgressDialog.h"

#include <QMap>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <qpa/qwindowsysteminterface.h>

using namespace NerithTest;

namespace {

QString VcdFixture(const QString& name)
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/vcd/") + name;
}

// A copy of a fixture in folder: the database is written beside the dump.
QString CopyFixture(const QString& name, const QString& folder)
{
    const QString copy = folder + QLatin1Char('/') + name;
    QFile::remove(copy);
    return QFile::copy(VcdFixture(name), copy) ? copy : QString();
}

// Scopes nested 30,000 deep with 2,000 variables inside: their names alone
// would take more than the import may hold.
QByteArray NamesBeyondTheBound()
{
    QByteArray vcd = "$timescale 1ns $end\n";
    for (int i = 0; i < 30000; ++i)
        vcd += "$scope module abcdefghij $end\n";
    for (int i = 0; i < 2000; ++i)
        vcd += "$var wire 1 c" + QByteArray::number(i) + " v" + QByteArray::number(i) + " $end\n";
    return vcd + "$enddefinitions $end\n#0\n";
}

QToolButton* LoadButton(Syrinth* viewer)
{
    for (QToolButton* button : viewer->findChildren<QToolButton*>()) {
        if (button->toolTip() == QLatin1String("Load signal database"))
            return button;
    }
    return nullptr;
}

// Presses the tab viewer's load button and picks the file.
void LoadThroughTheViewer(Window& w, Syrinth* viewer, const QString& file)
{
    w.AnswerFileDialog(file);
    QToolButton* load = LoadButton(viewer);
    QVERIFY(load);
    load->click();
}

}  // namespace

class NerithImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { NerithSettings::SetProjectFile(QString()); }

    void aDumpOpensInItsTabWithTheImportLog()
    {
        const QString folder = FreshFolder(QStringLiteral("vcdtab"));
        const QString dump = CopyFixture(QStringLiteral("weak-levels.vcd"), folder);
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, dump);
        // Bounded generously: the first dialog of a process sets up its file
        // model and type database, slow on a loaded machine.
        QVERIFY2(ZarTest::WaitFor([viewer] { return !viewer->DataBase().isEmpty(); }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QCOMPARE(viewer->DataBase(), folder + QStringLiteral("/weak-levels.sdf"));
        QVERIFY(ZarTest::WaitFor([&w] { return !w.window->statusBar()->currentMessage().isEmpty(); }));
        QCOMPARE(w.window->statusBar()->currentMessage(), QStringLiteral("3 signals held x/z values, shown as 0."));
        QCOMPARE(w.Boxes(), QStringList());
    }

    // The dumps that once took gigabytes or overflowed the stack open.
    void dumpsOfWideAndDeepDeclarationsOpen_data()
    {
        QTest::addColumn<QString>("file");  // else scopes nested 30,000 deep
        const QString fuzz = ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/fuzz/vcd/");
        QTest::newRow("300 variables of 65536 bits") << fuzz + "wide-variables.vcd";
        QTest::newRow("80 bit selects [65535]") << fuzz + "far-bit-selects.vcd";
        QTest::newRow("scopes nested 30,000 deep") << "";
    }

    void dumpsOfWideAndDeepDeclarationsOpen()
    {
        QFETCH(QString, file);
        const QString folder = FreshFolder(QStringLiteral("vcdwide"));
        const QString dump = folder + QStringLiteral("/dump.vcd");
        if (file.isEmpty()) {
            QByteArray vcd = "$timescale 1ns $end\n";
            for (int i = 0; i < 30000; ++i)
                vcd += "$scope module a $end\n";
            QVERIFY(WriteFile(dump, vcd + "$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n0!\n#1\n1!\n"));
        } else {
            QVERIFY(QFile::copy(file, dump));
        }
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, dump);
        // Bounded generously: the first dialog of a process sets up its file
        // model and type database, slow on a loaded machine.
        QVERIFY2(ZarTest::WaitFor([viewer] { return !viewer->DataBase().isEmpty(); }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QCOMPARE(viewer->DataBase(), folder + QStringLiteral("/dump.sdf"));
        QCOMPARE(w.Boxes(), QStringList());
    }

    void badDumpsAreRefusedAndTheWindowGoesOn_data()
    {
        QTest::addColumn<QString>("fixture");  // else a dump made here
        QTest::addColumn<QString>("message");  // %1: the file
        QTest::newRow("empty file") << "empty.vcd" << "File %1 is not a value change dump: it is empty.";
        QTest::newRow("a text") << "text.vcd"
                                << "File %1 is not a value change dump: it does not begin with a declaration command.";
        QTest::newRow("a picture")
            << "binary.vcd" << "File %1 is not a value change dump: it does not begin with a declaration command.";
        QTest::newRow("no end of the definitions")
            << "no-enddefinitions.vcd" << "File %1 is not a value change dump: it has no $enddefinitions.";
        QTest::newRow("no variable") << "no-variable.vcd" << "File %1 is not a value change dump: it declares no variable.";
        QTest::newRow("beyond the memory bound")
            << "" << "File %1 is not imported: it would take more than the 1024 MB of memory an import may hold (the "
                     "names of 2000 variables).";
    }

    void badDumpsAreRefusedAndTheWindowGoesOn()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, message);
        const QString folder = FreshFolder(QStringLiteral("vcdbad"));
        QString bad = folder + QStringLiteral("/deep.vcd");
        if (fixture.isEmpty())
            QVERIFY(WriteFile(bad, NamesBeyondTheBound()));
        else
            bad = CopyFixture(fixture, folder);
        const QString good = CopyFixture(QStringLiteral("plain.vcd"), folder);
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());

        LoadThroughTheViewer(w, viewer, bad);
        QVERIFY(ZarTest::WaitFor([&w] { return !w.Boxes().isEmpty(); }));
        QCOMPARE(w.Boxes(), QStringList{message.arg(bad)});
        QCOMPARE(w.watcher.seen.last().title, QStringLiteral("Syntax Error"));
        QCOMPARE(viewer->DataBase(), QString());
        QVERIFY(!QFile::exists(bad.left(bad.size() - 4) + QStringLiteral(".sdf")));

        // The same viewer opens the next dump.
        LoadThroughTheViewer(w, viewer, good);
        // Bounded generously: the first dialog of a process sets up its file
        // model and type database, slow on a loaded machine.
        QVERIFY2(ZarTest::WaitFor([viewer] { return !viewer->DataBase().isEmpty(); }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QCOMPARE(viewer->DataBase(), folder + QStringLiteral("/plain.sdf"));
        QCOMPARE(w.Boxes().size(), 1);
        QCOMPARE(TabNames(*w.window), QStringList{"plain"});
    }

    // The window closed by the window manager while a dump converts over
    // an earlier database of its name, the replacing agreed to: the import
    // is cancelled with a word in the status bar, the window closes once it
    // has stopped, and the folder holds what it held before, byte for byte.
    void closingDuringAnImportCancelsItAndKeepsTheEarlierFiles()
    {
        const QString folder = FreshFolder(QStringLiteral("vcdclose"));
        const QString dump = folder + QStringLiteral("/busy.vcd");
        QByteArray vcd = "$scope module top $end\n$var wire 1 ! a $end\n$var wire 16 # b [15:0] $end\n"
                         "$upscope $end\n$enddefinitions $end\n";
        // Long enough to be still converting once its dialog shows.
        vcd.reserve(64 << 20);
        for (int t = 0; vcd.size() < (64 << 20); ++t)
            vcd += '#' + QByteArray::number(t) + (t % 2 ? "\n1!\nb" : "\n0!\nb") + QByteArray::number(t & 0xFFFF, 2) +
                   " #\n";
        QVERIFY(WriteFile(dump, vcd));
        vcd.clear();
        const QString earlier = MakeSdf(folder + QStringLiteral("/busy.sdf"));
        QVERIFY(!earlier.isEmpty());
        auto files = [&folder] {
            QMap<QString, QByteArray> held;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                held.insert(name, ReadFile(folder + QLatin1Char('/') + name));
            return held;
        };
        const QMap<QString, QByteArray> before = files();

        Window w;
        QVERIFY(w.started);
        w.watcher.answer = QMessageBox::Yes;
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        // The close comes as the window manager sends it, once the import's
        // progress dialog shows and the conversion has begun; it is handed
        // in from within the import's own event loop.
        bool closeSent = false;
        int tabsAfterAClick = -1;
        QTimer closer;
        closer.setInterval(1);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* dialog = viewer->findChild<ZarProgressDialog*>();
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            if (closeSent || !bar || !dialog->isVisible() || bar->value() < 1)
                return;
            // The window takes no input meanwhile, as under a modal dialog:
            // its add-tab button does nothing.
            QTest::mouseClick(AddButton(Tabs(*w.window).first()->dockAreaWidget()), Qt::LeftButton);
            tabsAfterAClick = Tabs(*w.window).size();
            closeSent = true;
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                w.window->windowHandle());
        });
        closer.start();
        LoadThroughTheViewer(w, viewer, dump);
        QVERIFY2(ZarTest::WaitFor([&] { return closeSent && !w.window->isVisible(); }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QCOMPARE(w.window->statusBar()->currentMessage(),
                 QStringLiteral("The import of %1 is cancelled: the window closes once it has stopped.").arg(dump));
        QCOMPARE(tabsAfterAClick, 1);
        QCOMPARE(viewer->DataBase(), QString());
        QCOMPARE(files(), before);
        QStringList titles;
        for (const ModalWatcher::Seen& seen : w.watcher.seen)
            titles << seen.title;
        QCOMPARE(titles, (QStringList{"Select Signal Database File", "Overwrite File"}));
    }
};

ZAR_TEST(NerithImportTest)
#include "tst_nerithimport.moc"
