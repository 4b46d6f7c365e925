// The IP cache manager dialog on a cache tree of its own: how paths are
// classified, the information page, and deletions through its buttons.
#include "ZarTest.h"

#include "ipgen/IPCache.h"
#include "ipgen/IPCacheManagerDialog.h"

#include "common/ZarMsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeView>

namespace {

struct Tree
{
    QTemporaryDir dir{ZarTest::ScratchDir() + QStringLiteral("/manager-XXXXXX")};
    QString Root() const { return dir.path() + QStringLiteral("/AMD"); }
    QString Version() const { return Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/ip_2.5.2"); }
    QString Entry() const { return Version() + QStringLiteral("/1b4e28ba-2fa1-11d2-883f-0016d3cca427"); }

    Tree()
    {
        Touch(Entry() + QStringLiteral("/zri_top.edf"));
        Touch(Entry() + QStringLiteral("/zri_top.xml"));
        IpCacheFileInfo info;
        info.creationProject = QStringLiteral("/projects/a.zpr");
        info.creationDate = QDate(2024, 3, 5);
        info.creationTime = QTime(9, 7, 45);
        info.creationValid = true;
        info.Save(Entry() + QStringLiteral("/.zri_top.info"));
        QDir().mkpath(Version() + QStringLiteral("/empty-entry"));
        Touch(Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/rams/ptr/fifo.edn"));
        Touch(Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/rams/ptr/.fifo.info"));
        Touch(Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/rams/ptr/notes.txt"));
        Touch(Root() + QStringLiteral("/readme.txt"));
    }
    static void Touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
    }
};

}  // namespace

class IPCacheManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ZarMsgBox::setGuiEnabled(false); }
    void cleanupTestCase() { ZarMsgBox::setGuiEnabled(true); }

    void classify_data()
    {
        QTest::addColumn<QString>("below");
        QTest::addColumn<int>("kind");
        QTest::newRow("Vivado version") << "2023.2" << 0;
        QTest::newRow("part") << "2023.2/xcku040" << 1;
        QTest::newRow("IP version folder") << "2023.2/xcku040/ip_2.5.2" << 2;
        QTest::newRow("stored core") << "2023.2/xcku040/ip_2.5.2/abc" << 3;
        QTest::newRow("file of a core") << "2023.2/xcku040/ip_2.5.2/abc/zri_top.edf" << 4;
        QTest::newRow("RAM folder") << "2023.2/xcku040/rams" << 5;
        QTest::newRow("local RAM folder") << "2023.2/xcku040/rams/local" << 6;
        QTest::newRow("pointer RAM file") << "2023.2/xcku040/rams/ptr/fifo.edn" << 9;
        QTest::newRow("SFP RAM folder") << "2023.2/xcku040/rams/sfp" << 10;
        QTest::newRow("unknown RAM kind") << "2023.2/xcku040/rams/other" << -1;
        QTest::newRow("unknown third component") << "2023.2/xcku040/misc" << -1;
    }

    void classify()
    {
        QFETCH(QString, below);
        QFETCH(int, kind);
        Tree tree;
        IPCacheManagerDialog dialog(nullptr, tree.Root());
        QCOMPARE(dialog.ClassifyPath(tree.Root() + QLatin1Char('/') + below), kind);
        // A path that only contains the root's text is outside.
        QCOMPARE(dialog.ClassifyPath(QStringLiteral("/elsewhere") + tree.Root() + QLatin1Char('/') + below), -1);
    }

