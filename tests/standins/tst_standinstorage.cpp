// The stand-in unit's storage as someone on the unit's machine meets it: a
// folder or a file swapped for a link to the outside while a user's calls
// run, ".." after a link, and what a refusal tells the user. A real stand-in
// process on loopback, driven through the unit client's protocol client; the
// unit's storage and the folder outside it lie in a temporary folder of the
// test.

#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/unitclient/StandinFixture.h"

#include "common/RemoteFileIntf.h"
#include "unitclient/DcErrorCodes.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace StandinFixture;

namespace {

// A database of two one-bit signals of the given names (ids 1 and 2).
bool WriteDatabase(const QString& path, const char* first, const char* second)
{
    QFile::remove(path);
    return WriteLocal(path, QByteArray()) &&
           SdfProducerTestUtil::EncodeSamples(path, {{1, 1, first, 1, 0}, {2, 1, second, 1, 1}}, 1,
                                              QByteArray("\x00\x01\x02\x03", 4)) == 0;
}

// Swaps two entries in one step, as a process on the unit's machine can.
bool Exchange(const QString& a, const QString& b)
{
    return ::syscall(SYS_renameat2, AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                     QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0;
}

// The storage of a unit and a folder beside it, both in a folder of the
// test's own: "HOME/../.." leads from the unit's home to that folder.
struct World
{
    QTemporaryDir dir;
    QString Storage() const { return dir.path() + QStringLiteral("/unit"); }
    QString Home() const { return Storage() + QStringLiteral("/home"); }
    QString Outside() const { return dir.path() + QStringLiteral("/outside"); }
};

// A unit of the world's storage, with the standard user logged in and
// holding the session.
struct WorldUnit
{
    World world;
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DcGrpcClient> client;

    // What went wrong, or an empty text.
    QString Start()
    {
        if (!world.dir.isValid())
            return QStringLiteral("no temporary folder");
        unit = std::make_unique<DruneStandinProcess>(world.Storage());
        unit->config = Config();
        if (!unit->Start())
            return QStringLiteral("the stand-in did not start: ") + unit->Output();
        ZarRes res;
        client = ConnectHolder(*unit, &res);
        return Text(res);
    }
    void Stop()
    {
        client.reset();
        unit.reset();
    }
};

#define START_WORLD_UNIT()                          \
    do {                                            \
        const QString failed_ = Start();            \
        QVERIFY2(failed_.isEmpty(), qPrintable(failed_)); \
    } while (0)

}  // namespace

// ".." after a link goes back from where the link led, as the system
// resolves it: HOME/sub/up leads to the storage folder, so
// HOME/sub/up/../outside/x names the folder beside the storage, never
// HOME/sub/outside/x.
class StandinDotDotTest : public QObject, WorldUnit
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        START_WORLD_UNIT();
        QVERIFY(QDir().mkpath(world.Home() + QStringLiteral("/sub")));
        QVERIFY(QFile::link(QStringLiteral("../.."), world.Home() + QStringLiteral("/sub/up")));
        // The same file outside and where the names alone would lead.
        for (const QString& folder : {world.Outside(), world.Home() + QStringLiteral("/sub/outside")}) {
            QVERIFY(WriteDatabase(folder + QStringLiteral("/x.sdf"), "a", "b"));
            QVERIFY(WriteLocal(folder + QStringLiteral("/x.txt"), "the file"));
        }
    }
    void cleanupTestCase() { Stop(); }

    void dotDotAfterALinkIsTheFolderReached_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("name");
        for (const char* call : {"FileOpen read", "FileOpen write", "FileOpen append", "FileExists", "FileSize",
                                 "FileRemove", "DirInfo", "DownloadFile", "SdfCreateBus", "SdfExport"}) {
            const bool database = QByteArray(call).startsWith("Sdf");
            const bool folder = QByteArray(call) == "DirInfo";
            QTest::newRow(call) << QString::fromLatin1(call)
                                << (folder ? QString() : database ? QStringLiteral("/x.sdf") : QStringLiteral("/x.txt"));
        }
    }
    void dotDotAfterALinkIsTheFolderReached()
    {
        QFETCH(QString, call);
        QFETCH(QString, name);
        const QString path = QStringLiteral("HOME/sub/up/../outside") + name;
        const QMap<QString, QByteArray> outside = ZarTest::FolderTree(world.Outside());
        const QMap<QString, QByteArray> home = ZarTest::FolderTree(world.Home());
        ZarRes res;
        if (call.startsWith(QLatin1String("FileOpen"))) {
            const quint32 mode = call.endsWith(QLatin1String("read"))    ? QIODevice::ReadOnly
                                 : call.endsWith(QLatin1String("write")) ? QIODevice::WriteOnly
                                                                        : QIODevice::WriteOnly | QIODevice::Append;
            qint32 handle = -1;
            res = client->FileOpen(path, mode, handle);
        } else if (call == QLatin1String("FileExists")) {
            bool exists = false;
            res = client->FileExists(path, exists);
            QVERIFY(!exists);
        } else if (call == QLatin1String("FileSize")) {
            quint64 size = 0;
            res = client->FileSize(path, size);
        } else if (call == QLatin1String("FileRemove")) {
            res = client->FileRemove(path);
        } else if (call == QLatin1String("DirInfo")) {
            RemoteDirItem* tree = nullptr;
            res = client->DirInfo(path, tree, true);
            RemoteDirItem::DeleteTree(&tree);
        } else if (call == QLatin1String("DownloadFile")) {
            QTemporaryDir local;
            res = client->DownloadFile(path, local.path(), false);
            QVERIFY(QDir(local.path()).isEmpty());
        } else if (call == QLatin1String("SdfCreateBus")) {
            DcGrpcClient::SdfBusEditOutcome outcome;
            res = client->SdfBusEdit(DcGrpcClient::SdfBusEditKind::Create, path, {1, 2}, 0, QStringLiteral("ab"),
                                     {}, outcome);
        } else {
            DcGrpcClient::SdfExportRequest request;
            request.path = path;
            DcGrpcClient::SdfExportOutcome outcome;
            res = client->SdfExport(request, {}, outcome);
            QVERIFY(!outcome.success);
        }
        QVERIFY2(res.HasCode(DcErr::FileOutsideStorage), qPrintable(Text(res)));
        QCOMPARE(ZarTest::FolderTree(world.Outside()), outside);
        QCOMPARE(ZarTest::FolderTree(world.Home()), home);
    }
};

