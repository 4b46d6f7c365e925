// Files in the unit's storage through the remote file interface and the
// streamed download, against a stand-in unit process.

#include "StandinFixture.h"

#include "common/RemoteFileIntf.h"
#include "common/ZarFile.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcRemoteFiles.h"

#include <QRandomGenerator>

#include <cstring>

using namespace StandinFixture;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray Pattern(qint64 size, quint32 seed)
{
    QByteArray data(int(size), Qt::Uninitialized);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(data.data()), int(size / 4));
    return data;
}

}  // namespace

class DcRemoteFilesTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<DruneStandinProcess> unit;
    std::unique_ptr<DcGrpcClient> client;
    DcRemoteFiles files;
    QByteArray big;

private Q_SLOTS:
    void initTestCase()
    {
        unit = Start(QStringLiteral("files"));
        QVERIFY(unit);
        big = Pattern(10 * MiB, 42);
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/cap/big.bin"), big));
        QVERIFY(WriteLocal(unit->HomeFolder() + QStringLiteral("/cap/small.txt"), "hello"));
        QVERIFY(QDir().mkpath(unit->HomeFolder() + QStringLiteral("/cap/sub")));
        ZarRes res;
        client = Connect(*unit, UserName, UserPassword, &res);
        VERIFY_OK(res);
        files.SetClient(client.get());
    }
    void cleanupTestCase()
    {
        client.reset();
        unit.reset();
    }

    void notConnectedIsReported()
    {
        DcRemoteFiles none;
        qint32 handle = -1;
        ZarRes res = none.Open(QStringLiteral("HOME/cap/big.bin"), QIODevice::ReadOnly, handle);
        QVERIFY(res.HasCode(DcErr::NoDruneConnected));
        QVERIFY(res.Entry(0).text.contains(QStringLiteral("HOME/cap/big.bin")));
        qint64 size = 0;
        QVERIFY(none.Size(QStringLiteral("HOME/cap/big.bin"), size).HasCode(DcErr::NotConnected));
    }

    void sizeExistsAndWholeReads()
    {
        qint64 size = 0;
        VERIFY_OK(files.Size(QStringLiteral("HOME/cap/big.bin"), size));
        QCOMPARE(size, big.size());
        bool exists = false;
        VERIFY_OK(files.Exists(QStringLiteral("HOME/cap/big.bin"), exists));
        QVERIFY(exists);
        VERIFY_OK(files.Exists(QStringLiteral("HOME/cap/none.bin"), exists));
        QVERIFY(!exists);
        QVERIFY(files.Size(QStringLiteral("HOME/cap/none.bin"), size).HasCode(DcErr::FileSize));

        ZarFileRemote file(&files);
        file.setFileName(QStringLiteral("HOME/cap/big.bin"));
        QVERIFY(file.exists());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), big.size());
        QCOMPARE(file.readAll(), big);

        const uchar* mapped = file.map(0, big.size());
        QVERIFY(mapped);
        QVERIFY(std::memcmp(mapped, big.constData(), size_t(big.size())) == 0);
        mapped = file.map(3 * MiB + 5, 100);
        QVERIFY(mapped);
        QVERIFY(std::memcmp(mapped, big.constData() + 3 * MiB + 5, 100) == 0);
        // A range past the end is an error, never stale bytes.
        QVERIFY(!file.map(big.size() - 10, 20));

        bool open = false;
        VERIFY_OK(files.IsOpen(file.Handle(), open));
        QVERIFY(open);
        const qint32 handle = file.Handle();
        file.close();
        VERIFY_OK(files.IsOpen(handle, open));
        QVERIFY(!open);
        QVERIFY(files.Close(handle).HasCode(DcErr::FileClose));
    }

    void readChunksInOneExchange()
    {
        qint32 handle = -1;
        VERIFY_OK(files.Open(QStringLiteral("HOME/cap/big.bin"), QIODevice::ReadOnly, handle));
        // One 10 MiB block into three buffers (4 + 4 + 2 MiB), and a small
        // chunk elsewhere, all in one call.
        QByteArray a(int(4 * MiB), 0), b(int(4 * MiB), 0), c(int(2 * MiB), 0), tail(1000, 0);
        RemoteFileChunkList chunks;
        RemoteFileChunk block;
        block.offset = 0;
        block.length = 10 * MiB;
        block.destinations = {{a.data(), a.size()}, {b.data(), b.size()}, {c.data(), c.size()}};
        chunks.append(block);
        RemoteFileChunk small;
        small.offset = big.size() - 1000;
        small.length = 1000;
        small.destinations = {{tail.data(), tail.size()}};
        chunks.append(small);
        VERIFY_OK(files.ReadChunks(handle, chunks));
        QCOMPARE(a + b + c, big);
        QCOMPARE(tail, big.right(1000));

        // Buffers that do not fall on the 4 MiB pieces of a chunk: one
        // straddles the cut between two pieces, small ones fill in order.
        QByteArray d(int(MiB), 0), e(int(4 * MiB + 100), 0), f(3, 0), g(int(MiB) - 103, 0);
        RemoteFileChunk odd;
        odd.offset = 12345;
        odd.length = 6 * MiB;
        odd.destinations = {{d.data(), d.size()}, {e.data(), e.size()}, {f.data(), f.size()}, {g.data(), g.size()}};
        VERIFY_OK(files.ReadChunks(handle, {odd}));
        QCOMPARE(d + e + f + g, big.mid(12345, int(6 * MiB)));

        // A chunk beyond the end fails the exchange; ZarFileRemote says so.
        RemoteFileChunk beyond;
        beyond.offset = big.size();
        beyond.length = 16;
        QByteArray junk(16, 0);
        beyond.destinations = {{junk.data(), junk.size()}};
        ZarRes res = files.ReadChunks(handle, {beyond});
        QVERIFY(res.HasCode(DcErr::FileMap));
        QVERIFY(res.HasCode(DcErr::FilePastEnd));
        ZarFileRemote file(&files);
        file.setFileName(QStringLiteral("HOME/cap/big.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.ReadChunks({beyond}));
        QVERIFY(file.ReadChunks({small}));
        VERIFY_OK(files.Close(handle));
    }

    void writeThenRemove()
    {
        const QByteArray data = Pattern(10 * MiB, 7);
        qint32 handle = -1;
        VERIFY_OK(files.Open(QStringLiteral("HOME/out/new.bin"), QIODevice::WriteOnly, handle));
        qint64 count = data.size();
        VERIFY_OK(files.Write(handle, data.constData(), count));
        QCOMPARE(count, data.size());
        VERIFY_OK(files.Close(handle));
        QCOMPARE(ReadLocal(unit->HomeFolder() + QStringLiteral("/out/new.bin")), data);

        // Read in pieces: the position advances, a short read ends the file.
        VERIFY_OK(files.Open(QStringLiteral("HOME/out/new.bin"), QIODevice::ReadOnly, handle));
        QByteArray back(int(6 * MiB), 0);
        count = back.size();
        VERIFY_OK(files.Read(handle, back.data(), count));
        QCOMPARE(count, 6 * MiB);
        count = back.size();
        VERIFY_OK(files.Read(handle, back.data(), count));
        QCOMPARE(count, 4 * MiB);
        QCOMPARE(back.left(int(count)), data.mid(int(6 * MiB)));
        VERIFY_OK(files.Close(handle));

        VERIFY_OK(files.Remove(QStringLiteral("HOME/out")));
        QVERIFY(!QFileInfo::exists(unit->HomeFolder() + QStringLiteral("/out")));
        QVERIFY(files.Remove(QStringLiteral("HOME/out")).HasCode(DcErr::DeleteFile));
    }

    void pathsOutsideStorageAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("up from home") << "HOME/../../outside.txt";
        QTest::newRow("up from relative") << "cap/../../../outside.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("unit root up") << "/usr/share/drune/../outside.txt";
        QTest::newRow("backslashes") << "HOME\\..\\..\\outside.txt";
    }
    void pathsOutsideStorageAreRefused()
    {
        QFETCH(QString, path);
        // A file that would be reached if the unit followed the path.
        QVERIFY(WriteLocal(unit->StorageFolder() + QStringLiteral("/../outside.txt"), "secret"));
        qint32 handle = -1;
        ZarRes res = files.Open(path, QIODevice::ReadOnly, handle);
        QVERIFY2(res.HasCode(DcErr::FileOpen), qPrintable(Text(res)));
        QVERIFY(res.HasCode(DcErr::FileOutsideStorage));
        bool exists = false;
        QVERIFY(files.Exists(path, exists).HasCode(DcErr::FileOutsideStorage));
        QVERIFY(files.Remove(path).HasError());
        QVERIFY(QFileInfo::exists(unit->StorageFolder() + QStringLiteral("/../outside.txt")));
        handle = -1;
        res = files.Open(path, QIODevice::WriteOnly, handle);
        QVERIFY(res.HasCode(DcErr::FileOutsideStorage));
        RemoteDirItem* tree = nullptr;
        QVERIFY(client->DirInfo(path, tree).HasCode(DcErr::FileOutsideStorage));
        QVERIFY(!tree);
    }

    void linkOutOfStorageIsRefused()
    {
        const QString outside = ZarTest::ScratchDir() + QStringLiteral("/secret-folder");
        QVERIFY(WriteLocal(outside + QStringLiteral("/key.txt"), "secret"));
        QVERIFY(QFile::link(outside, unit->HomeFolder() + QStringLiteral("/escape")));
        qint32 handle = -1;
        QVERIFY(files.Open(QStringLiteral("HOME/escape/key.txt"), QIODevice::ReadOnly, handle)
                    .HasCode(DcErr::FileOutsideStorage));
    }

    void unitLogFolderIsInside()
    {
        RemoteDirItem* tree = nullptr;
        VERIFY_OK(client->DirInfo(QStringLiteral("HOME/../log"), tree));
        QVERIFY(tree);
        QCOMPARE(tree->ChildCount(), 1);
        QCOMPARE(tree->getChild(0)->name, QStringLiteral("DruneStandin.log"));
        QCOMPARE(tree->getChild(0)->type, int(RemoteDirItem::File));
        RemoteDirItem::DeleteTree(&tree);
        QVERIFY(!tree);
    }

    void folderListing()
    {
        RemoteDirItem* tree = nullptr;
        VERIFY_OK(client->DirInfo(QStringLiteral("HOME/cap"), tree));
        QVERIFY(tree);
        QCOMPARE(tree->ChildCount(), 3);
        // Folders first, then files.
        QCOMPARE(tree->getChild(0)->name, QStringLiteral("sub"));
        QCOMPARE(tree->getChild(0)->type, int(RemoteDirItem::Directory));
        QCOMPARE(tree->getChild(1)->name, QStringLiteral("big.bin"));
        QCOMPARE(tree->getChild(1)->size, big.size());
        QCOMPARE(tree->getChild(2)->name, QStringLiteral("small.txt"));
        QVERIFY(QDateTime::fromString(tree->getChild(2)->dateTime, Qt::TextDate).isValid());
        QVERIFY(!tree->getChild(3));
        RemoteDirItem::DeleteTree(&tree);
        QVERIFY(client->DirInfo(QStringLiteral("HOME/cap/small.txt"), tree).HasCode(DcErr::FileList));
    }

    void streamedDownload()
    {
        const QString target = ZarTest::ScratchDir() + QStringLiteral("/downloads");
        QList<quint8> progress;
        QString local;
        bool aborted = true;
        VERIFY_OK(client->DownloadFile(QStringLiteral("HOME/cap/big.bin"), target, true,
                                       [&progress](quint8 p) { progress.append(p); }, &aborted, &local));
        QVERIFY(!aborted);
        QCOMPARE(local, target + QStringLiteral("/cap/big.bin"));
        QCOMPARE(ReadLocal(local), big);
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.last(), quint8(100));

        VERIFY_OK(client->DownloadFile(QStringLiteral("HOME/cap/small.txt"), target, false));
        QCOMPARE(ReadLocal(target + QStringLiteral("/small.txt")), QByteArray("hello"));

        // A missing unit file: an error, and no file appears.
        ZarRes res = client->DownloadFile(QStringLiteral("HOME/cap/none.bin"), target, false);
        QVERIFY(res.HasCode(DcErr::Download));
        QVERIFY(res.HasCode(DcErr::FileNotFound));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/none.bin")));

        // A unit path that would leave the target folder is never written.
        res = client->DownloadFile(QStringLiteral("HOME/../log/DruneStandin.log"), target, true);
        QVERIFY(res.HasCode(DcErr::UnsafeLocalPath));
        QVERIFY(!QFileInfo::exists(ZarTest::ScratchDir() + QStringLiteral("/log/DruneStandin.log")));
    }
};

ZAR_TEST(DcRemoteFilesTest)
#include "tst_dcremotefiles.moc"
