// The stand-in unit's storage as someone on the unit's machine meets it: a
// folder or a file swapped for a link to the outside while a user's calls
// run, ".." after a link, and what a refusal tells the user. A real stand-in
// process on loopback, driven through the unit client's protocol client; the
// unit's storage and the folder outside it lie in a temporary folder of the
// test.

#include "tests/sdf/SdfProducerTestUtil.h"
#include "tests/standins/OtherAccount.h"
#include "tests/support/SharedFolder.h"
#include "tests/support/Unprivileged.h"
#include "tests/unitclient/StandinFixture.h"

#include "common/RemoteFileIntf.h"
#include "unitclient/DcErrorCodes.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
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

// Runs a shell command of the unit's user (the test's) in the folder; its
// exit code.
int RunShell(const QString& folder, const QString& shell)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), shell});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray AccountsDocument(const QJsonArray& users)
{
    QJsonObject doc;
    doc[QStringLiteral("users")] = users;
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// The user names of an accounts file as the unit writes it.
QStringList AccountNames(const QByteArray& document)
{
    QStringList names;
    for (const QJsonValue& user : QJsonDocument::fromJson(document).object().value(QStringLiteral("users")).toArray())
        names << user.toObject().value(QStringLiteral("userName")).toString();
    return names;
}

// The account a test adds through the administration.
DcCfgUser Bob()
{
    DcCfgUser bob;
    bob.userName = QStringLiteral("bob");
    bob.fullName = QStringLiteral("Bob");
    bob.password = HashPassword(QStringLiteral("bob secret"));
    return bob;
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

// A storage folder that another account made first, or may change, is none
// of the unit's: the unit refuses to start on it, with the folder, its owner
// and its mode, and reads and writes nothing there. So an administrator that
// another account wrote into such a folder's accounts never logs in.
class StandinStorageOwnerTest : public QObject
{
    Q_OBJECT

    static QString WriteEvil()
    {
        return QStringLiteral("printf %s '%1' > unit/accounts.json")
            .arg(QString::fromUtf8(AccountsDocument({DruneStandinProcess::User(QStringLiteral("evil"),
                                                                               QStringLiteral("evil"), 1)})));
    }

private Q_SLOTS:
    void init()
    {
        if (!OtherAccount::Available())
            QSKIP("acting as another account needs root and setpriv");
    }

    void folderAnotherAccountCanChangeIsRefused_data()
    {
        QTest::addColumn<QString>("mine");    // the unit's user's shell in the shared folder, first
        QTest::addColumn<QString>("others");  // then the other account's
        QTest::addColumn<QStringList>("said");
        const QString evil = WriteEvil();
        QTest::newRow("another account's folder that all may write")
            << QString() << QStringLiteral("mkdir -m 0777 unit && ") + evil
            << QStringList{QStringLiteral("belongs to user"), QStringLiteral("(uid 65534), mode 0777"),
                           QStringLiteral("the unit runs as user root (uid 0)")};
        QTest::newRow("another account's folder of its own only")
            << QString() << QStringLiteral("mkdir -m 0700 unit && ") + evil
            << QStringList{QStringLiteral("(uid 65534), mode 0700"), QStringLiteral("the unit runs as")};
        QTest::newRow("the unit user's folder that all may write")
            << QStringLiteral("mkdir unit && chmod 0777 unit") << evil
            << QStringList{QStringLiteral("belongs to user root (uid 0), mode 0777"),
                           QStringLiteral("lets other accounts write in it")};
        QTest::newRow("the unit user's sticky folder, as /tmp")
            << QStringLiteral("mkdir unit && chmod 1777 unit") << evil
            << QStringList{QStringLiteral("(uid 0), mode 1777"), QStringLiteral("lets other accounts write in it")};
        QTest::newRow("the unit user's folder that its group may write")
            << QStringLiteral("mkdir unit && chmod 0770 unit") << QString()
            << QStringList{QStringLiteral("(uid 0), mode 0770"), QStringLiteral("lets other accounts write in it")};
        QTest::newRow("a link that another account made to the unit user's folder")
            << QStringLiteral("mkdir -m 0700 own") << QStringLiteral("ln -s \"$PWD/own\" unit")
            << QStringList{QStringLiteral("is a link that user"), QStringLiteral("(uid 65534) made")};
    }
    void folderAnotherAccountCanChangeIsRefused()
    {
        QFETCH(QString, mine);
        QFETCH(QString, others);
        QFETCH(QStringList, said);
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        if (!mine.isEmpty())
            QCOMPARE(RunShell(place.shared, mine), 0);
        if (!others.isEmpty())
            QCOMPARE(OtherAccount::Run(place.shared, others), 0);
        const QString storage = place.shared + QStringLiteral("/unit");
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(storage);

        DruneStandinProcess unit(storage);
        unit.config = Config();
        if (unit.Start()) {
            ZarRes res;
            Connect(unit, QStringLiteral("evil"), QStringLiteral("evil"), &res);
            QFAIL(qPrintable(QStringLiteral("the unit started on the folder; the other account's administrator was %1")
                                 .arg(res.HasError() ? QStringLiteral("refused") : QStringLiteral("let in"))));
        }
        const QString output = unit.Output();
        QVERIFY2(output.contains(QStringLiteral("DruneStandin: the storage folder %1 ").arg(storage)), qPrintable(output));
        for (const QString& text : qAsConst(said))
            QVERIFY2(output.contains(text), qPrintable(output));
        // Nothing of the unit's was made there, nothing there was changed.
        QCOMPARE(ZarTest::FolderTree(storage), before);
    }

    // What stays the unit's to take: a new folder in a shared one (the
    // README's /tmp/unit), a folder of its user's that others may read, a
    // link of its user's own.
    void folderOfTheUnitsUserIsTaken_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<int>("mode");  // of the storage folder once the unit runs
        QTest::newRow("a new folder in a shared folder") << QString() << 0700;
        QTest::newRow("a folder that others may read") << QStringLiteral("mkdir -m 0755 unit") << 0755;
        QTest::newRow("a link of the unit user's own")
            << QStringLiteral("mkdir -m 0700 own && ln -s \"$PWD/own\" unit") << 0700;
    }
    void folderOfTheUnitsUserIsTaken()
    {
        QFETCH(QString, mine);
        QFETCH(int, mode);
        ZarTest::SharedFolder place;
        QVERIFY(place.valid);
        if (!mine.isEmpty())
            QCOMPARE(RunShell(place.shared, mine), 0);
        DruneStandinProcess unit(place.shared + QStringLiteral("/unit"));
        unit.config = Config();
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        ZarRes res;
        Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        const QString root = QFileInfo(unit.StorageFolder()).canonicalFilePath();
        QCOMPARE(OtherAccount::ModeOf(root), mode);
        QCOMPARE(QFileInfo(root).ownerId(), uint(::geteuid()));
        QCOMPARE(OtherAccount::ModeOf(root + QStringLiteral("/unit.lock")), 0600);
    }
};

// The unit holds its storage by a lock on a file in it that only its user
// can open (created 0600), so another account that can open the storage
// folder cannot keep a unit from starting; a second unit on the storage of
// a running one is told which process holds it.
class StandinStorageLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anotherAccountCannotHoldTheStorage()
    {
        if (!OtherAccount::Available())
            QSKIP("acting as another account needs root and setpriv");
        ZarTest::ReachableFolder reach;
        QVERIFY(reach.IsValid());
        const QString storage = reach.Path() + QStringLiteral("/unit");
        QCOMPARE(RunShell(reach.Path(), QStringLiteral("mkdir -m 0755 unit")), 0);
        OtherAccount::Holding folderLock(storage, QStringLiteral("flock -n . -c 'echo ready; exec cat'"));
        QVERIFY2(folderLock.Ready(), folderLock.Output().constData());

        DruneStandinProcess unit(storage);
        unit.config = Config();
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        ZarRes res;
        Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        QCOMPARE(OtherAccount::ModeOf(storage + QStringLiteral("/unit.lock")), 0600);
        // The lock the unit holds does not open for the other account.
        QByteArray said;
        QVERIFY(OtherAccount::Run(storage, QStringLiteral("flock -n unit.lock true"), &said) != 0);
        QVERIFY2(said.contains("Permission denied"), said.constData());

        // Nor may a unit's administrator remove it, which would let a
        // second unit take the storage.
        auto admin = Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        QVERIFY(admin->FileRemove(QStringLiteral("/usr/share/drune/unit.lock")).HasError());
        QVERIFY(QFileInfo::exists(storage + QStringLiteral("/unit.lock")));

        DruneStandinProcess second(storage);
        second.config = Config();
        QVERIFY(!second.Start());
        const QString expected = QStringLiteral("DruneStandin: the storage folder %1 is in use by another unit: "
                                                "process %2 of user root (uid 0)")
                                     .arg(storage)
                                     .arg(unit.ProcessId());
        QVERIFY2(second.Output().contains(expected), qPrintable(second.Output()));
        Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
    }
};

