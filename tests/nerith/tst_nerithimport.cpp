// Value change dumps opened in a tab of the docking viewer as a user opens
// them: the tab viewer's "Load signal database" button and its file dialog.
// A dump converts into a database beside it, with the import log in the
// window's status bar; a file that is no dump, a refused text and a dump
// beyond the import's memory bound each end in a box that says why, with no
// database left, and the window goes on to open the next dump.
#include "FileSizeLimit.h"
#include "NerithFixture.h"
#include "RenameFault.h"

#include "common/ZarProgressDialog.h"
#include "sdf/RawCaptureFiles.h"

#include <QApplication>
#include <QMap>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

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

// A dump of some 158 KB: three signals changing over 8,000 steps.
QByteArray DumpOf158KB()
{
    QByteArray vcd = "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                     "$var wire 8 \" count [7:0] $end\n$var wire 16 # data [15:0] $end\n$upscope $end\n"
                     "$enddefinitions $end\n";
    for (int t = 0; t < 8000; ++t) {
        vcd += '#' + QByteArray::number(t) + (t % 2 ? "\n1!\n" : "\n0!\n");
        vcd += 'b' + QByteArray::number(t & 0xFF, 2) + " \"\n";
        vcd += 'b' + QByteArray::number((t * 40503) & 0xFFFF, 2) + " #\n";
    }
    return vcd;
}