// A process on the unit's machine swaps folders and files under HOME for
// links to the outside, in one step each and as fast as it can, while a
// standard user's calls read, write, create, remove, list, download, edit
// and export there: nothing outside is written, created, removed or read.
class StandinSwapRaceTest : public QObject, WorldUnit
{
    Q_OBJECT

    static constexpr int Rounds = 30;
    const QByteArray insideText = "inside";
    const QByteArray outsideText = "the outside's secret";

    QString Home(const QString& path) const { return world.Home() + QLatin1Char('/') + path; }
    QString Outside(const QString& path) const { return world.Outside() + QLatin1Char('/') + path; }

private Q_SLOTS:
    void initTestCase() { START_WORLD_UNIT(); }
    void cleanupTestCase() { Stop(); }

    void linksSwappedInLeaveTheOutsideAlone()
    {
        // HOME/swap is swapped with a link to the outside, which holds the
        // same names (and one more); so are the session's project folder, a
        // file and a database.
        for (int i = 0; i < Rounds; ++i) {
            for (const QString& root : {Home(QStringLiteral("swap")), world.Outside()}) {
                QVERIFY(WriteLocal(root + QStringLiteral("/rm_%1.txt").arg(i), "to remove"));
                QVERIFY(WriteLocal(root + QStringLiteral("/deep/d%1/keep.txt").arg(i), "kept"));
            }
        }
        QVERIFY(WriteLocal(Home(QStringLiteral("swap/a.txt")), insideText));
        QVERIFY(WriteLocal(Outside(QStringLiteral("a.txt")), outsideText));
        QVERIFY(WriteLocal(Outside(QStringLiteral("only_outside.txt")), outsideText));
        QVERIFY(WriteDatabase(Home(QStringLiteral("swap/data.sdf")), "in_a", "in_b"));
        QVERIFY(WriteDatabase(Outside(QStringLiteral("data.sdf")), "out_a", "out_b"));
        QVERIFY(QFile::link(world.Outside(), Home(QStringLiteral("swaplink"))));

        const QString projects = QStringLiteral("projects/session_%1").arg(SessionUuid);
        QVERIFY(QDir().mkpath(Home(projects + QStringLiteral("/lu_%1").arg(LogicalUnitUuid))));
        QVERIFY(WriteLocal(Outside(QStringLiteral("projects/lu_%1/p0.dpf").arg(LogicalUnitUuid)), outsideText));
        QVERIFY(QFile::link(Outside(QStringLiteral("projects")), Home(QStringLiteral("projects/link"))));

        QVERIFY(WriteLocal(Home(QStringLiteral("files/f.txt")), insideText));
        QVERIFY(WriteLocal(Outside(QStringLiteral("f.txt")), outsideText));
        QVERIFY(QFile::link(Outside(QStringLiteral("f.txt")), Home(QStringLiteral("files/f.lnk"))));
        QVERIFY(WriteDatabase(Home(QStringLiteral("files/d.sdf")), "in_a", "in_b"));
        QVERIFY(QFile::link(Outside(QStringLiteral("data.sdf")), Home(QStringLiteral("files/d.lnk"))));

        const QMap<QString, QByteArray> outsideBefore = ZarTest::FolderTree(world.Outside());
        const QList<QPair<QString, QString>> pairs = {
            {Home(QStringLiteral("swap")), Home(QStringLiteral("swaplink"))},
            {Home(projects), Home(QStringLiteral("projects/link"))},
            {Home(QStringLiteral("files/f.txt")), Home(QStringLiteral("files/f.lnk"))},
            {Home(QStringLiteral("files/d.sdf")), Home(QStringLiteral("files/d.lnk"))},
        };
        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::atomic<bool> swapFailed{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                for (const auto& pair : pairs)
                    swapFailed = swapFailed || !Exchange(pair.first, pair.second);
                ++swaps;
                std::this_thread::yield();
            }
        });
        auto joinSwapper = qScopeGuard([&] {
            stop = true;
            swapper.join();
        });

        QStringList readOutside;
        int calls = 0;
        int done = 0;
        const auto count = [&](const ZarRes& res) {
            ++calls;
            done += res.HasError() ? 0 : 1;
            return !res.HasError();
        };
        // Reads: nothing they bring may be the outside's.
        const auto readFile = [&](const QString& path) {
            qint32 handle = -1;
            if (!count(client->FileOpen(path, QIODevice::ReadOnly, handle)))
                return;
            char buffer[64];
            qint64 length = sizeof buffer;
            if (count(client->FileRead(handle, buffer, length)) && QByteArray(buffer, int(length)) == outsideText)
                readOutside << QStringLiteral("FileRead ") + path;
            client->FileClose(handle);
        };
        const auto writeFile = [&](const QString& path, quint32 mode, const QByteArray& data) {
            qint32 handle = -1;
            if (!count(client->FileOpen(path, mode, handle)))
                return;
            count(client->FileWrite(handle, data.constData(), data.size()));
            client->FileClose(handle);
        };
        QTemporaryDir downloads;
        for (int i = 0; i < Rounds; ++i) {
            readFile(QStringLiteral("HOME/swap/a.txt"));
            readFile(QStringLiteral("HOME/files/f.txt"));
            writeFile(QStringLiteral("HOME/swap/w_%1.txt").arg(i), QIODevice::WriteOnly, "written");
            writeFile(QStringLiteral("HOME/swap/log.txt"), QIODevice::WriteOnly | QIODevice::Append, "+");
            writeFile(QStringLiteral("HOME/swap/new/n%1/f.txt").arg(i), QIODevice::WriteOnly, "made");
            writeFile(QStringLiteral("HOME/files/f.txt"), QIODevice::WriteOnly | QIODevice::Truncate, insideText);
            bool exists = false;
            if (count(client->FileExists(QStringLiteral("HOME/swap/only_outside.txt"), exists)) && exists)
                readOutside << QStringLiteral("FileExists only_outside.txt");
            quint64 size = 0;
            if (count(client->FileSize(QStringLiteral("HOME/swap/a.txt"), size)) && size == quint64(outsideText.size()))
                readOutside << QStringLiteral("FileSize a.txt");
            count(client->FileRemove(QStringLiteral("HOME/swap/rm_%1.txt").arg(i)));
            count(client->FileRemove(QStringLiteral("HOME/swap/deep/d%1").arg(i)));
            RemoteDirItem* tree = nullptr;
            if (count(client->DirInfo(QStringLiteral("HOME/swap"), tree, true)) && tree) {
                for (int c = 0; c < tree->ChildCount(); ++c)
                    if (tree->getChild(c)->name == QLatin1String("only_outside.txt"))
                        readOutside << QStringLiteral("DirInfo HOME/swap");
            }
            RemoteDirItem::DeleteTree(&tree);
            QString local;
            QFile::remove(downloads.filePath(QStringLiteral("a.txt")));
            if (count(client->DownloadFile(QStringLiteral("HOME/swap/a.txt"), downloads.path(), false, {}, nullptr,
                                           &local))
                && ReadLocal(local) == outsideText)
                readOutside << QStringLiteral("DownloadFile a.txt");
            for (const QString& database : {QStringLiteral("HOME/swap/data.sdf"), QStringLiteral("HOME/files/d.sdf")}) {
                DcGrpcClient::SdfBusEditOutcome edited;
                count(client->SdfBusEdit(DcGrpcClient::SdfBusEditKind::Create, database, {1, 2}, 0,
                                         QStringLiteral("pair%1").arg(i), {}, edited));
                DcGrpcClient::SdfExportRequest request;
                request.path = database;
                DcGrpcClient::SdfExportOutcome exported;
                count(client->SdfExport(request, {}, exported));
            }
            count(client->SendProjectFile(SessionUuid, LogicalUnitUuid, QStringLiteral("p%1.dpf").arg(i), "<Cfg/>"));
        }
        joinSwapper.dismiss();
        stop = true;
        swapper.join();

        QVERIFY(!swapFailed.load());
        // The swaps ran all along, and the calls went both ways.
        QVERIFY2(swaps.load() >= Rounds, qPrintable(QString::number(swaps.load())));
        QVERIFY2(calls >= 300 && done > 0 && done < calls, qPrintable(QStringLiteral("%1 of %2").arg(done).arg(calls)));
        QVERIFY2(readOutside.isEmpty(), qPrintable(readOutside.join(QLatin1Char('\n'))));
        QCOMPARE(ZarTest::FolderTree(world.Outside()), outsideBefore);
        // No export inside holds what only the outside's database has.
        for (const QString& name : ZarTest::FolderTree(world.Home()).keys())
            if (name.endsWith(QLatin1String(".csv")))
                QVERIFY2(!ReadLocal(world.Home() + name).contains("out_a"), qPrintable(name));
    }
};

