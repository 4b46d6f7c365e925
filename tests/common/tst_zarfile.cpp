#include "ZarTest.h"

#include "common/ZarFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <map>

namespace {

// In-process stand-in for the unit's file requests, over a local folder.
class FakeRemote : public RemoteFileIntf
{
public:
    explicit FakeRemote(const QString& root) : root(root) {}

    ZarRes Open(const QString& fileName, quint32 mode, qint32& handle) override
    {
        ZarRes res;
        auto* f = new QFile(root + QLatin1Char('/') + fileName);
        if (!f->open(QIODevice::OpenMode(int(mode)))) {
            delete f;
            res.AddError(0x80060001, QStringLiteral("Failed to open remote file '%1'.").arg(fileName));
            return res;
        }
        handle = next++;
        files[handle] = f;
        return res;
    }
    ZarRes Close(qint32 handle) override
    {
        ++closes;
        ZarRes res;
        auto it = files.find(handle);
        if (it == files.end()) {
            res.AddError(0x80060002, QStringLiteral("Failed to close remote file."));
            return res;
        }
        delete it->second;
        files.erase(it);
        return res;
    }
    ZarRes IsOpen(qint32 handle, bool& isOpen) override
    {
        isOpen = files.count(handle) != 0;
        return ZarRes();
    }
    ZarRes Size(const QString& fileName, qint64& size) override
    {
        ZarRes res;
        QFileInfo info(root + QLatin1Char('/') + fileName);
        if (!info.exists())
            res.AddError(0x8006000e, QStringLiteral("Failed to get remote file size."));
        else
            size = info.size() + sizeLie;
        return res;
    }
    ZarRes Exists(const QString& fileName, bool& exists) override
    {
        exists = QFile::exists(root + QLatin1Char('/') + fileName);
        return ZarRes();
    }
    ZarRes Remove(const QString& fileName) override
    {
        ZarRes res;
        if (!QFile::remove(root + QLatin1Char('/') + fileName))
            res.AddError(0x90090004, QStringLiteral("Failed to delete file."));
        return res;
    }
    ZarRes Read(qint32 handle, char* destination, qint64& count) override
    {
        ZarRes res;
        auto it = files.find(handle);
        if (it == files.end()) {
            res.AddError(0x80060008, QStringLiteral("Failed to read data from remote file."));
            return res;
        }
        count = it->second->read(destination, count);
        return res;
    }
    ZarRes Write(qint32 handle, const char* data, qint64& count) override
    {
        ZarRes res;
        auto it = files.find(handle);
        if (it == files.end() || it->second->write(data, count) != count)
            res.AddError(0x80060009, QStringLiteral("Failed to write the data to remote file."));
        return res;
    }
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override
    {
        ZarRes res;
        ++maps;
        auto it = files.find(handle);
        if (it == files.end() || !it->second->seek(offset) ||
            it->second->read(static_cast<char*>(destination), size) != size)
            res.AddError(0x8006000a, QStringLiteral("Failed to map remote file to memory."));
        return res;
    }
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override
    {
        ZarRes res;
        for (const RemoteFileChunk& chunk : chunks) {
            QByteArray bytes(int(chunk.length), 0);
            if (Map(handle, chunk.offset, chunk.length, bytes.data()).HasError()) {
                res.AddError(0x8006000a, QStringLiteral("Failed to map remote file to memory."));
                continue;
            }
            qint64 pos = 0;
            for (const RemoteFileChunk::Destination& d : chunk.destinations) {
                memcpy(d.data, bytes.constData() + pos, size_t(d.length));
                pos += d.length;
            }
        }
        return res;
    }

    QString root;
    std::map<qint32, QFile*> files;
    qint32 next = 3;
    int closes = 0;
    int maps = 0;
    qint64 sizeLie = 0;
};

}  // namespace

class ZarFileTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QFile f(dir->path() + QStringLiteral("/data.bin"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 1000; ++i)
            f.putChar(char(i & 0xff));
    }

    void localFileIsAQFile()
    {
        ZarFileLocal file;
        ZarFile& z = file;
        QVERIFY(z.setFileName(dir->path() + QStringLiteral("/data.bin")));
        QVERIFY(z.exists());
        QVERIFY(z.open(QIODevice::ReadOnly));
        QCOMPARE(z.size(), qint64(1000));
        uchar* p = z.map(10, 4);
        QVERIFY(p);
        QCOMPARE(int(p[0]), 10);
        char buf[3];
        QCOMPARE(z.read(buf, 3), qint64(3));
        QCOMPARE(int(buf[2]), 2);
    }

    void remoteOpenReadClose()
    {
        FakeRemote remote(dir->path());
        {
            ZarFileRemote file(&remote);
            ZarFile& z = file;
            z.setFileName(QStringLiteral("data.bin"));
            QCOMPARE(z.fileName(), QStringLiteral("data.bin"));
            QVERIFY(z.exists());
            QCOMPARE(z.size(), qint64(1000));
            QVERIFY(z.open(QIODevice::ReadOnly));
            QCOMPARE(file.Handle(), 3);
            char buf[5];
            QCOMPARE(z.read(buf, 5), qint64(5));
            QCOMPARE(int(buf[4]), 4);
            QCOMPARE(z.readAll().size(), 0);  // reads continue at the unit's position: short
            z.close();
            QCOMPARE(file.Handle(), -1);
        }
        QCOMPARE(remote.closes, 1);  // closed once, not again on destruction

        {
            ZarFileRemote file(&remote);
            file.setFileName(QStringLiteral("data.bin"));
            QVERIFY(file.open(QIODevice::ReadOnly));
        }
        QCOMPARE(remote.closes, 2);  // destruction closes an open file
    }

    void remoteReadAll()
    {
        FakeRemote remote(dir->path());
        ZarFileRemote file(&remote);
        file.setFileName(QStringLiteral("data.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QCOMPARE(all.size(), 1000);
        QCOMPARE(int(uchar(all[999])), 999 & 0xff);
        file.close();

        // The unit claims more than it delivers: nothing rather than a short read.
        remote.sizeLie = 10;
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray());
    }

    void remoteFailuresLogOnceAndGiveNeutralResults()
    {
        FakeRemote remote(dir->path());
        ZarFileRemote file(&remote);
        QSignalSpy logs(&file, &ZarFileRemote::Log);
        file.setFileName(QStringLiteral("missing.bin"));
        QCOMPARE(file.size(), qint64(-1));
        QCOMPARE(logs.count(), 1);
        QCOMPARE(logs.at(0).at(1).value<ZarLog::MessageType>(), ZarLog::Error);
        QVERIFY(logs.at(0).at(0).toString().contains(QStringLiteral("0x8006000e")));
        QVERIFY(!file.open(QIODevice::ReadOnly));
        QCOMPARE(logs.count(), 2);
        QVERIFY(!file.remove());
        QCOMPARE(logs.count(), 3);
        char buf[4];
        QCOMPARE(file.read(buf, 4), qint64(-1));  // reads do not log
        QCOMPARE(file.write(buf, 4), qint64(-1));
        QCOMPARE(logs.count(), 3);
        QVERIFY(!file.map(0, 4));
    }

    void mapKeepsOrReplacesItsBuffer()
    {
        FakeRemote remote(dir->path());
        ZarFileRemote file(&remote);
        file.setFileName(QStringLiteral("data.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        uchar* first = file.map(0, 100);
        QVERIFY(first);
        QCOMPARE(int(first[99]), 99);
        uchar* smaller = file.map(200, 50);
        QCOMPARE(smaller, first);  // a smaller range reuses the buffer
        QCOMPARE(int(smaller[0]), 200);
        uchar* larger = file.map(0, 900);
        QVERIFY(larger);
        QCOMPARE(int(larger[899]), 899 & 0xff);
        QVERIFY(!file.map(990, 100));  // past the end: freed, null
        uchar* again = file.map(1, 1);
        QVERIFY(again);
        QCOMPARE(int(again[0]), 1);
    }

    void readChunksFillsDestinationsAndReportsFailure()
    {
        FakeRemote remote(dir->path());
        ZarFileRemote file(&remote);
        file.setFileName(QStringLiteral("data.bin"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        char a[3], b[2], c[4];
        RemoteFileChunk one;
        one.offset = 10;
        one.length = 5;
        one.destinations = {{a, 3}, {b, 2}};
        RemoteFileChunk two;
        two.offset = 500;
        two.length = 4;
        two.destinations = {{c, 4}};
        QVERIFY(file.ReadChunks({one, two}));
        QCOMPARE(int(a[0]), 10);
        QCOMPARE(int(b[1]), 14);
        QCOMPARE(int(uchar(c[3])), 503 & 0xff);

        QSignalSpy logs(&file, &ZarFileRemote::Log);
        RemoteFileChunk past;
        past.offset = 998;
        past.length = 4;
        past.destinations = {{c, 4}};
        QVERIFY(!file.ReadChunks({past}));
        QCOMPARE(logs.count(), 1);
    }

    void dirTreeOwnsItsChildren()
    {
        auto* root = new RemoteDirItem;
        QCOMPARE(root->type, int(RemoteDirItem::Unknown));
        auto* sub = new RemoteDirItem;
        sub->type = RemoteDirItem::Directory;
        sub->AddChild(new RemoteDirItem);
        root->AddChild(sub);
        root->AddChild(new RemoteDirItem);
        QCOMPARE(root->getChild(0), sub);
        QVERIFY(root->getChild(1));
        QVERIFY(!root->getChild(2));
        QVERIFY(!root->getChild(-1));
        RemoteDirItem::DeleteTree(&root);
        QVERIFY(!root);
    }

    void rawdFilePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rawd");
        QTest::newRow("two dots") << "d/capture.1.rawi" << "d/capture.1.rawd";
        QTest::newRow("plain") << "/a/b/run.rawt" << "/a/b/run.rawd";
        QTest::newRow("no folder") << "x.rawi" << "./x.rawd";
    }
    void rawdFilePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, rawd);
        QCOMPARE(RawdFilePath(path), rawd);
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
};

ZAR_TEST(ZarFileTest)
#include "tst_zarfile.moc"