// run.rawi and run.rawd in folder: a capture of one 16-bit signal, rows
// samples long.
bool WriteRawCapture(const QString& folder, int samples)
{
    RawCaptureFiles::CaptureFields capture;
    capture.nrOfCaptures = 1;
    QByteArray rows(2 * samples, '\0');
    for (int i = 0; i < samples; ++i) {
        rows[2 * i] = char(i * 7);
        rows[2 * i + 1] = char(i >> 3);
    }
    return RawCaptureFiles::WriteInfoFile(folder + QStringLiteral("/run.rawi"),
                                          {RawCaptureFiles::SignalField{QStringLiteral("count"), 16, 0, 0}}, capture) &&
           WriteFile(folder + QStringLiteral("/run.rawd"), rows);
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

    // The status bar speaks of the file a tab opened last: the lines of
    // its import, or none; the line of the file before does not stay.
    void theStatusBarFollowsTheFileOpened_data()
    {
        QTest::addColumn<QString>("first");   // a fixture, or "sdf" for a database
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("status");  // after the second
        const QString weak = QStringLiteral("3 signals held x/z values, shown as 0.");
        QTest::newRow("a dump without x/z after one with") << "weak-levels.vcd" << "plain.vcd" << "";
        QTest::newRow("a database after a dump with x/z") << "weak-levels.vcd" << "sdf" << "";
        QTest::newRow("a dump with x/z after one without") << "plain.vcd" << "weak-levels.vcd" << weak;
        QTest::newRow("a dump with x/z after one with") << "weak-levels.vcd" << "weak-levels.vcd" << weak;
    }
    void theStatusBarFollowsTheFileOpened()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, status);
        // Each file in a folder of its own, so that no import asks to
        // replace a database.
        auto place = [](const QString& file) {
            const QString folder = FreshFolder(QStringLiteral("status"));
            return file == QLatin1String("sdf") ? MakeSdf(folder + QStringLiteral("/run.sdf"))
                                                : CopyFixture(file, folder);
        };
        const QString firstFile = place(first);
        const QString secondFile = place(second);
        const QString secondSdf = QString(secondFile).replace(QStringLiteral(".vcd"), QStringLiteral(".sdf"));
        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        QStatusBar* bar = w.window->statusBar();

        LoadThroughTheViewer(w, viewer, firstFile);
        QVERIFY2(ZarTest::WaitFor([viewer] { return !viewer->DataBase().isEmpty(); }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        if (first == QLatin1String("weak-levels.vcd"))
            QVERIFY(ZarTest::WaitFor([bar] { return !bar->currentMessage().isEmpty(); }));

        LoadThroughTheViewer(w, viewer, secondFile);
        QVERIFY2(ZarTest::WaitFor([viewer, &secondSdf] { return viewer->DataBase() == secondSdf; }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QVERIFY2(ZarTest::WaitFor([bar, &status] { return bar->currentMessage() == status; }),
                 qPrintable(bar->currentMessage()));
        QCOMPARE(w.Boxes(), QStringList());
    }

    // An import over the database a tab shows that fails at its end: the
    // write meets a full disk (a file size limit of 8 KB), or the new
    // database cannot be renamed over the earlier one. When the box that
    // says so comes, the import's progress window has gone (it would come
    // up over the box, modal to the same window, and leave the box
    // unanswerable); the box takes the Return key the user presses, the
    // tab still shows the earlier database, byte for byte, with nothing
    // left beside it, and the tab goes on to open the next dump.
    void aFailedWriteLeavesABoxTheUserAnswers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");  // %1: the folder
        QTest::newRow("dump on a full disk")
            << "run.vcd" << "full disk" << "File Error"
            << "File %1/run.vcd could not be converted into %1/run.sdf.\nFile too large";
        QTest::newRow("dump whose database cannot take the old one's place")
            << "run.vcd" << "rename refused" << "Failed to Delete File"
            << "File %1/run.sdf could not be deleted.\nInput/output error";
        QTest::newRow("raw capture on a full disk")
            << "run.rawi" << "full disk" << "Import Error"
            << "Failed to write signal database file %1/run.sdf.tmp.\nFile too large";
        QTest::newRow("raw capture whose database cannot take the old one's place")
            << "run.rawi" << "rename refused" << "Failed to .sdf File"
            << "File %1/run.sdf could not be deleted.\nInput/output error";
    }
    void aFailedWriteLeavesABoxTheUserAnswers()
    {
        QFETCH(QString, input);
        QFETCH(QString, failure);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const QString folder = FreshFolder(QStringLiteral("failedwrite"));
        const QString earlier = MakeSdf(folder + QStringLiteral("/run.sdf"));
        QVERIFY(!earlier.isEmpty());
        const QByteArray earlierBytes = ReadFile(earlier);
        if (input.endsWith(QLatin1String(".vcd")))
            QVERIFY(WriteFile(folder + QLatin1Char('/') + input, DumpOf158KB()));
        else
            QVERIFY(WriteRawCapture(folder, failure == QLatin1String("full disk") ? 80000 : 64));
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        const QString next = CopyFixture(QStringLiteral("plain.vcd"), FreshFolder(QStringLiteral("failedwrite-next")));

        Window w;
        QVERIFY(w.started);
        Syrinth* viewer = NerithConfig::Viewer(Tabs(*w.window).first());
        LoadThroughTheViewer(w, viewer, earlier);
        QVERIFY2(ZarTest::WaitFor([viewer, &earlier] { return viewer->DataBase() == earlier; }, 60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));

        // The boxes as the user answers them: Yes to replacing the earlier
        // database, Return on the one that tells the failure, pressed
        // through the window system (which holds it back from a window that
        // a modal one blocks).
        QStringList titles;
        QStringList texts;
        QStringList progressLeft;
        bool unanswered = false;
        w.watcher.On(QStringLiteral("QMessageBox"), [&](QDialog* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            titles << box->windowTitle();
            if (box->windowTitle() == QLatin1String("Overwrite File")) {
                box->button(QMessageBox::Yes)->click();
                return;
            }
            texts << box->text();
            for (QWidget* widget : QApplication::allWidgets()) {
                if (auto* progress = qobject_cast<ZarProgressDialog*>(widget))
                    progressLeft << QStringLiteral("%1 (visible %2)").arg(progress->windowTitle()).arg(progress->isVisible());
            }
            if (box->windowHandle())
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            if (box->isVisible()) {
                unanswered = true;
                box->done(QMessageBox::Ok);
            }
        });
        {
            std::unique_ptr<ZarTest::FileSizeLimit> full(
                failure == QLatin1String("full disk") ? new ZarTest::FileSizeLimit(8 * 1024) : nullptr);
            std::unique_ptr<ZarTest::RenameFault> refused(
                failure == QLatin1String("rename refused") ? new ZarTest::RenameFault(earlier) : nullptr);
            LoadThroughTheViewer(w, viewer, folder + QLatin1Char('/') + input);
            QVERIFY2(ZarTest::WaitFor([&texts] { return !texts.isEmpty(); }, 60000),
                     qPrintable(w.Seen().join(QStringLiteral(" | "))));
        }
        QCOMPARE(titles.last(), title);
        QCOMPARE(texts, QStringList{text.arg(folder)});
        QVERIFY2(progressLeft.isEmpty(), qPrintable(progressLeft.join(QStringLiteral(", "))));
        QVERIFY(!unanswered);
        QCOMPARE(ReadFile(earlier), earlierBytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        QCOMPARE(viewer->DataBase(), earlier);

        // The window goes on: the same tab opens the next dump.
        LoadThroughTheViewer(w, viewer, next);
        QVERIFY2(ZarTest::WaitFor([viewer, &next] { return viewer->DataBase() == QString(next).replace(".vcd", ".sdf"); },
                                  60000),
                 qPrintable(w.Seen().join(QStringLiteral(" | "))));
        QCOMPARE(texts.size(), 1);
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
        // Renamed once the viewer's report of the open reaches the window.
        QVERIFY2(ZarTest::WaitFor([&w] { return TabNames(*w.window) == QStringList{"plain"}; }),
                 qPrintable(TabNames(*w.window).join(QStringLiteral(" | "))));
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
