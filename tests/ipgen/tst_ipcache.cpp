// The IP cache on its own: information files, keys, lookups and the store
// against a scripted shell.
#include "FileSizeLimit.h"
#include "IpGenTestSupport.h"

#include "common/ZarReplaceFiles.h"
#include "ipgen/IPCache.h"

#include <QDomDocument>
#include <QTemporaryDir>

using namespace IpGenTest;

namespace {

// A shell whose write_edif writes the file (or not), or never answers, as
// a Vivado that hangs there: the wait then ends at the deadline it was
// given, as the link's does, and one without a deadline is noted (the
// link's would never end).
class EdifShell : public ScriptedShell
{
public:
    bool writes = true;
    bool hangs = false;
    bool waitedWithoutEnd = false;

    int SendCmd(const QString& cmd, QString* reply, const int* timeout, bool empty) override
    {
        if (!cmd.startsWith(QLatin1String("write_edif ")))
            return ScriptedShell::SendCmd(cmd, reply, timeout, empty);
        commands << cmd;
        if (hangs) {
            waitedWithoutEnd = timeout && *timeout == 0;
            reply->clear();
            return int(0x80010403u);
        }
        if (writes) {
            // The test's folders are plain or braced words.
            QString word = cmd.mid(11);
            if (word.startsWith(QLatin1Char('{')))
                word = word.mid(1, word.size() - 2);
            QFile file(word + QStringLiteral(".edf"));
            file.open(QIODevice::WriteOnly);
        }
        *reply = QString();
        return 0;
    }
};

struct Cache
{
    QTemporaryDir work{ZarTest::ScratchDir() + QStringLiteral("/cache-XXXXXX")};
    CfgDB project;
    EdifShell shell;
    IPCacheXil cache{&shell};

