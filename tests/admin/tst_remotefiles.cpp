// The unit file pages against a stand-in unit process on loopback: the file
// tree with its check marks, the remote file browser's copy, move and
// delete as the user runs them, the log files page and the disk usage page.

#include "AdminFixture.h"
#include "ZarTestFileDialog.h"

#include "admin/AdminDruneLogBrowser.h"
#include "admin/AdminRemoteFileBrowser.h"
#include "admin/ByteCountText.h"
#include "admin/DcRfmFileItemModel.h"
#include "admin/DiskUsageWidget.h"
#include "admin/RemoteFileBrowserDialog.h"
#include "admin/RemoteFileBrowserUi.h"
#include "unitclient/DcRfmFileItem.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLocale>
#include <QTextDocument>
#include <QTimer>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtCharts/QChart>
#include <QtCharts/QPieSeries>

using namespace AdminFixture;

namespace {

// A tree as the browser builds it: ROOT, HOME, and below it a/ with b/
// (holding x and y) and c, and a file top.txt.
struct Tree
{
    DcRfmFileItem root{DcRfmFileItem::Folder, QStringLiteral("ROOT")};
    DcRfmFileItem* home;
    DcRfmFileItem* a;
    DcRfmFileItem* b;
    Tree()
    {
        home = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("HOME"));
        root.AppendChild(home);
        a = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("a"));
        home->AppendChild(a);
        home->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("top.txt")));
        b = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("b"));
        a->AppendChild(b);
        a->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("c")));
        b->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("x")));
        b->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("y")));
    }
};

// A browser wired to the unit interface of a logged-in stand-in.
struct BrowserBench
{
    Bench bench;
    std::unique_ptr<RemoteFileBrowserUi> browser;
    QString home;

    bool Start(const QString& name)
    {
        if (!bench.Start(name) || !bench.Login())
            return false;
        home = bench.unit->HomeFolder();
        browser = std::make_unique<RemoteFileBrowserUi>();
        QObject::connect(browser.get(), &RemoteFileBrowserUi::DcCmdSignal, bench.intf.get(),
                         &DruneIntfBase::DcCmdSlot);
        return true;
    }
    QModelIndex Find(const QString& path) const
    {
        DcRfmFileItemModel* model = browser->Model();
        QModelIndex index;
        for (const QString& part : path.split(QLatin1Char('/'))) {
            QModelIndex next;
            for (int row = 0; row < model->rowCount(index); ++row)
                if (model->index(row, 0, index).data().toString() == part)
                    next = model->index(row, 0, index);
            if (!next.isValid())
                return QModelIndex();
            index = next;
        }
        return index;
    }
    void Check(const QString& path) const
    {
        browser->Model()->setData(Find(path), Qt::Checked, Qt::CheckStateRole);
    }
};