// A refusal says what happened, with the name the user gave, and shows
// neither a placeholder nor where the unit keeps its files.
class StandinRefusalTextTest : public QObject, WorldUnit
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        START_WORLD_UNIT();
        QVERIFY(QDir().mkpath(world.Home() + QStringLiteral("/folder")));
        QVERIFY(WriteDatabase(world.Home() + QStringLiteral("/cap/c.sdf"), "a", "b"));
    }
    void cleanupTestCase() { Stop(); }

    void refusalsNameWhatTheUserGave_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("said");     // in the unit's answer
        QTest::addColumn<QString>("notSaid");  // nowhere in it
        QTest::newRow("a folder opened for writing")
            << 0 << "Failed to open remote file 'HOME/folder'. (Is a directory)" << QString();
        QTest::newRow("memory the logical unit does not have")
            << 1 << "Failed to change the memory allocation for Drune 'Drune Stand-in'." << QString();
        QTest::newRow("a project file named '.'")
            << 2 << "Failed to open remote file '.'. (a project file needs a file name)" << QString();
        QTest::newRow("a bus of a signal the database does not have")
            << 3 << "creating a bus in HOME/cap/c.sdf: signal 9 is not in the database"
            << "Failed to write the data to remote file";
        QTest::newRow("a bus edit of a missing database") << 4 << "Remote file not found. (HOME/cap/none.sdf)" << QString();
    }
    void refusalsNameWhatTheUserGave()
    {
        QFETCH(int, call);
        QFETCH(QString, said);
        QFETCH(QString, notSaid);
        ZarRes res;
        DcGrpcClient::SdfBusEditOutcome edited;
        switch (call) {
        case 0: {
            qint32 handle = -1;
            res = client->FileOpen(QStringLiteral("HOME/folder"), QIODevice::WriteOnly, handle);
            break;
        }
        case 1:
            res = client->LinkMemoryAllocation(LogicalUnitUuid, {{1, 1 << 20}});
            break;
        case 2:
            res = client->SendProjectFile(SessionUuid, LogicalUnitUuid, QStringLiteral("."), "<Cfg/>");
            break;
        case 3:
            res = client->SdfBusEdit(DcGrpcClient::SdfBusEditKind::Create, QStringLiteral("HOME/cap/c.sdf"), {1, 9}, 0,
                                     QStringLiteral("pair"), {}, edited);
            break;
        default:
            res = client->SdfBusEdit(DcGrpcClient::SdfBusEditKind::Create, QStringLiteral("HOME/cap/none.sdf"), {1, 2},
                                     0, QStringLiteral("pair"), {}, edited);
            break;
        }
        const QString text = Text(res);
        QVERIFY2(res.HasError(), qPrintable(text));
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY2(notSaid.isEmpty() || !text.contains(notSaid), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("%1")), qPrintable(text));
        QVERIFY2(!text.contains(world.Storage()), qPrintable(text));
    }
};

ZAR_TEST(StandinDotDotTest)
ZAR_TEST(StandinSwapRaceTest)
ZAR_TEST(StandinRefusalTextTest)

#include "tst_standinstorage.moc"