// The unit's accounts file ("accounts.json" in the storage) as the unit
// meets it: opened without following a link and never waiting on a pipe (a
// link, a pipe or any other entry that is no regular file is refused at
// start, by name and with what it is, and an account change never replaces
// one); a damaged file, or one larger than the unit reads, is set aside
// whole with the reason in the log, so that the configuration's accounts
// then in force never overwrite the stored ones.
class StandinAccountsFileTest : public QObject
{
    Q_OBJECT

    // A folder outside the storage that the other account owns, with a
    // file of its own in it ("theirs.txt").
    static bool MakeOutside(const QString& folder)
    {
        return QDir().mkpath(folder) && ::chown(QFile::encodeName(folder).constData(), OtherAccount::Uid,
                                                OtherAccount::Uid) == 0
               && OtherAccount::Run(folder, QStringLiteral("printf theirs > theirs.txt")) == 0;
    }

    static bool PlaceEntry(const QString& kind, const QString& path, const QString& outside)
    {
        QFile::remove(path);
        if (kind == QLatin1String("link"))
            return QFile::link(outside + QStringLiteral("/theirs.txt"), path);
        if (kind == QLatin1String("dangling"))
            return QFile::link(outside + QStringLiteral("/made.json"), path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }

    // Whether the entry that PlaceEntry put there is still what it was.
    static bool StillStands(const QString& kind, const QString& path)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        return kind == QLatin1String("pipe") ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode);
    }

    static void AddEntryRows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::newRow("a link to another account's file")
            << QStringLiteral("link") << QStringLiteral("It is a link, not a regular file.");
        QTest::newRow("a link to nothing") << QStringLiteral("dangling")
                                           << QStringLiteral("It is a link, not a regular file.");
        QTest::newRow("a named pipe") << QStringLiteral("pipe") << QStringLiteral("It is a pipe, not a regular file.");
    }