    explicit Cache(const QString& version)
    {
        MakeProject(project, Virtex7());
        AddUnit(project, 1, 8, 0);
        project.CoreInsertion()->SetUuid(QUuid::createUuid());
        cache.SetConfig(project.ProbesDictionary(), project.CoreInsertion());
        cache.SetRoot(QStringLiteral("AMD"), version);
        cache.SetWorkFolder(work.path());
    }
    QString Constraints() const
    {
        const QString path = work.path() + QStringLiteral("/zri_top_wrapper.xdc");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("create_clock -period 6.4 [get_ports gt_RefClk_p]\n");
        return path;
    }
};

// The folders of the cache's IP version folder, hidden ones included.
QStringList CacheFolders(const Cache& c)
{
    return QDir(c.cache.IpVersionFolder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class IPCacheTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts()
    {
        QCOMPARE(IpCacheFileInfo::DateText(QDate(2024, 3, 5)), QStringLiteral("5:3:2024"));
        QCOMPARE(IpCacheFileInfo::TimeText(QTime(9, 7, 45)), QStringLiteral("9.7.45"));
        QCOMPARE(IpCacheFileInfo::ParseDate(QStringLiteral("5:3:2024")), QDate(2024, 3, 5));
        QCOMPARE(IpCacheFileInfo::ParseTime(QStringLiteral("9.7.45")), QTime(9, 7, 45));
        QVERIFY(IpCacheFileInfo::ParseDate(QStringLiteral("5:3")).isNull());
        QVERIFY(!IpCacheFileInfo::ParseTime(QStringLiteral("9.7")).isValid());
    }

    void infoPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("info");
        QTest::newRow("netlist") << "/c/e/zri_top.edf" << "/c/e/.zri_top.info";
        QTest::newRow("base name") << "/c/e/zri_top" << "/c/e/.zri_top.info";
        QTest::newRow("memory netlist") << "/c/rams/ptr/fifo.edn" << "/c/rams/ptr/.fifo.info";
        QTest::newRow("no folder") << "zri_top.xml" << ".zri_top.info";
        QTest::newRow("other extension kept") << "/c/x.txt" << "/c/.x.txt.info";
    }

    void infoPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, info);
        QCOMPARE(IpCacheFileInfo::InfoPathFor(path), info);
    }

    void damagedInfoFile()
    {
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/info-XXXXXX"));
        const QString path = dir.filePath(QStringLiteral(".zri_top.info"));
        IpCacheFileInfo info;
        QCOMPARE(info.Load(path), -1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<FileInfo><Creation Project=\"p\"");
        file.close();
        QCOMPARE(info.Load(path), -1);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<FileInfo>" + QByteArray("<a>").repeated(30000));
        file.close();
        QCOMPARE(info.Load(path), -1);
        // A group without all three attributes stays invalid.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<FileInfo><Creation Project=\"p\" Date=\"1:2:2020\"/><Access Project=\"q\" Date=\"2:2:2020\" "
                   "Time=\"1.2.3\"/></FileInfo>");
        file.close();
        QCOMPARE(info.Load(path), 0);
        QVERIFY(!info.creationValid);
        QVERIFY(info.accessValid);
        QCOMPARE(info.accessTime, QTime(1, 2, 3));
    }

    // A record that cannot be written (here a folder holds the information
    // file's name) says so, and a whole one says 0.
    void recordsSayWhetherTheyWereWritten()
    {
        QTemporaryDir dir(ZarTest::ScratchDir() + QStringLiteral("/info-XXXXXX"));
        const QString blocked = dir.filePath(QStringLiteral("blocked/zri_top"));
        QVERIFY(QDir().mkpath(IpCacheFileInfo::InfoPathFor(blocked)));
        QCOMPARE(IpCacheFileInfo().RecordCreation(blocked), -1);
        QCOMPARE(IpCacheFileInfo().RecordAccess(blocked), -1);
        const QString written = dir.filePath(QStringLiteral("zri_top"));
        QCOMPARE(IpCacheFileInfo().RecordCreation(written), 0);
        QCOMPARE(IpCacheFileInfo().RecordAccess(written), 0);
        const IpCacheFileInfo read = IpCacheFileInfo::ReadFor(written);
        QVERIFY(read.creationValid && read.accessValid);
    }

    void memoryWidth_data()
    {
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("width");
        QTest::newRow("6.6 Gb/s exactly") << Q_UINT64_C(6600000000) << 32;
        QTest::newRow("one bit more") << Q_UINT64_C(6600000001) << 64;
    }

    void memoryWidth()
    {
        QFETCH(quint64, lineRate);
        QFETCH(int, width);
        Cache c(QStringLiteral("2023.1"));
        c.project.CoreInsertion()->LinkSettings()->RefClock().SetLineRate(lineRate);
        QCOMPARE(c.cache.MemoryDataWidth(), width);
        c.cache.PreparePaths(true);
        QVERIFY(QFileInfo::exists(c.cache.IpVersionFolder() + QStringLiteral("/rams/local_%1").arg(width)));
    }

    void storeAndLookup()
    {
        Cache c(QStringLiteral("2023.2"));
        const qint32 unused = c.project.ProbesDictionary()->AddProbe(QStringLiteral("spare"), 3)->Id();
        c.cache.SetConstraintsFile(c.Constraints());
        QCOMPARE(c.cache.Store(), 0);
        QVERIFY(c.shell.commands.last().startsWith(QStringLiteral("write_edif ")));
        // The entry folder is the Uuid without braces; the key keeps them.
        const QString uuid = c.project.CoreInsertion()->Uuid().toString();
        QVERIFY(c.cache.EntryFolder().endsWith(uuid.mid(1, uuid.size() - 2)));
        QFile key(c.cache.EntryFolder() + QStringLiteral("/zri_top.xml"));
        QVERIFY(key.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&key));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("IpCfg"));
        QCOMPARE(doc.documentElement().firstChildElement(QStringLiteral("CoreInsertion")).attribute(QStringLiteral("Uuid")),
                 uuid);
        // The key names only the probes in use; the project keeps its own.
        QVERIFY(!doc.toString().contains(QLatin1String("spare")));
        QVERIFY(c.project.ProbesDictionary()->ProbeById(unused));

        const QString hit = c.cache.LookupNetlist();
        QCOMPARE(hit, c.cache.EntryFolder() + QStringLiteral("/zri_top.edf"));
        const QString copy = c.work.filePath(QStringLiteral("restored.xdc"));
        QCOMPARE(IPCache::CopyConstraints(hit, copy), 0);
        QFile restored(copy);
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QVERIFY(restored.readAll().startsWith("create_clock"));

        // Another capture unit: a miss.
        AddUnit(c.project, 1, 4, 0);
        QCOMPARE(c.cache.LookupNetlist(), QString());
    }

    // The IP type is part of the key: the extended-width core of a set of
    // capture units is never handed to a standard IP of the same units, nor
    // the other way round; a key that names no type matches nothing.
    void ipTypeIsPartOfTheKey()
    {
        Cache c(QStringLiteral("2024.1"));
        c.cache.SetConstraintsFile(c.Constraints());
        c.project.CoreInsertion()->SetIpType(1);
        QCOMPARE(c.cache.Store(), 0);
        QCOMPARE(c.cache.LookupNetlist(), c.cache.EntryFolder() + QStringLiteral("/zri_top.edf"));
        c.project.CoreInsertion()->SetIpType(0);
        QCOMPARE(c.cache.LookupNetlist(), QString());

        // The standard core stored beside it is the standard IP's hit.
        Cache standard(QStringLiteral("2024.2"));
        standard.cache.SetConstraintsFile(standard.Constraints());
        QCOMPARE(standard.cache.Store(), 0);
        const QString stored = standard.cache.EntryFolder() + QStringLiteral("/zri_top.edf");
        QCOMPARE(standard.cache.LookupNetlist(), stored);
        standard.project.CoreInsertion()->SetIpType(1);
        QCOMPARE(standard.cache.LookupNetlist(), QString());
        standard.project.CoreInsertion()->SetIpType(0);

        // A key without the type, as written before it was part of it.
        QFile key(standard.cache.EntryFolder() + QStringLiteral("/zri_top.xml"));
        QVERIFY(key.open(QIODevice::ReadOnly));
        QByteArray text = key.readAll();
        key.close();
        QVERIFY(text.contains("IpType=\"0\""));
        text.replace("IpType=\"0\"", "");
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
        key.write(text);
        key.close();
        QCOMPARE(standard.cache.LookupNetlist(), QString());
    }

    void entryWithoutReadableKeyIsSkipped()
    {
        Cache c(QStringLiteral("2023.3"));
        c.cache.SetConstraintsFile(c.Constraints());
        QCOMPARE(c.cache.Store(), 0);
        QFile key(c.cache.EntryFolder() + QStringLiteral("/zri_top.xml"));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("<IpCfg><CoreInsertion");
        key.close();
        QCOMPARE(c.cache.LookupNetlist(), QString());
    }

    // On a full disk (a file size limit below the key's size) a store fails
    // with the key's message and the entry stored before keeps its key, so
    // it still hits; restoring its constraints keeps the file there.
    void aFullDiskKeepsTheStoredFiles()
    {
        Cache c(QStringLiteral("2023.5"));
        c.cache.SetConstraintsFile(c.Constraints());
        QCOMPARE(c.cache.Store(), 0);
        const QString key = c.cache.EntryFolder() + QStringLiteral("/zri_top.xml");
        const auto read = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = read(key);
        QVERIFY(before.size() > 64);
        QStringList logs;
        connect(&c.cache, &IPCache::Log, this, [&](const QString& text, ZarLog::MessageType, bool) { logs << text; });
        {
            ZarTest::FileSizeLimit full(64);
            QCOMPARE(c.cache.Store(), int(0x80030603u));
        }
        QVERIFY(logs.join(QLatin1Char('\n'))
                    .contains(QLatin1String("Failed to write Zarnith IP configuration file to cache.")));
        QCOMPARE(read(key), before);
        QCOMPARE(QDir(c.cache.EntryFolder()).entryList({QStringLiteral("*.xml*")}, QDir::Files | QDir::Hidden),
                 QStringList{"zri_top.xml"});
        const QString hit = c.cache.LookupNetlist();
        QCOMPARE(hit, c.cache.EntryFolder() + QStringLiteral("/zri_top.edf"));

        const QString restored = c.work.filePath(QStringLiteral("restored.xdc"));
        QFile earlier(restored);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("# earlier\n");
        earlier.close();
        {
            ZarTest::FileSizeLimit full(16);
            QCOMPARE(IPCache::CopyConstraints(hit, restored), int(0x80030604u));
        }
        QCOMPARE(read(restored), QByteArray("# earlier\n"));
    }

    void storeFailures_data()
    {
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<bool>("constraints");
        QTest::newRow("write_edif left no netlist") << false << false << true;
        QTest::newRow("write_edif never answers, until its deadline") << false << true << true;
        QTest::newRow("no constraints to keep") << true << false << false;
    }

    void storeFailures()
    {
        QFETCH(bool, writes);
        QFETCH(bool, hangs);
        QFETCH(bool, constraints);
        Cache c(QStringLiteral("2023.4"));
        c.shell.writes = writes;
        c.shell.hangs = hangs;
        c.cache.SetConstraintsFile(constraints ? c.Constraints() : c.work.filePath(QStringLiteral("none.xdc")));
        QStringList logs;
        connect(&c.cache, &IPCache::Log, this, [&](const QString& text, ZarLog::MessageType type, bool) {
            QCOMPARE(type, ZarLog::Warning);
            logs << text;
        });
        QCOMPARE(c.cache.Store(), int(0x80030602u));
        QVERIFY(!c.shell.waitedWithoutEnd);
        QVERIFY(logs.join(QLatin1Char('\n')).contains(QLatin1String("Failed to export Zarnith IP to cache.")));
        QCOMPARE(c.cache.LookupNetlist(), QString());
        // Nothing of the entry is left, neither in place nor half made.
        QCOMPARE(CacheFolders(c), QStringList{"rams"});
    }

    // A full disk during a first store: the netlist is written, the key is
    // not. No entry is left to be taken by a later run.
    void aFullDiskLeavesNoHalfEntry()
    {
        Cache c(QStringLiteral("2023.6"));
        c.cache.SetConstraintsFile(c.Constraints());
        {
            ZarTest::FileSizeLimit full(64);
            QCOMPARE(c.cache.Store(), int(0x80030603u));
        }
        QCOMPARE(CacheFolders(c), QStringList{"rams"});
        QCOMPARE(c.cache.LookupNetlist(), QString());
    }

    // A store killed on the way leaves its staging folder (with the part it
    // held, and an earlier entry it had set aside); an earlier program left
    // bare staging folders. The next store of the version removes them all,
    // and keeps the staging of a store that goes on in another process.
    void stagingLeftByAKilledStoreGoes()
    {
        Cache c(QStringLiteral("2023.8"));
        c.cache.SetConstraintsFile(c.Constraints());
        QCOMPARE(c.cache.Store(), 0);
        const QString version = c.cache.IpVersionFolder();
        const QString entry = QFileInfo(c.cache.EntryFolder()).fileName();
        const auto folderWithNetlist = [](const QString& path) {
            QDir().mkpath(path);
            QFile file(path + QStringLiteral("/zri_top.edf"));
            return file.open(QIODevice::WriteOnly) && file.write("netlist") == 7;
        };
        QVERIFY(folderWithNetlist(version + QStringLiteral("/.zri_top.part-Ab12Cd")));
        QFile killed(version + QStringLiteral("/.zri_top.part-k1ll3d"));
        QVERIFY(killed.open(QIODevice::WriteOnly));
        killed.close();
        QVERIFY(folderWithNetlist(version + QStringLiteral("/.zri_top.part-k1ll3d.Xy12ab")));
        QVERIFY(folderWithNetlist(version + QStringLiteral("/.zri_top.part-k1ll3d.Xy12ab.earlier")));
        ZarHeldPart running;
        QVERIFY(running.Take(version + QStringLiteral("/.zri_top"), QStringLiteral("part")));
        QVERIFY(folderWithNetlist(running.Name() + QStringLiteral(".Zz98yx")));
        const QString held = QFileInfo(running.Name()).fileName();

        QCOMPARE(c.cache.Store(), 0);
        QStringList expected{entry, "rams", held + QStringLiteral(".Zz98yx")};
        expected.sort();
        QCOMPARE(CacheFolders(c), expected);
        QVERIFY(QFileInfo::exists(running.Name()));
        QCOMPARE(c.cache.LookupNetlist(), c.cache.EntryFolder() + QStringLiteral("/zri_top.edf"));
    }

    // Entries cut short by an earlier program (a netlist without its key or
    // its information file, the key itself equal) are never taken, and go.
    void halfEntriesAreNotTakenAndGo_data()
    {
        QTest::addColumn<QStringList>("drop");
        QTest::newRow("netlist alone") << QStringList{"zri_top.xml", ".zri_top.info", "zri_top.xdc"};
        QTest::newRow("no information file") << QStringList{".zri_top.info"};
        QTest::newRow("no key") << QStringList{"zri_top.xml"};
    }

    void halfEntriesAreNotTakenAndGo()
    {
        QFETCH(QStringList, drop);
        // A version folder of the row's own: the rows' entries are equal.
        Cache c(QStringLiteral("2023.7-") + QLatin1String(QTest::currentDataTag()));
        c.cache.SetConstraintsFile(c.Constraints());
        QCOMPARE(c.cache.Store(), 0);
        const QString entry = c.cache.EntryFolder();
        QVERIFY(!c.cache.LookupNetlist().isEmpty());
        for (const QString& name : drop)
            QVERIFY(QFile::remove(entry + QLatin1Char('/') + name) || name == QLatin1String("zri_top.xdc"));
        QCOMPARE(c.cache.LookupNetlist(), QString());
        QVERIFY(!QFileInfo::exists(entry));
        // A store makes the entry whole again.
        QCOMPARE(c.cache.Store(), 0);
        QCOMPARE(c.cache.LookupNetlist(), entry + QStringLiteral("/zri_top.edf"));
    }
};

ZAR_TEST(IPCacheTest)
#include "tst_ipcache.moc"