    void informationPage()
    {
        Tree tree;
        IPCacheManagerDialog dialog(nullptr, tree.Root());
        dialog.ClassifyPath(IPCacheManagerDialog::FirstNetlistIn(tree.Entry()));
        const QString page = dialog.Page();
        QVERIFY(page.contains(QLatin1String("The target Vivado version 2023.2")));
        QVERIFY(page.contains(QLatin1String("The target AMD part is xcku040-ffva1156-2-e")));
        QVERIFY(page.contains(QLatin1String("This folder contains generated Zarnith IPs.")));
        QVERIFY(page.contains(QLatin1String("Project : /projects/a.zpr")));
        QVERIFY(page.contains(QLatin1String("Date : Tue March 5 24")));
        QVERIFY(page.contains(QLatin1String("Time : 9:7:45")));
        // No reuse yet: the access lines show "-".
        QVERIFY(page.contains(QLatin1String("<p style=\"margin-left: 30px;\">Access</p>"
                                            "<p style=\"margin-left: 60px;\">Project : -</p>")));
        // A core folder without a netlist: "-" everywhere.
        dialog.ClassifyPath(tree.Version() + QStringLiteral("/empty-entry"));
        QCOMPARE(dialog.Page().count(QLatin1String(": -</p>")), 6);
        // The pointer RAM folder counts its .edn files only.
        dialog.ClassifyPath(tree.Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/rams/ptr"));
        QVERIFY(dialog.Page().contains(QLatin1String("RAM count : 1")));
    }

    // Selecting the netlist of a core and deleting the selection removes
    // the core's whole folder.
    void deleteSelectedNetlist()
    {
        Tree tree;
        IPCacheManagerDialog dialog(nullptr, tree.Root());
        auto* model = qobject_cast<QFileSystemModel*>(dialog.Tree()->model());
        const QString netlist = tree.Entry() + QStringLiteral("/zri_top.edf");
        QVERIFY(ZarTest::WaitFor([&] {
            for (QString folder = tree.Entry(); folder.startsWith(tree.Root()); folder = QFileInfo(folder).path())
                model->fetchMore(model->index(folder));
            return model->index(netlist).isValid();
        }));
        dialog.Tree()->setCurrentIndex(model->index(netlist));
        QVERIFY(dialog.findChild<QTextBrowser*>(QStringLiteral("textBrowser"))
                    ->toPlainText()
                    .contains(QLatin1String("Zarnith IP Information")));
        dialog.findChild<QPushButton*>(QStringLiteral("deleteSelected_pushButton"))->click();
        QVERIFY(!QFileInfo::exists(tree.Entry()));
        QVERIFY(QFileInfo::exists(tree.Version() + QStringLiteral("/empty-entry")));
    }

    void deleteItems()
    {
        Tree tree;
        IPCacheManagerDialog dialog(nullptr, tree.Root());
        const QString ptr = tree.Root() + QStringLiteral("/2023.2/xcku040-ffva1156-2-e/rams/ptr");
        // The entry folder first, then a file in it that is gone by then.
        dialog.DeleteItems({tree.Entry(), tree.Entry() + QStringLiteral("/zri_top.xml"), ptr + QStringLiteral("/fifo.edn")});
        QVERIFY(!QFileInfo::exists(tree.Entry()));
        QVERIFY(!QFileInfo::exists(ptr + QStringLiteral("/fifo.edn")));
        QVERIFY(!QFileInfo::exists(ptr + QStringLiteral("/.fifo.info")));
        QVERIFY(QFileInfo::exists(ptr + QStringLiteral("/notes.txt")));
        // Paths outside the cache are left alone.
        const QString outside = tree.dir.path() + QStringLiteral("/keep.txt");
        Tree::Touch(outside);
        dialog.DeleteItems({outside});
        QVERIFY(QFileInfo::exists(outside));
    }

    void deleteCacheKeepsTheRoot()
    {
        Tree tree;
        IPCacheManagerDialog dialog(nullptr, tree.Root());
        dialog.findChild<QPushButton*>(QStringLiteral("deleteCache_pushButton"))->click();
        QVERIFY(QFileInfo::exists(tree.Root()));
        QCOMPARE(QDir(tree.Root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(QFileInfo::exists(tree.Root() + QStringLiteral("/readme.txt")));
    }
};

ZAR_TEST(IPCacheManagerTest)
#include "tst_ipcachemanager.moc"