private Q_SLOTS:
    void init()
    {
        if (!OtherAccount::Available())
            QSKIP("acting as another account needs root and setpriv");
    }

    void accountsThatAreNoFileAreRefusedAtStart_data() { AddEntryRows(); }
    void accountsThatAreNoFileAreRefusedAtStart()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        ZarTest::ReachableFolder reach;
        const QString outside = reach.Path() + QStringLiteral("/outside");
        QVERIFY(MakeOutside(outside));
        const QString storage = reach.Path() + QStringLiteral("/unit");
        QVERIFY(QDir().mkpath(storage));
        const QString accounts = storage + QStringLiteral("/accounts.json");
        QVERIFY(PlaceEntry(kind, accounts, outside));

        DruneStandinProcess unit(storage);
        unit.config = Config();
        // A pipe would hold the start for ever: far less than that is time
        // enough for a refusal.
        QVERIFY2(!unit.Start(20000), "the unit started on it");
        const QString refusal = QStringLiteral("the unit's accounts file %1 is refused: %2").arg(accounts, what);
        QVERIFY2(unit.Output().contains(QStringLiteral("DruneStandin: ") + refusal), qPrintable(unit.Output()));
        QVERIFY2(ReadLocal(unit.LogFile()).contains(refusal.toUtf8()), ReadLocal(unit.LogFile()).constData());
        QCOMPARE(ReadLocal(outside + QStringLiteral("/theirs.txt")), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(outside + QStringLiteral("/made.json")));
        QVERIFY(StillStands(kind, accounts));
    }

    // Made a link or a pipe while the unit runs: an account change is
    // refused with the reason, by name, and nothing outside is touched.
    void accountsMadeNoFileWhileRunningAreNotReplaced_data() { AddEntryRows(); }
    void accountsMadeNoFileWhileRunningAreNotReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        ZarTest::ReachableFolder reach;
        const QString outside = reach.Path() + QStringLiteral("/outside");
        QVERIFY(MakeOutside(outside));
        DruneStandinProcess unit(reach.Path() + QStringLiteral("/unit"));
        unit.config = Config();
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        ZarRes res;
        auto admin = Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        const QString accounts = unit.StorageFolder() + QStringLiteral("/accounts.json");
        QVERIFY(PlaceEntry(kind, accounts, outside));

        res = admin->UserAdd(Bob());
        QVERIFY2(res.HasError(), "the account was added");
        QVERIFY2(Text(res).contains(what), qPrintable(Text(res)));
        QVERIFY2(ReadLocal(unit.LogFile()).contains(QStringLiteral("%1: %2").arg(accounts, what).toUtf8()),
                 ReadLocal(unit.LogFile()).constData());
        QCOMPARE(ReadLocal(outside + QStringLiteral("/theirs.txt")), QByteArray("theirs"));
        QVERIFY(!QFileInfo::exists(outside + QStringLiteral("/made.json")));
        QVERIFY(StillStands(kind, accounts));
        QList<DcCfgUser> users;
        VERIFY_OK(admin->GetUsers(users));
        QCOMPARE(users.size(), 2);
    }

    void damagedAccountsAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("earlier");  // an accounts.json.bad already there
        QTest::addColumn<QString>("setAside");
        QTest::addColumn<QString>("reason");      // in the log
        const QByteArray four = AccountsDocument(
            {DruneStandinProcess::User(QStringLiteral("ann"), QStringLiteral("ann secret"), 1),
             DruneStandinProcess::User(QStringLiteral("ben"), QStringLiteral("ben secret")),
             DruneStandinProcess::User(QStringLiteral("cid"), QStringLiteral("cid secret")),
             DruneStandinProcess::User(QStringLiteral("dee"), QStringLiteral("dee secret"))});
        QByteArray large = four;
        large.insert(large.indexOf('['), QByteArray(17 * 1024 * 1024, ' '));
        QTest::newRow("cut short") << four.left(four.size() / 2) << QByteArray()
                                   << QStringLiteral("accounts.json.bad") << QString();
        QTest::newRow("over the 16 MiB the unit reads")
            << large << QByteArray() << QStringLiteral("accounts.json.bad")
            << QStringLiteral("It holds more than 16777216 bytes.");
        QTest::newRow("no list of users") << QByteArray("{\"users\": 4}") << QByteArray()
                                          << QStringLiteral("accounts.json.bad") << QStringLiteral("no list of users");
        QTest::newRow("with one set aside before")
            << four.left(10) << QByteArray("set aside before") << QStringLiteral("accounts.json.bad-2") << QString();
    }
    void damagedAccountsAreSetAside()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, earlier);
        QFETCH(QString, setAside);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString storage = dir.path() + QStringLiteral("/unit");
        QVERIFY(WriteLocal(storage + QStringLiteral("/accounts.json"), stored));
        if (!earlier.isEmpty())
            QVERIFY(WriteLocal(storage + QStringLiteral("/accounts.json.bad"), earlier));

        DruneStandinProcess unit(storage);
        unit.config = Config();
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        const QByteArray log = ReadLocal(unit.LogFile());
        QVERIFY2(log.contains(QStringLiteral("The stored accounts (%1/accounts.json) do not read (").arg(storage).toUtf8()),
                 log.constData());
        QVERIFY2(log.contains(QStringLiteral("they are kept as %1/%2").arg(storage, setAside).toUtf8()), log.constData());
        QVERIFY2(log.contains(reason.toUtf8()), log.constData());
        QVERIFY(ReadLocal(storage + QLatin1Char('/') + setAside) == stored);
        QCOMPARE(OtherAccount::ModeOf(storage + QLatin1Char('/') + setAside), 0600);
        if (!earlier.isEmpty())
            QCOMPARE(ReadLocal(storage + QStringLiteral("/accounts.json.bad")), earlier);

        // The configuration's accounts are in force; a change keeps them
        // and leaves the set-aside file as it was.
        ZarRes res;
        auto admin = Connect(unit, AdminName, AdminPassword, &res);
        VERIFY_OK(res);
        VERIFY_OK(admin->UserAdd(Bob()));
        QCOMPARE(AccountNames(ReadLocal(storage + QStringLiteral("/accounts.json"))),
                 (QStringList{AdminName, UserName, QStringLiteral("bob")}));
        QVERIFY(ReadLocal(storage + QLatin1Char('/') + setAside) == stored);
        admin.reset();
        QVERIFY(unit.Stop());
        QVERIFY2(unit.Start(), qPrintable(unit.Output()));
        Connect(unit, QStringLiteral("bob"), QStringLiteral("bob secret"), &res);
        VERIFY_OK(res);
        QVERIFY(ReadLocal(storage + QLatin1Char('/') + setAside) == stored);
    }
};

ZAR_TEST(StandinDotDotTest)
ZAR_TEST(StandinSwapRaceTest)
ZAR_TEST(StandinRefusalTextTest)
ZAR_TEST(StandinStorageOwnerTest)
ZAR_TEST(StandinStorageLockTest)
ZAR_TEST(StandinAccountsFileTest)

#include "tst_standinstorage.moc"