// Answers the selection dialog with Continue and the folder dialog with
// the folder.
void AnswerCopy(ModalAnswerer& answerer, const QString& folder)
{
    answerer.On(QStringLiteral("RemoteFileSelectionDialog"), [](QWidget* w) {
        w->findChild<QPushButton*>(QStringLiteral("continue_pushButton"))->click();
    });
    answerer.On(QStringLiteral("QFileDialog"), [folder](QWidget* w) {
        auto* dialog = static_cast<QFileDialog*>(w);
        QVERIFY(ZarTest::TypeFileName(dialog, folder));
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

void Click(QWidget* parent, const char* name)
{
    parent->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

}  // namespace

class RemoteFileTreeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("terabytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("below a KB is whole bytes") << qint64(1023) << false << "1023 B";
        QTest::newRow("one KB") << qint64(1024) << false << "1.000 KB";
        QTest::newRow("a KB and a half") << qint64(1536) << false << "1.500 KB";
        QTest::newRow("one MB") << qint64(1048576) << false << "1.000 MB";
        QTest::newRow("one GB") << qint64(1073741824) << false << "1.000 GB";
        QTest::newRow("5 GiB") << qint64(5) * 1073741824 << false << "5.000 GB";
        QTest::newRow("negative is bytes") << qint64(-5) << false << "-5 B";
        QTest::newRow("2 TiB without TB stays GB") << (qint64(2) << 40) << false << "2048.000 GB";
        QTest::newRow("2 TiB on the disk page") << (qint64(2) << 40) << true << "2.000 TB";
        QTest::newRow("512 MiB on the disk page") << (qint64(512) << 20) << true << "512.000 MB";
        QTest::newRow("1.5 GiB on the disk page") << (qint64(3) << 29) << true << "1.500 GB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, terabytes);
        QFETCH(QString, text);
        QCOMPARE(ByteCountText(bytes, terabytes), text);
        if (terabytes)
            QCOMPARE(DiskUsageWidget::FormatSize(bytes), text);
    }

    // HOME shows only its name and icon; check boxes start at its
    // grandchildren.
    void homeRowAndCheckBoxes()
    {
        Tree tree;
        tree.home->info.size = 4096;
        DcRfmFileItemModel model(&tree.root);
        const QModelIndex home = model.index(0, 0);
        QCOMPARE(home.data().toString(), QStringLiteral("HOME"));
        QVERIFY(!model.index(0, 1).data().isValid());
        QVERIFY(!home.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!home.data(Qt::CheckStateRole).isValid());
        const QModelIndex a = model.index(0, 0, home);
        QVERIFY(!a.data(Qt::CheckStateRole).isValid());
        const QModelIndex b = model.index(0, 0, a);
        QCOMPARE(b.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model.index(1, 0, home).data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!(model.flags(b) & Qt::ItemIsSelectable));
        QVERIFY(model.flags(b) & Qt::ItemIsUserCheckable);
        // Other roles and columns change nothing and still succeed.
        QVERIFY(model.setData(b, Qt::Checked, Qt::DisplayRole));
        QVERIFY(model.setData(model.index(0, 1, a), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(tree.b->checkState, int(Qt::Unchecked));
    }

    // The tri-state climbs to the items at depth 3 and never reaches HOME's
    // children; a partial folder clicked becomes unchecked with its subtree.
    void triStateClimbs()
    {
        Tree tree;
        DcRfmFileItemModel model(&tree.root);
        const QModelIndex a = model.index(0, 0, model.index(0, 0));
        const QModelIndex b = model.index(0, 0, a);
        model.setData(model.index(0, 0, b), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(tree.b->checkState, int(Qt::PartiallyChecked));
        QCOMPARE(tree.a->checkState, int(Qt::Unchecked));
        model.setData(model.index(1, 0, b), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(tree.b->checkState, int(Qt::Checked));
        model.setData(model.index(0, 0, b), Qt::Checked, Qt::CheckStateRole);
        model.setData(b, Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(tree.b->checkState, int(Qt::Unchecked));
        QCOMPARE(tree.b->Child(1)->checkState, int(Qt::Unchecked));
    }

    // Checking a folder without children asks for its contents; the owner's
    // listing is checked with it.
    void checkingAnEmptyFolderAsksForItsFiles()
    {
        Tree tree;
        auto* empty = new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("empty"));
        tree.a->AppendChild(empty);
        DcRfmFileItemModel model(&tree.root);
        int asked = 0;
        connect(&model, &DcRfmFileItemModel::RequestGetFiles, this, [&](QModelIndex index) {
            ++asked;
            model.BeginInsertRows(index, 0, 0);
            model.Item(index)->AppendChild(new DcRfmFileItem(DcRfmFileItem::File, QStringLiteral("new")));
            model.EndInsertRows();
        });
        const QModelIndex a = model.index(0, 0, model.index(0, 0));
        model.setData(model.index(2, 0, a), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(asked, 1);
        QCOMPARE(empty->Child(0)->checkState, int(Qt::Checked));
    }
};

class RemoteFileBrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Shown, the browser lists HOME and one level below it; checking a
    // folder lists its whole subtree.
    void showListsAndCheckingLoads()
    {
        BrowserBench b;
        QVERIFY(b.Start(QStringLiteral("browse")));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/a/sub/deep/f.txt"), "f"));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/a/sub/g.txt"), "gg"));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/a/b.txt"), QByteArray(1536, 'b')));
        b.browser->show();
        QVERIFY(b.Find(QStringLiteral("HOME/a/b.txt")).isValid());
        QCOMPARE(b.Find(QStringLiteral("HOME/a/b.txt")).sibling(0, 1).data().toString(), QStringLiteral("1.500 KB"));
        QVERIFY(b.Find(QStringLiteral("HOME/a/sub")).isValid());
        QVERIFY(!b.Find(QStringLiteral("HOME/a/sub/deep")).isValid());
        b.Check(QStringLiteral("HOME/a/sub"));
        QVERIFY(b.Find(QStringLiteral("HOME/a/sub/deep/f.txt")).isValid());
        QCOMPARE(b.browser->CheckedPaths(true),
                 (QStringList{QStringLiteral("HOME/a/sub/deep/f.txt"), QStringLiteral("HOME/a/sub/g.txt")}));
        QCOMPARE(b.browser->CheckedPaths(false), QStringList{QStringLiteral("HOME/a/sub")});
        // Refresh forgets the marks.
        Click(b.browser.get(), "refresh_pushButton");
        QVERIFY(b.browser->CheckedPaths(false).isEmpty());
    }

    // Copy keeps the path below HOME: HOME/a/b.txt lands at D/a/b.txt.
    void copyKeepsThePath()
    {
        BrowserBench b;
        QVERIFY(b.Start(QStringLiteral("copy")));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/a/b.txt"), "bytes of b"));
        b.browser->show();
        b.Check(QStringLiteral("HOME/a/b.txt"));
        QTemporaryDir target;
        ModalAnswerer answerer;
        AnswerCopy(answerer, target.path());
        Click(b.browser.get(), "copy_pushButton");
        QCOMPARE(StandinFixture::ReadLocal(target.filePath(QStringLiteral("a/b.txt"))), QByteArray("bytes of b"));
        QVERIFY(QFile::exists(b.home + QStringLiteral("/a/b.txt")));
        QCOMPARE(answerer.Classes().first(), QStringLiteral("RemoteFileSelectionDialog"));
    }

    // A copy that cannot be done says why, in a box and in the log, and
    // leaves no folder of its own behind: a destination folder that cannot
    // be made, a folder in the place of the file, a file gone from the unit
    // since it was listed.
    void failedCopiesSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file where the folder goes") << "file in the way" << "is a file, not a folder.";
        QTest::newRow("a folder of the file's name") << "folder of the name" << "";
        QTest::newRow("removed on the unit after listing") << "removed" << "";
    }
    void failedCopiesSayWhy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        BrowserBench b;
        QVERIFY(b.Start(QStringLiteral("copyfail")));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/deep/f.txt"), "bytes of f"));
        b.browser->show();
        b.Check(QStringLiteral("HOME/deep/f.txt"));
        QTemporaryDir target;
        if (kind == QLatin1String("file in the way"))
            QVERIFY(StandinFixture::WriteLocal(target.filePath(QStringLiteral("deep")), "not a folder"));
        else if (kind == QLatin1String("folder of the name"))
            QVERIFY(QDir().mkpath(target.filePath(QStringLiteral("deep/f.txt"))));
        else
            QVERIFY(QFile::remove(b.home + QStringLiteral("/deep/f.txt")));
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(target.path());
        QSignalSpy log(b.browser.get(), &RemoteFileBrowserUi::Log);

        ModalAnswerer answerer;
        AnswerCopy(answerer, target.path());
        Click(b.browser.get(), "copy_pushButton");
        QVERIFY2(ZarTest::WaitFor([&] { return answerer.Texts().size() == 1; }),
                 qPrintable(answerer.Classes().join(QLatin1Char(','))));
        const QString text = answerer.Texts().first();
        QCOMPARE(answerer.seen.last().title, QStringLiteral("Copy Error"));
        QVERIFY2(text.startsWith(QStringLiteral("1 file was not copied to '%1':\n\nHOME/deep/f.txt: Failed to "
                                                "download file.")
                                     .arg(target.path())) ||
                     text.startsWith(QStringLiteral("1 file was not copied to '%1':\n\nHOME/deep/f.txt: Failed to "
                                                    "create folder")
                                         .arg(target.path())),
                 qPrintable(text));
        // A reason beyond the bare failure: the system's or the unit's.
        QVERIFY2(text.count(QLatin1Char('\n')) >= 3, qPrintable(text));
        QVERIFY2(reason.isEmpty() || text.contains(reason), qPrintable(text));
        QCOMPARE(log.count(), 1);
        QCOMPARE(log.first().at(0).toString(), text);
        // Nothing of the copy is left: the tree is as it was.
        QCOMPARE(ZarTest::FolderTree(target.path()), before);
    }

    // Deleting three paths where the second fails: the first goes from the
    // unit and the tree, the rest stay.
    void deleteStopsAtTheFirstFailure()
    {
        BrowserBench b;
        QVERIFY(b.Start(QStringLiteral("delete")));
        for (const char* name : {"/d/1.txt", "/d/2.txt", "/d/3.txt"})
            QVERIFY(StandinFixture::WriteLocal(b.home + QLatin1String(name), "x"));
        b.browser->show();
        for (const char* name : {"HOME/d/1.txt", "HOME/d/2.txt", "HOME/d/3.txt"})
            b.Check(QLatin1String(name));
        // Gone behind the browser's back: the unit refuses to delete it.
        QVERIFY(QFile::remove(b.home + QStringLiteral("/d/2.txt")));
        ModalAnswerer answerer;
        AnswerCopy(answerer, QString());
        Click(b.browser.get(), "delete_pushButton");
        QVERIFY(!QFile::exists(b.home + QStringLiteral("/d/1.txt")));
        QVERIFY(!b.Find(QStringLiteral("HOME/d/1.txt")).isValid());
        QVERIFY(b.Find(QStringLiteral("HOME/d/2.txt")).isValid());
        QVERIFY(QFile::exists(b.home + QStringLiteral("/d/3.txt")));
        QVERIFY(b.Find(QStringLiteral("HOME/d/3.txt")).isValid());
    }

    // A move deletes a folder only when its contents were listed and copied
    // in full: a subfolder whose listing failed keeps everything on the unit.
    void moveDeletesOnlyWhatWasCopied()
    {
        BrowserBench b;
        QVERIFY(b.Start(QStringLiteral("move")));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/m/keep/k.txt"), "k"));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/n/one.txt"), "1"));
        QVERIFY(StandinFixture::WriteLocal(b.home + QStringLiteral("/n/two/t.txt"), "2"));
        QTemporaryDir outside;
        QVERIFY(StandinFixture::WriteLocal(outside.filePath(QStringLiteral("secret.txt")), "s"));
        // A link that leaves the storage: the unit refuses to list it.
        QVERIFY(QFile::link(outside.path(), b.home + QStringLiteral("/m/keep/out")));
        b.browser->show();

        // The whole folder n was copied: it goes from the unit and the tree.
        b.Check(QStringLiteral("HOME/n/one.txt"));
        b.Check(QStringLiteral("HOME/n/two"));
        QTemporaryDir target;
        ModalAnswerer answerer;
        AnswerCopy(answerer, target.path());
        Click(b.browser.get(), "move_pushButton");
        QCOMPARE(StandinFixture::ReadLocal(target.filePath(QStringLiteral("n/two/t.txt"))), QByteArray("2"));
        QVERIFY(!QFile::exists(b.home + QStringLiteral("/n/one.txt")));
        QVERIFY(!QFileInfo::exists(b.home + QStringLiteral("/n/two")));
        QVERIFY(!b.Find(QStringLiteral("HOME/n/two")).isValid());

        b.Check(QStringLiteral("HOME/m/keep"));
        Click(b.browser.get(), "move_pushButton");
        QCOMPARE(StandinFixture::ReadLocal(target.filePath(QStringLiteral("m/keep/k.txt"))), QByteArray("k"));
        QVERIFY(QFile::exists(b.home + QStringLiteral("/m/keep/k.txt")));
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("secret.txt"))));
        QVERIFY(b.Find(QStringLiteral("HOME/m/keep")).isValid());
    }

    // The main window's dialog: titled, its Close button closes it.
    void dialogHost()
    {
        RemoteFileBrowserDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Remote File Browser"));
        dialog.show();
        QVERIFY(dialog.isVisible());
        Click(dialog.Browser(), "close_pushButton");
        QVERIFY(!dialog.isVisible());
        // On the administration page there is nothing to close.
        AdminRemoteFileBrowser page;
        QVERIFY(page.Browser()->findChild<QPushButton*>(QStringLiteral("close_pushButton"))->isHidden());
    }
};

class UnitLogBrowserTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The log folder's files are listed sorted, folders left out, and the
    // manager's log is loaded at once as rich text.
    void listsAndLoadsTheManagerLog()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("logs")) && bench.Login());
        const QString logs = QFileInfo(bench.unit->HomeFolder()).path() + QStringLiteral("/log");
        QVERIFY(StandinFixture::WriteLocal(logs + QStringLiteral("/a.log"), "plain a"));
        QVERIFY(StandinFixture::WriteLocal(logs + QStringLiteral("/z.txt"), "plain z"));
        QVERIFY(StandinFixture::WriteLocal(logs + QStringLiteral("/DruneManLog.html"),
                                           "<html><body><b>Manager</b> started</body></html>"));
        QVERIFY(QDir().mkpath(logs + QStringLiteral("/folder")));
        AdminDruneLogBrowser page;
        connect(&page, &AdminDruneLogBrowser::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        auto* names = page.findChild<QComboBox*>(QStringLiteral("logFile_comboBox"));
        auto* text = page.findChild<QPlainTextEdit*>(QStringLiteral("log_plainTextEdit"));
        page.show();
        QVERIFY(ZarTest::WaitFor([&] { return text->toPlainText().contains(QLatin1String("Manager started")); }));
        QStringList listed;
        for (int i = 0; i < names->count(); ++i)
            listed << names->itemText(i);
        // The stand-in keeps its own log there as well.
        QCOMPARE(listed, (QStringList{QStringLiteral("DruneManLog.html"), QStringLiteral("DruneStandin.log"),
                                      QStringLiteral("a.log"), QStringLiteral("z.txt")}));
        QVERIFY(!text->toPlainText().contains(QLatin1String("<b>")));
        QVERIFY(ZarTest::WaitFor([&] { return !page.Loading() && names->isEnabled(); }));

        // Another file, then a byte copy of it.
        names->setCurrentIndex(2);
        QVERIFY(ZarTest::WaitFor([&] { return text->toPlainText() == QLatin1String("plain a"); }));
        QVERIFY(ZarTest::WaitFor([&] { return !page.Loading(); }));
        QTemporaryDir saved;
        const QString target = saved.filePath(QStringLiteral("copy.log"));
        QVERIFY(StandinFixture::WriteLocal(target, "older content, longer than the log"));
        page.SaveLogFile(target);
        QCOMPARE(StandinFixture::ReadLocal(target), QByteArray("plain a"));
    }

    // A log of 100 MB: the view holds its end (a bounded share, the lines
    // before it said to be left out), fed in pieces with the window's
    // events served between them, and the load's dialog stays up until the
    // last piece is in. The saved copy is the whole log.
    void aLongLogShowsItsEnd()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("logs-long")) && bench.Login());
        const QString logs = QFileInfo(bench.unit->HomeFolder()).path() + QStringLiteral("/log");
        QVERIFY(QDir().mkpath(logs));
        const QString path = logs + QStringLiteral("/long.log");
        qint64 written = 0;
        int lines = 0;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray block;
            while (written < 100 * 1000 * 1000) {
                block.clear();
                for (int i = 0; i < 10000; ++i)
                    block += QByteArray("line ") + QByteArray::number(++lines).rightJustified(9, '0') +
                             " of the unit's long log, with some words to make it wide enough\n";
                QCOMPARE(file.write(block), qint64(block.size()));
                written += block.size();
            }
        }
        const QString lastLine =
            QStringLiteral("line %1 of the unit's long log, with some words to make it wide enough")
                .arg(lines, 9, 10, QLatin1Char('0'));
        AdminDruneLogBrowser page;
        connect(&page, &AdminDruneLogBrowser::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        auto* names = page.findChild<QComboBox*>(QStringLiteral("logFile_comboBox"));
        auto* text = page.findChild<QPlainTextEdit*>(QStringLiteral("log_plainTextEdit"));
        page.show();
        QVERIFY(ZarTest::WaitFor([&] { return names->findText(QStringLiteral("long.log")) >= 0; }));
        QVERIFY(ZarTest::WaitFor([&] { return !page.Loading(); }));

        // Watched on every turn of the event loop while it loads.
        int turnsWhileShowing = 0;
        int changes = 0;
        bool dialogGoneEarly = false;
        connect(text->document(), &QTextDocument::contentsChanged, &page, [&] { ++changes; });
        QTimer watch;
        connect(&watch, &QTimer::timeout, &page, [&] {
            const int length = text->document()->characterCount();
            const bool dialog = page.findChild<QProgressDialog*>() != nullptr;
            if (page.Loading() && length > 1)
                ++turnsWhileShowing;
            if (!dialog && page.Loading())
                dialogGoneEarly = true;
        });
        watch.start(0);
        names->setCurrentIndex(names->findText(QStringLiteral("long.log")));
        QVERIFY(page.Loading());
        QVERIFY(page.findChild<QProgressDialog*>());
        QVERIFY(ZarTest::WaitFor([&] { return !page.Loading(); }, 120000));
        watch.stop();
        QVERIFY(!dialogGoneEarly);
        QVERIFY(!page.findChild<QProgressDialog*>());
        // Shown in pieces, the window's timers served in between.
        QVERIFY2(changes > 10, qPrintable(QString::number(changes)));
        QVERIFY2(turnsWhileShowing > 10, qPrintable(QString::number(turnsWhileShowing)));

        const QString shown = text->toPlainText();
        QVERIFY(shown.size() <= AdminDruneLogBrowser::MaxShownBytes + 200);
        QVERIFY(shown.size() > AdminDruneLogBrowser::MaxShownBytes - 200);
        QVERIFY2(shown.startsWith(QStringLiteral("[The first ")), qPrintable(shown.left(200)));
        QVERIFY(shown.section(QLatin1Char('\n'), 0, 0).contains(QLocale().toString(written)));
        // Whole lines from the first shown to the last.
        QVERIFY(shown.section(QLatin1Char('\n'), 1, 1).startsWith(QStringLiteral("line ")));
        QCOMPARE(shown.section(QLatin1Char('\n'), -2, -2), lastLine);

        QTemporaryDir saved;
        const QString target = saved.filePath(QStringLiteral("long.log"));
        page.SaveLogFile(target);
        QCOMPARE(QFileInfo(target).size(), written);
    }

    // Without the manager's log nothing loads until the user asks.
    void withoutTheManagerLogNothingLoads()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("logs-plain")) && bench.Login());
        const QString logs = QFileInfo(bench.unit->HomeFolder()).path() + QStringLiteral("/log");
        QVERIFY(StandinFixture::WriteLocal(logs + QStringLiteral("/a.log"), "plain a"));
        AdminDruneLogBrowser page;
        connect(&page, &AdminDruneLogBrowser::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        auto* names = page.findChild<QComboBox*>(QStringLiteral("logFile_comboBox"));
        auto* text = page.findChild<QPlainTextEdit*>(QStringLiteral("log_plainTextEdit"));
        page.show();
        QVERIFY(ZarTest::WaitFor([&] { return names->count() > 0; }));
        QVERIFY(!page.Loading());
        QVERIFY(text->toPlainText().isEmpty());
        page.findChild<QPushButton*>(QStringLiteral("reload_pushButton"))->click();
        QVERIFY(ZarTest::WaitFor([&] { return !text->toPlainText().isEmpty(); }));
    }
};

class DiskUsageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Shown, the page fills the overview, one row per entry of HOME (a
    // folder with the bytes of every file below it) and the pie; shown
    // again, the rows are rebuilt, not added.
    void showFillsThePage()
    {
        Bench bench;
        QVERIFY(bench.Start(QStringLiteral("disk")) && bench.Login());
        QVERIFY(StandinFixture::WriteLocal(bench.unit->HomeFolder() + QStringLiteral("/big/x.bin"),
                                           QByteArray(2048, 'x')));
        QVERIFY(StandinFixture::WriteLocal(bench.unit->HomeFolder() + QStringLiteral("/big/inner/y.bin"),
                                           QByteArray(1024, 'y')));
        QVERIFY(StandinFixture::WriteLocal(bench.unit->HomeFolder() + QStringLiteral("/small.txt"), "abc"));
        DiskUsageWidget page;
        connect(&page, &DiskUsageWidget::DcCmdSignal, bench.intf.get(), &DruneIntfBase::DcCmdSlot);
        auto* usage = page.findChild<QLabel*>(QStringLiteral("usageValue_label"));
        QCOMPARE(usage->text(), QStringLiteral("?"));
        page.show();
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+ %$")).match(usage->text()).hasMatch());
        QVERIFY(page.findChild<QLabel*>(QStringLiteral("diskSizeValue_label"))->text() != QLatin1String("?"));
        auto* users = page.findChild<QFormLayout*>(QStringLiteral("formLayout_3"));
        QCOMPARE(users->rowCount(), 2);
        QCOMPARE(page.Users().last().name, QStringLiteral("small.txt"));
        QCOMPARE(page.Users().last().size, qint64(3));
        QCOMPARE(page.Users().first().name, QStringLiteral("big"));
        QCOMPARE(page.Users().first().size, qint64(3072));
        QCOMPARE(qobject_cast<QLabel*>(users->itemAt(0, QFormLayout::FieldRole)->widget())->text(),
                 QStringLiteral("3.000 KB"));
        page.hide();
        page.show();
        QCOMPARE(users->rowCount(), 2);
        QCOMPARE(page.Chart()->series().size(), 1);
        auto* pie = qobject_cast<QtCharts::QPieSeries*>(page.Chart()->series().first());
        QVERIFY(pie);
        QCOMPARE(pie->slices().last()->label(), QStringLiteral("free"));
    }

    // Without a unit the failure is logged and the page keeps its values.
    void failureKeepsTheValues()
    {
        DruneIntf alone(false, nullptr);
        DiskUsageWidget page;
        connect(&page, &DiskUsageWidget::DcCmdSignal, &alone, &DruneIntfBase::DcCmdSlot);
        QSignalSpy logged(&page, &DiskUsageWidget::Log);
        page.show();
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first().at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("usageValue_label"))->text(), QStringLiteral("?"));
    }
};

ZAR_TEST(RemoteFileTreeTest)
ZAR_TEST(RemoteFileBrowserTest)
ZAR_TEST(UnitLogBrowserTest)
ZAR_TEST(DiskUsageTest)
#include "tst_remotefiles.moc"
