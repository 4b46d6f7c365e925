// Opening a value change dump or a raw capture as the wave panel does it
// (ImportWaveFile with a window): the database it names, the boxes the user
// answers (offscreen, through the dialogs themselves), the progress dialog's
// Cancel, and the files left behind.
#include "FileSizeLimit.h"
#include "ImportTestUtil.h"
#include "RenameFault.h"
#include "ZarTestFileDialog.h"

#include "sdf/RawCaptureFiles.h"
#include "viewer/importexport/ImportDruneRawData.h"
#include "viewer/importexport/ImportIntf.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/importexport/ImportVcd.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace ImportTestUtil;

namespace {

const QByteArray SmallVcd = "$scope module top $end\n$var wire 1 ! clk $end\n$var wire 2 # st [1:0] $end\n"
                            "$upscope $end\n$enddefinitions $end\n#0\n0!\nb10 #\n#5\n1!\n#10\n0!\nb01 #\n";
const char* const SmallVcdDump = "samples 11\n/top/clk 1: 0=0 5=1 10=0\n/top/st 2: 0=10 10=01";

// Clicks the button of a message box that carries this text.
void ClickButton(QDialog* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    dialog->reject();
}

// Clicks Cancel in an import's progress dialog once its bar shows some
// progress, before the next queued report of the reader's thread (or the
// next tick of the raw import's progress timer) is handed over: a poll could
// come only after the reader had left the body, when the bar has turned
// busy, as the reader's reports may all be waiting at once on a loaded
// machine.
class CancelAtFirstProgress : public QObject
{
public:
    explicit CancelAtFirstProgress(const ImportIntf& import)
        : progressDialog([&import] { return import.ProgressDialog(); })
    {
        qApp->installEventFilter(this);
    }
    // The progress dialog of an import that the window runs.
    explicit CancelAtFirstProgress(QWidget* window)
        : progressDialog([window] { return window->findChild<ZarProgressDialog*>(); })
    {
        qApp->installEventFilter(this);
    }
    ~CancelAtFirstProgress() override { qApp->removeEventFilter(this); }
    int cancelledAt = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (cancelledAt >= 0 || (event->type() != QEvent::MetaCall && event->type() != QEvent::Timer))
            return false;
        ZarProgressDialog* dialog = progressDialog();
        auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
        if (bar && bar->value() >= 1) {
            cancelledAt = bar->value();
            dialog->findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        }
        return false;
    }

private:
    std::function<ZarProgressDialog*()> progressDialog;
};

// The raw capture run.rawi of one capture with its samples in run.rawd.
bool WriteRawCapture(const QString& folder, const QList<RawCaptureFiles::SignalField>& fields, quint64 captures,
                     const QByteArray& rows)
{
    RawCaptureFiles::CaptureFields capture;
    capture.nrOfCaptures = captures;
    return RawCaptureFiles::WriteInfoFile(folder + QStringLiteral("/run.rawi"), fields, capture) &&
           WriteFile(folder + QStringLiteral("/run.rawd"), rows);
}

// A dump of 24 MB, long enough to be cancelled in its body.
QByteArray BigVcd()
{
    QByteArray text = "$scope module top $end\n$var wire 1 ! a $end\n$var wire 16 # b [15:0] $end\n"
                      "$upscope $end\n$enddefinitions $end\n";
    text.reserve(24 << 20);
    for (int t = 0; text.size() < (24 << 20); ++t) {
        text += '#' + QByteArray::number(t) + (t % 2 ? "\n1!\n" : "\n0!\n");
        text += 'b' + QByteArray::number(t & 0xFFFF, 2) + " #\n";
    }
    return text;
}

}  // namespace

class ImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void convertsBesideTheDump()
    {
        const QString folder = Folder(QStringLiteral("beside"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"), SmallVcd));
        QWidget window;
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.vcd"), &window, &sdf), 0);
        QCOMPARE(sdf, folder + QStringLiteral("/run.sdf"));
        QCOMPARE(Dump(sdf), QString::fromLatin1(SmallVcdDump));
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    // As the user meets it: File > Load of a dump in the viewer window
    // converts it and opens the database beside it.
    void windowOpensADumpThroughTheImport()
    {
        const QString folder = Folder(QStringLiteral("window"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"), SmallVcd));
        SyrinthPersistentSettings settings(folder + QStringLiteral("/viewer.ini"));
        Syrinth window(nullptr, &settings);
        ImportWatcher watcher;
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        window.QueueLoadSdfFile(folder + QStringLiteral("/run.vcd"));
        QVERIFY(ZarTest::WaitFor([&] { return !loaded.isEmpty(); }));
        QCOMPARE(loaded.first().first().toBool(), true);
        QCOMPARE(window.DataBase(), folder + QStringLiteral("/run.sdf"));
        QCOMPARE(Dump(window.DataBase()), QString::fromLatin1(SmallVcdDump));
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    // The import log goes where the window's log goes (the main program's
    // log window, Halvern's log).
    void importLogReachesTheWindowLog()
    {
        const QString folder = Folder(QStringLiteral("windowlog"));
        const QString dump = folder + QStringLiteral("/weak.vcd");
        QVERIFY(QFile::copy(ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/vcd/weak-levels.vcd"), dump));
        SyrinthPersistentSettings settings(folder + QStringLiteral("/viewer.ini"));
        Syrinth window(nullptr, &settings);
        ImportWatcher watcher;
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        QSignalSpy log(&window, &Syrinth::Log);
        window.QueueLoadSdfFile(dump);
        QVERIFY(ZarTest::WaitFor([&] { return !loaded.isEmpty(); }));
        QStringList lines;
        for (const QList<QVariant>& line : qAsConst(log))
            lines << line.first().toString();
        QVERIFY2(lines.contains(QStringLiteral("3 signals held x/z values, shown as 0.")), qPrintable(lines.join('|')));
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    void databaseNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sdf");
        QTest::newRow("rawi") << "C:/cap/run.rawi" << "C:/cap/run.sdf";
        QTest::newRow("rawi in a folder named so") << "C:/rawi_x/run.rawi" << "C:/rawi_x/run.sdf";
        QTest::newRow("vcd") << "/cap/run.vcd" << "/cap/run.sdf";
        QTest::newRow("vcd in a folder named so") << "/x.vcd/run.vcd.vcd" << "/x.vcd/run.vcd.sdf";
    }

    void databaseNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, sdf);
        if (file.endsWith(QLatin1String(".rawi")))
            QCOMPARE(ImportDruneRawData::SdfNameOf(file), sdf);
        else
            QCOMPARE(ImportVcd::SdfNameOf(file), sdf);
    }

    void realValueEndsInSyntaxErrorBox()
    {
        const QString folder = Folder(QStringLiteral("real"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"),
                          "$var real 64 % r $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n1!\nr1.5 %\n"));
        QWidget window;
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.vcd"), &window, &sdf), -1);
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, QStringLiteral("Syntax Error"));
        QCOMPARE(watcher.Boxes()[0].text,
                 QStringLiteral("Real values are not supported.\nLine nr is : 6\nLine content is : r1.5 %"));
        QVERIFY(sdf.isEmpty());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf")));
    }

    // Loading a dump that declares a vector wider than a signal may hold,
    // as a user does in the viewer window: the box names the variable and
    // the limit, and no database is made or opened.
    void tooWideVectorRefusedInTheWindow()
    {
        const QString folder = Folder(QStringLiteral("toowide"));
        const QString dump = folder + QStringLiteral("/wide.vcd");
        QVERIFY(WriteFile(dump, "$scope module top $end\n$var wire 1 ! clk $end\n"
                                "$var wire 4294967296 # mem [4294967295:0] $end\n$upscope $end\n"
                                "$enddefinitions $end\n#0\n0!\nb1 #\n"));
        SyrinthPersistentSettings settings(folder + QStringLiteral("/viewer.ini"));
        Syrinth window(nullptr, &settings);
        ImportWatcher watcher;
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        window.QueueLoadSdfFile(dump);
        QVERIFY(ZarTest::WaitFor([&] { return !loaded.isEmpty(); }));
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, QStringLiteral("Syntax Error"));
        QCOMPARE(watcher.Boxes()[0].text,
                 QStringLiteral("File %1 is not imported: variable /top/mem is 4294967296 bits wide, more than the "
                                "65536 bits a signal may hold.")
                     .arg(dump));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/wide.sdf")));
        QVERIFY(window.DataBase().isEmpty());
    }

    // The box "Overwrite File" answered No or Yes, and Save As with the
    // file dialog answered or cancelled.
    void existingDatabase_data()
    {
        QTest::addColumn<QString>("answer");  // the button, then the file chosen
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("sdf");      // the name handed back
        QTest::addColumn<bool>("oldKept");
        QTest::newRow("No leaves both files") << "No" << -1 << "" << true;
        QTest::newRow("Yes replaces the database") << "Yes" << 0 << "run.sdf" << false;
        QTest::newRow("Save As writes the chosen file") << "Save As:other.sdf" << 0 << "other.sdf" << true;
        QTest::newRow("Save As adds the suffix") << "Save As:plain" << 0 << "plain.sdf" << true;
        QTest::newRow("Save As cancelled") << "Save As:" << -1 << "" << true;
    }

    void existingDatabase()
    {
        QFETCH(QString, answer);
        QFETCH(int, code);
        QFETCH(QString, sdf);
        QFETCH(bool, oldKept);
        const QString folder = Folder(QStringLiteral("existing"));
        const QString vcd = folder + QStringLiteral("/run.vcd");
        const QString old = folder + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(old, "the database the user keeps"));

        QWidget window;
        ImportWatcher watcher;
        const QString button = answer.section(QLatin1Char(':'), 0, 0);
        const QString chosen = answer.section(QLatin1Char(':'), 1);
        watcher.On(QStringLiteral("QMessageBox"), [&](QDialog* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            if (button == QLatin1String("No"))
                box->button(QMessageBox::No)->click();
            else if (button == QLatin1String("Yes"))
                box->button(QMessageBox::Yes)->click();
            else
                ClickButton(box, button);
        });
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            QCOMPARE(files->windowTitle(), QStringLiteral("Select Signal Database File"));
            QCOMPARE(files->nameFilters(), (QStringList{"Signal Database File (*.sdf)", "All files (*.*)"}));
            if (chosen.isEmpty()) {
                files->reject();
                return;
            }
            QVERIFY(ZarTest::TypeFileName(files, folder + QLatin1Char('/') + chosen));
            dialog->accept();  // QFileDialog::accept, through the public base
        });
        QString named;
        QCOMPARE(ImportWaveFile(vcd, &window, &named), code);

        QCOMPARE(watcher.Boxes().first().title, QStringLiteral("Overwrite File"));
        QCOMPARE(watcher.Boxes().first().text, QStringLiteral("Are you sure you want to overwrite file %1?").arg(old));
        QCOMPARE(named, sdf.isEmpty() ? QString() : folder + QLatin1Char('/') + sdf);
        QCOMPARE(ReadFile(vcd), SmallVcd);
        if (oldKept)
            QCOMPARE(ReadFile(old), QByteArray("the database the user keeps"));
        if (!named.isEmpty())
            QCOMPARE(Dump(named), QString::fromLatin1(SmallVcdDump));
    }

    // Yes on a database that cannot be removed (here a folder).
    void databaseNotRemoved()
    {
        const QString folder = Folder(QStringLiteral("notremoved"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"), SmallVcd));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/run.sdf/inside")));
        ImportWatcher watcher;
        watcher.answer = QMessageBox::Yes;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.vcd"), nullptr, &sdf), -1);
        QCOMPARE(watcher.Boxes().size(), 2);
        QCOMPARE(watcher.Boxes()[1].title, QStringLiteral("Failed to Delete File"));
        QCOMPARE(watcher.Boxes()[1].text, QStringLiteral("File %1/run.sdf could not be deleted.").arg(folder));
        QVERIFY(QFileInfo(folder + QStringLiteral("/run.sdf/inside")).isDir());
    }

    // An import over the database the viewer window shows, answered Yes to
    // "Overwrite File" where it asks, that fails or is cancelled part way,
    // or whose new file cannot be renamed over the earlier one at the end:
    // the earlier database and its wave configuration stay byte for byte
    // (the new capture's signals do not fit that configuration), nothing is
    // left beside them, and the window still shows the earlier database.
    void failedImportKeepsTheEarlierDatabase_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("title");  // of the box that tells it; none for a cancel
        QTest::newRow("dump whose times go back") << "run.vcd" << "damaged" << "Syntax Error";
        QTest::newRow("dump on a full disk") << "run.vcd" << "full disk" << "File Error";
        QTest::newRow("dump cancelled") << "run.vcd" << "cancel" << "";
        QTest::newRow("raw capture of too few samples") << "run.rawi" << "damaged" << "Import Error";
        QTest::newRow("raw capture on a full disk") << "run.rawi" << "full disk" << "Import Error";
        QTest::newRow("raw capture cancelled") << "run.rawi" << "cancel" << "";
        // Converted whole, but the new file cannot be renamed over the old.
        QTest::newRow("dump whose database cannot take the old one's place")
            << "run.vcd" << "rename refused" << "Failed to Delete File";
        QTest::newRow("raw capture whose database cannot take the old one's place")
            << "run.rawi" << "rename refused" << "Failed to .sdf File";
    }

    void failedImportKeepsTheEarlierDatabase()
    {
        QFETCH(QString, input);
        QFETCH(QString, failure);
        QFETCH(QString, title);
        const QString folder = Folder(QStringLiteral("keepearlier"));
        const QString settingsFolder = Folder(QStringLiteral("keepearlier-settings"));
        const QString path = folder + QLatin1Char('/') + input;
        const QString sdf = folder + QStringLiteral("/run.sdf");
        const bool raw = input.endsWith(QLatin1String(".rawi"));
        QByteArray cfg;
        if (raw) {
            QVERIFY(WriteRawCapture(folder,
                                    {RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0},
                                     RawCaptureFiles::SignalField{QStringLiteral("data"), 7, 0, 1}},
                                    1, QByteArray("\x00\x00\x03\x00\x02\x00\xFF\x00", 8)));
            cfg = "<!DOCTYPE SdbCfg>\n<Root>\n <Wave Name=\"data\" SignalId=\"2\" Width=\"7\"/>\n"
                  " <Wave Name=\"clk\" SignalId=\"1\"/>\n</Root>\n";
        } else {
            QVERIFY(WriteFile(path, SmallVcd));
            cfg = "<!DOCTYPE SdbCfg>\n<Root>\n <Wave Name=\"/top/st\" SignalId=\"2\" Width=\"2\"/>\n"
                  " <Wave Name=\"/top/clk\" SignalId=\"1\"/>\n</Root>\n";
        }
        SyrinthPersistentSettings settings(settingsFolder + QStringLiteral("/viewer.ini"));
        Syrinth window(nullptr, &settings);
        ImportWatcher watcher;
        watcher.answer = QMessageBox::Yes;
        QSignalSpy loaded(&window, &Syrinth::DataBaseLoaded);
        window.QueueLoadSdfFile(path);
        QVERIFY(ZarTest::WaitFor([&] { return loaded.size() == 1; }));
        QVERIFY2(loaded.at(0).at(0).toBool(), qPrintable(ReadFile(sdf)));
        QCOMPARE(window.DataBase(), sdf);
        const QString shown = Dump(sdf);
        QVERIFY(shown.startsWith(QLatin1String("samples ")));
        // The user's arrangement of the waves, kept beside the database.
        QVERIFY(WriteFile(folder + QStringLiteral("/run.cfg"), cfg));

        // The second capture of that name: other signals, and the fault.
        if (raw) {
            QByteArray rows(failure == QLatin1String("cancel") ? 48 << 20 : 8, '\0');
            for (int i = 0; i < rows.size() / 2; ++i)
                rows[2 * i] = char(i * 7);
            QVERIFY(WriteRawCapture(folder, {RawCaptureFiles::SignalField{QStringLiteral("count"), 16, 0, 0}},
                                    failure == QLatin1String("damaged") ? 100 : 1, rows));
        } else if (failure == QLatin1String("cancel")) {
            QVERIFY(WriteFile(path, BigVcd()));
        } else {
            QByteArray dump = "$scope module top $end\n$var wire 8 ! count [7:0] $end\n$upscope $end\n"
                              "$enddefinitions $end\n";
            for (int t = 0; t < 2000; ++t)
                dump += '#' + QByteArray::number(t) + "\nb" + QByteArray::number(t & 0xFF, 2) + " !\n";
            if (failure == QLatin1String("damaged"))
                dump += "#5\nb1 !\n";
            QVERIFY(WriteFile(path, dump));
        }
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);
        {
            std::unique_ptr<ZarTest::FileSizeLimit> full(
                failure == QLatin1String("full disk") ? new ZarTest::FileSizeLimit(1024) : nullptr);
            std::unique_ptr<CancelAtFirstProgress> cancel(
                failure == QLatin1String("cancel") ? new CancelAtFirstProgress(&window) : nullptr);
            std::unique_ptr<ZarTest::RenameFault> refused(
                failure == QLatin1String("rename refused") ? new ZarTest::RenameFault(sdf) : nullptr);
            window.QueueLoadSdfFile(path);
            QVERIFY(ZarTest::WaitFor([&] { return loaded.size() == 2; }));
            if (cancel)
                QVERIFY(cancel->cancelledAt >= 1);
            if (refused)
                QCOMPARE(refused->Refused(), 1);
        }
        QCOMPARE(ZarTest::FolderTree(folder), before);
        QCOMPARE(window.DataBase(), sdf);
        QCOMPARE(Dump(sdf), shown);
        QStringList titles;
        for (const ModalWatcher::Seen& box : watcher.Boxes())
            titles << box.title;
        QStringList expected;
        if (!raw)
            expected << QStringLiteral("Overwrite File");
        if (!title.isEmpty())
            expected << title;
        QCOMPARE(titles, expected);
    }

    // An earlier database that is read-only (copied from a read-only medium
    // or checkout) in a folder that takes new files: "Overwrite File"
    // answered Yes replaces it by a rename, and the new file keeps its
    // permissions. In a folder that takes no new file the earlier database
    // stays as it was and the box says why, before anything is converted.
    // The import runs in a process of a user whose rights the permissions
    // bound (the tests may run as root, which they do not stop: then in a
    // user namespace of its own, where root's rights do not reach).
    void earlierDatabaseOfLimitedRights_data()
    {
        QTest::addColumn<bool>("readOnlyFile");
        QTest::addColumn<bool>("writableFolder");
        QTest::newRow("read-only database, writable folder") << true << true;
        QTest::newRow("database in a folder that takes no new file") << false << false;
        QTest::newRow("read-only database in a folder that takes no new file") << true << false;
    }
    void earlierDatabaseOfLimitedRights()
    {
        QFETCH(bool, readOnlyFile);
        QFETCH(bool, writableFolder);
        const bool root = ::geteuid() == 0;
        if (root) {
            QProcess probe;
            probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")});
            if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                QSKIP("File permissions do not bound root, and no user namespace can be made here to import "
                      "without root's rights.");
        }
        // A folder of its own that the other user reaches (the scratch
        // folder is this user's alone).
        QTemporaryDir own(QDir::tempPath() + QStringLiteral("/zarimport-XXXXXX"));
        QVERIFY(own.isValid());
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
                                            QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        const QFile::Permissions writes = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(own.path(), everyone));
        const QString folder = own.path() + QStringLiteral("/dumps");
        QVERIFY(QDir().mkpath(folder));
        const QString vcd = folder + QStringLiteral("/run.vcd");
        const QString sdf = folder + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(sdf, "the earlier database"));
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(vcd, readable));
        QVERIFY(QFile::setPermissions(sdf, readOnlyFile ? readable : readable | writes));
        QVERIFY(QFile::setPermissions(folder, writableFolder ? everyone | writes : everyone));

        const QString program = ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_importalone");
        QProcess child;
        if (root)
            child.start(QStringLiteral("unshare"), {QStringLiteral("--user"), program, vcd});
        else
            child.start(program, {vcd});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString answer = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        // Put back, so that the folder goes with the test.
        QFile::setPermissions(folder, everyone | writes | QFile::WriteUser);
        if (writableFolder) {
            QCOMPARE(answer, QStringLiteral("result 0\nsdf %1").arg(sdf));
            QCOMPARE(Dump(sdf), QString::fromLatin1(SmallVcdDump));
            QCOMPARE(QFileInfo(sdf).permissions() & (everyone | writes), readable);
        } else {
            QCOMPARE(answer, QStringLiteral("result -1\nsdf \nbox File %1 could not be deleted.\\nPermission denied")
                                 .arg(sdf));
            QCOMPARE(ReadFile(sdf), QByteArray("the earlier database"));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"run.sdf", "run.vcd"}));
    }

    // Save As onto the dump itself is refused; the dump stays.
    void saveAsOntoTheDump()
    {
        const QString folder = Folder(QStringLiteral("ontodump"));
        const QString vcd = folder + QStringLiteral("/run.vcd");
        QVERIFY(WriteFile(vcd, SmallVcd));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.sdf"), "old"));
        ImportWatcher watcher;
        watcher.On(QStringLiteral("QMessageBox"), [](QDialog* dialog) {
            auto* box = static_cast<QMessageBox*>(dialog);
            if (box->windowTitle() == QLatin1String("Overwrite File"))
                ClickButton(box, QStringLiteral("Save As"));
            else if (box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();  // the file dialog's "replace?"
            else
                box->accept();
        });
        watcher.On(QStringLiteral("QFileDialog"), [&](QDialog* dialog) {
            auto* files = static_cast<QFileDialog*>(dialog);
            QVERIFY(ZarTest::TypeFileName(files, folder + QStringLiteral("/run.vcd")));
            // Later, so that the watcher is free to answer the question the
            // file dialog asks inside accept.
            QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
        });
        QString sdf;
        QCOMPARE(ImportWaveFile(vcd, nullptr, &sdf), -1);
        QCOMPARE(watcher.Boxes().last().title, QStringLiteral("File Error"));
        QCOMPARE(watcher.Boxes().last().text, QStringLiteral("File %1 is the file being imported.").arg(vcd));
        QCOMPARE(ReadFile(vcd), SmallVcd);
        QCOMPARE(ReadFile(folder + QStringLiteral("/run.sdf")), QByteArray("old"));
    }

    void otherSuffixesImportNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case VCD") << "run.VCD";
        QTest::newRow("upper case RAWI") << "run.RAWI";
        QTest::newRow("no suffix") << "run";
        QTest::newRow("empty name") << "";
    }

    void otherSuffixesImportNothing()
    {
        QFETCH(QString, name);
        const QString folder = Folder(QStringLiteral("suffix"));
        const QString path = name.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
        if (!path.isEmpty())
            QVERIFY(WriteFile(path, SmallVcd));
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        QCOMPARE(ImportWaveFile(path, nullptr, &sdf), 0);
        QVERIFY(sdf.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), name.isEmpty() ? QStringList() : QStringList{name});
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    // A dump or a raw capture file that is no regular file, or that the
    // user may not read, is refused at once with the reason, as the viewer
    // opens it (a process of its own: a pipe held the open for ever, a
    // device was read without end), and nothing is written beside it.
    void inputsThatAreNoFilesAreRefused_data()
    {
        QTest::addColumn<QString>("opened");  // the file opened: run.vcd or run.rawi
        QTest::addColumn<QString>("file");    // what is put in place: its name in the folder
        QTest::addColumn<QString>("kind");    // fifo, zero (a link to /dev/zero), folder, unreadable
        QTest::addColumn<QString>("box");     // %1: the folder
        const QString vcdRead = QStringLiteral("File %1/run.vcd could not be read.\\n");
        QTest::newRow("a dump that is a pipe")
            << "run.vcd" << "run.vcd" << "fifo" << vcdRead + "It is a pipe, not a regular file.";
        QTest::newRow("a dump that leads to /dev/zero")
            << "run.vcd" << "run.vcd" << "zero" << vcdRead + "It is a character device, not a regular file.";
        QTest::newRow("a dump that is a folder")
            << "run.vcd" << "run.vcd" << "folder" << vcdRead + "It is a folder, not a regular file.";
        QTest::newRow("a dump the user may not read")
            << "run.vcd" << "run.vcd" << "unreadable" << vcdRead + "Permission denied";
        const QString infoRead = QStringLiteral("Failed to read raw data info file '%1/run.rawi'.\\n");
        QTest::newRow("a raw data info file that is a pipe")
            << "run.rawi" << "run.rawi" << "fifo" << infoRead + "It is a pipe, not a regular file.";
        QTest::newRow("a raw data info file that leads to /dev/zero")
            << "run.rawi" << "run.rawi" << "zero" << infoRead + "It is a character device, not a regular file.";
        QTest::newRow("a raw data info file the user may not read")
            << "run.rawi" << "run.rawi" << "unreadable" << infoRead + "Permission denied";
        const QString samplesRead = QStringLiteral("Failed to open raw sample file %1/run.rawd.\\n");
        QTest::newRow("a raw sample file that is a pipe")
            << "run.rawi" << "run.rawd" << "fifo" << samplesRead + "It is a pipe, not a regular file.";
        QTest::newRow("a raw sample file that leads to /dev/zero")
            << "run.rawi" << "run.rawd" << "zero" << samplesRead + "It is a character device, not a regular file.";
        QTest::newRow("a raw sample file the user may not read")
            << "run.rawi" << "run.rawd" << "unreadable" << samplesRead + "Permission denied";
    }
    void inputsThatAreNoFilesAreRefused()
    {
        QFETCH(QString, opened);
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, box);
        // Unreadable only for another user: root runs the import in a user
        // namespace of its own, in a folder that user reaches.
        const bool root = ::geteuid() == 0;
        if (kind == QLatin1String("unreadable") && root) {
            QProcess probe;
            probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")});
            if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
                QSKIP("File permissions do not bound root, and no user namespace can be made here.");
        }
        QTemporaryDir own(QDir::tempPath() + QStringLiteral("/zarinputs-XXXXXX"));
        QVERIFY(own.isValid());
        const QString folder = own.path();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                  QFile::ExeGroup));
        if (opened == QLatin1String("run.vcd"))
            QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"), SmallVcd));
        else
            QVERIFY(WriteRawCapture(folder, {RawCaptureFiles::SignalField{QStringLiteral("count"), 16, 0, 0}}, 1,
                                    QByteArray(8, '\x11')));
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QVERIFY(QFile::setPermissions(folder + QLatin1Char('/') + name,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup));
        const QString path = folder + QLatin1Char('/') + file;
        if (kind != QLatin1String("unreadable"))
            QVERIFY(QFile::remove(path));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);

        const QString program = ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_importalone");
        const QString input = folder + QLatin1Char('/') + opened;
        QProcess child;
        if (kind == QLatin1String("unreadable") && root)
            child.start(QStringLiteral("unshare"), {QStringLiteral("--user"), program, input});
        else
            child.start(program, {input});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString answer = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        QVERIFY2(answer.startsWith(QStringLiteral("result -1\nsdf \n")) ||
                     answer.startsWith(QStringLiteral("result %1\nsdf \n").arg(qint32(0x80050003u))) ||
                     answer.startsWith(QStringLiteral("result %1\nsdf \n").arg(qint32(0x80040009u))),
                 qPrintable(answer));
        QVERIFY2(answer.endsWith(QStringLiteral("box ") + box.arg(folder)), qPrintable(answer));
        QCOMPARE(ZarTest::FolderTree(folder), before);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // An import killed (kill -9) while it converts over an earlier
    // database leaves its part beside it; the next import of the dump
    // removes it and puts its database in place, with nothing beside it.
    void partsOfAKilledImportGoWithTheNextImport()
    {
        const QString folder = Folder(QStringLiteral("killedimport"));
        const QString vcd = folder + QStringLiteral("/run.vcd");
        const QString sdf = folder + QStringLiteral("/run.sdf");
        QVERIFY(WriteFile(vcd, BigVcd()));
        QVERIFY(WriteFile(sdf, "the earlier database"));
        const auto parts = [&] {
            return QDir(folder).entryList({QStringLiteral("*.part-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
        };
        const QString program = ZarTest::BinaryDir() + QStringLiteral("/tests/viewer_importalone");
        QProcess killed;
        killed.start(program, {vcd});
        QVERIFY(killed.waitForStarted(10000));
        QElapsedTimer clock;
        clock.start();
        while (parts().isEmpty() && killed.state() == QProcess::Running && clock.elapsed() < 60000)
            QThread::usleep(200);
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QVERIFY2(!parts().isEmpty(), "the import ended before it was killed");
        QCOMPARE(ReadFile(sdf), QByteArray("the earlier database"));

        QProcess next;
        next.start(program, {vcd});
        QVERIFY(next.waitForFinished(120000));
        QCOMPARE(QString::fromUtf8(next.readAllStandardOutput()).trimmed(), QStringLiteral("result 0\nsdf %1").arg(sdf));
        QCOMPARE(parts(), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"run.sdf", "run.vcd"}));
    }

    void missingDumpIsTold()
    {
        const QString folder = Folder(QStringLiteral("nodump"));
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/gone.vcd"), nullptr, &sdf), -1);
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, QStringLiteral("File Error"));
        QCOMPARE(watcher.Boxes()[0].text, QStringLiteral("File %1/gone.vcd not found.").arg(folder));
    }

    // Cancel in the progress dialog while the reader is in the body: no
    // database, code 0, and the panel is handed no name to open.
    void cancelInTheBody()
    {
        const QString folder = Folder(QStringLiteral("cancel"));
        const QString vcd = folder + QStringLiteral("/big.vcd");
        QVERIFY(WriteFile(vcd, BigVcd()));

        ImportIntf import;
        CancelAtFirstProgress cancel(import);
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        QCOMPARE(import.ImportFile(vcd, &sdf), 0);
        QVERIFY2(cancel.cancelledAt >= 1 && cancel.cancelledAt < 100, qPrintable(QString::number(cancel.cancelledAt)));
        QVERIFY(sdf.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"big.vcd"});
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    // The raw capture run.rawi with run.rawd beside it replaces run.sdf
    // without a question.
    void rawCaptureReplacesDatabase()
    {
        const QString folder = Folder(QStringLiteral("raw"));
        const QString rawi = folder + QStringLiteral("/run.rawi");
        QList<RawCaptureFiles::SignalField> fields;
        fields << RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0}
               << RawCaptureFiles::SignalField{QStringLiteral("data"), 7, 0, 1};
        RawCaptureFiles::CaptureFields capture;
        capture.nrOfCaptures = 1;
        capture.samplesPerCapture = 4;
        QVERIFY(RawCaptureFiles::WriteInfoFile(rawi, fields, capture));
        // Rows of 16 bits: clk is bit 0, data bits 1 to 7.
        QVERIFY(WriteFile(folder + QStringLiteral("/run.rawd"), QByteArray("\x00\x00\x03\x00\x02\x00\xFF\x00", 8)));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.sdf"), "old"));

        QWidget window;
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(rawi, &window, &sdf), 0);
        QCOMPARE(sdf, folder + QStringLiteral("/run.sdf"));
        QCOMPARE(Dump(sdf), QStringLiteral("samples 4\nclk 1: 0=0 1=1 2=0 3=1\ndata 7: 0=0000000 1=0000001 3=1111111"));
        QCOMPARE(watcher.Boxes().size(), 0);
        QVERIFY(!QFile::exists(sdf + QStringLiteral(".tmp")));
    }

    // The wave configuration beside the database a raw capture replaces:
    // one that the new signals fit stays, one they do not fit goes with the
    // database it was made for, once the new one is in place.
    void rawCaptureTakesTheWaveConfigurationAlong_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("kept");
        QTest::newRow("one the signals fit stays")
            << QByteArray("<!DOCTYPE SdbCfg>\n<Root>\n <Wave Name=\"data\" SignalId=\"2\" Width=\"7\"/>\n"
                          " <Wave Name=\"clk\" SignalId=\"1\"/>\n</Root>\n")
            << true;
        QTest::newRow("one of other signals goes")
            << QByteArray("<!DOCTYPE SdbCfg>\n<Root>\n <Wave Name=\"count\" SignalId=\"1\" Width=\"16\"/>\n"
                          "</Root>\n")
            << false;
    }
    void rawCaptureTakesTheWaveConfigurationAlong()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, kept);
        const QString folder = Folder(QStringLiteral("rawcfg"));
        QVERIFY(WriteRawCapture(folder,
                                {RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0},
                                 RawCaptureFiles::SignalField{QStringLiteral("data"), 7, 0, 1}},
                                1, QByteArray("\x00\x00\x03\x00\x02\x00\xFF\x00", 8)));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.sdf"), "earlier"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.cfg"), cfg));
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.rawi"), nullptr, &sdf), 0);
        QCOMPARE(sdf, folder + QStringLiteral("/run.sdf"));
        QVERIFY(Dump(sdf).startsWith(QLatin1String("samples 4\nclk 1:")));
        QCOMPARE(ReadFile(folder + QStringLiteral("/run.cfg")), kept ? cfg : QByteArray("(missing)"));
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    // A raw capture whose database name is taken by a folder: the new file
    // cannot take its place, the box says so, the folder stays and the
    // new file does not stay behind.
    void rawCaptureOntoAFolder()
    {
        const QString folder = Folder(QStringLiteral("rawontofolder"));
        QVERIFY(WriteRawCapture(folder,
                                {RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0},
                                 RawCaptureFiles::SignalField{QStringLiteral("data"), 7, 0, 1}},
                                1, QByteArray("\x00\x00\x03\x00\x02\x00\xFF\x00", 8)));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/run.sdf/inside")));
        QWidget window;
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.rawi"), &window, &sdf), ImportCode::OldSdfNotRemoved);
        QVERIFY(sdf.isEmpty());
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, QStringLiteral("Failed to .sdf File"));
        QVERIFY2(watcher.Boxes()[0].text.startsWith(
                     QStringLiteral("File %1/run.sdf could not be deleted.\n").arg(folder)),
                 qPrintable(watcher.Boxes()[0].text));
        QVERIFY(QFileInfo(folder + QStringLiteral("/run.sdf/inside")).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"run.rawd", "run.rawi"}));
    }

    // Cancel during the encoding keeps the database of an earlier import,
    // leaves no temporary file, and names nothing to open.
    void rawCaptureCancelled()
    {
        const QString folder = Folder(QStringLiteral("rawcancel"));
        const QString rawi = folder + QStringLiteral("/run.rawi");
        QList<RawCaptureFiles::SignalField> fields{RawCaptureFiles::SignalField{QStringLiteral("count"), 16, 0, 0}};
        RawCaptureFiles::CaptureFields capture;
        capture.nrOfCaptures = 1;
        QVERIFY(RawCaptureFiles::WriteInfoFile(rawi, fields, capture));
        QByteArray rows(48 << 20, '\0');
        for (int i = 0; i < rows.size() / 2; ++i)
            rows[2 * i] = char(i * 7);
        QVERIFY(WriteFile(folder + QStringLiteral("/run.rawd"), rows));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.sdf"), "earlier"));

        ImportIntf import;
        int cancelledAt = -1;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, [&] {
            ZarProgressDialog* dialog = import.ProgressDialog();
            auto* bar = dialog ? dialog->findChild<QProgressBar*>() : nullptr;
            if (cancelledAt >= 0 || !bar || bar->value() < 1)
                return;
            cancelledAt = bar->value();
            dialog->findChild<QPushButton*>(QStringLiteral("cancel_pushButton"))->click();
        });
        poll.start();
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        QCOMPARE(import.ImportFile(rawi, &sdf), 0);
        QVERIFY2(cancelledAt >= 1 && cancelledAt < 100, qPrintable(QString::number(cancelledAt)));
        QVERIFY(sdf.isEmpty());
        QCOMPARE(ReadFile(folder + QStringLiteral("/run.sdf")), QByteArray("earlier"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"run.rawd", "run.rawi", "run.sdf"}));
        QCOMPARE(watcher.Boxes().size(), 0);
    }

    void rawInfoRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("wrong uuid")
            << QByteArray("<RawDataInfo Uuid=\"{2c1a4d14-9391-11eb-a8b3-0242ac130003}\"><Signals>"
                          "<Signal Name=\"clk\" Width=\"1\"/></Signals></RawDataInfo>")
            << 0x8004000Au << "Syntax Error";
        QTest::newRow("not XML") << QByteArray("<RawDataInfo") << 0x80040009u << "Syntax Error";
        // The raw data info fuzz target's kept inputs: the first once
        // exhausted the stack, the second asks for rows of 12.5 MB, a size
        // the import refuses (no syntax error).
        const QString kept = ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/fuzz-rawi/");
        QTest::newRow("30,000 nested elements") << ReadFile(kept + QStringLiteral("deep-nesting.rawi")) << 0x80040009u
                                                << "Syntax Error";
        QTest::newRow("a width of 100,000,000") << ReadFile(kept + QStringLiteral("width-100000000.rawi"))
                                                << 0x80050002u << "Import Error";
    }

    void rawInfoRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(quint32, code);
        QFETCH(QString, title);
        const QString folder = Folder(QStringLiteral("rawbad"));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.rawi"), xml));
        QVERIFY(WriteFile(folder + QStringLiteral("/run.rawd"), QByteArray(8, '\0')));
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.rawi"), nullptr, &sdf), qint32(code));
        QVERIFY(sdf.isEmpty());
        QVERIFY(!QFile::exists(folder + QStringLiteral("/run.sdf")));
        // The reason is shown.
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, title);
    }

    // A full disk (a file size limit of the header area alone) as the user
    // meets it on opening a dump or a raw capture: the box gives the
    // system's reason on a line of its own below the usual text, and no
    // database or temporary file is left.
    void fullDiskIsToldWithTheReason_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("dump") << "run.vcd" << "File Error"
                              << "File %1/run.vcd could not be converted into %1/run.sdf.\nFile too large" << -1;
        QTest::newRow("raw capture") << "run.rawi" << "Import Error"
                                     << "Failed to write signal database file %1/run.sdf.tmp.\nFile too large"
                                     << int(0x80050002u);
    }

    void fullDiskIsToldWithTheReason()
    {
        QFETCH(QString, input);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, code);
        const QString folder = Folder(QStringLiteral("fulldisk"));
        QStringList inputs{input};
        if (input.endsWith(QLatin1String(".vcd"))) {
            QVERIFY(WriteFile(folder + QStringLiteral("/run.vcd"), SmallVcd));
        } else {
            QList<RawCaptureFiles::SignalField> fields{RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0},
                                                       RawCaptureFiles::SignalField{QStringLiteral("data"), 7, 0, 1}};
            RawCaptureFiles::CaptureFields capture;
            capture.nrOfCaptures = 1;
            capture.samplesPerCapture = 4;
            QVERIFY(RawCaptureFiles::WriteInfoFile(folder + QStringLiteral("/run.rawi"), fields, capture));
            QVERIFY(WriteFile(folder + QStringLiteral("/run.rawd"), QByteArray("\x00\x00\x03\x00\x02\x00\xFF\x00", 8)));
            inputs.prepend(QStringLiteral("run.rawd"));
        }
        QWidget window;
        ImportWatcher watcher;
        QString sdf = QStringLiteral("stale");
        {
            ZarTest::FileSizeLimit full(1024);
            QCOMPARE(ImportWaveFile(folder + QLatin1Char('/') + input, &window, &sdf), code);
        }
        QVERIFY(sdf.isEmpty());
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].title, title);
        QCOMPARE(watcher.Boxes()[0].text, text.arg(folder));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), inputs);
    }

    void rawSamplesMissing()
    {
        const QString folder = Folder(QStringLiteral("rawnodata"));
        QList<RawCaptureFiles::SignalField> fields{RawCaptureFiles::SignalField{QStringLiteral("clk"), 1, 0, 0}};
        QVERIFY(RawCaptureFiles::WriteInfoFile(folder + QStringLiteral("/run.rawi"), fields, {}));
        ImportWatcher watcher;
        QString sdf;
        QCOMPARE(ImportWaveFile(folder + QStringLiteral("/run.rawi"), nullptr, &sdf), qint32(0x80050003u));
        QCOMPARE(watcher.Boxes().size(), 1);
        QCOMPARE(watcher.Boxes()[0].text,
                 QStringLiteral("Failed to open raw sample file %1/run.rawd.\nNo such file or directory").arg(folder));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"run.rawi"});
    }
};

ZAR_TEST(ImportTest)
#include "tst_import.moc"
