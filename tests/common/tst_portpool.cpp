#include "ZarTest.h"

#include "common/TcpPortPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include <atomic>
#include <thread>

namespace {

// A process id that no running process has.
constexpr quint32 GonePid = 0x7FFFFFF0u;

// The pool lives in "../cfg" of the current folder: each case gets a
// folder of its own.
class PoolFolder
{
public:
    explicit PoolFolder(const QString& name) : previous(QDir::currentPath())
    {
        const QString base = ZarTest::ScratchDir() + QLatin1Char('/') + name;
        QDir().mkpath(base + QStringLiteral("/run"));
        QDir::setCurrent(base + QStringLiteral("/run"));
        file = base + QStringLiteral("/cfg/TcpPorts.cfg");
    }
    ~PoolFolder() { QDir::setCurrent(previous); }

    void Write(const QByteArray& content) const
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QByteArray Read() const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString file;

private:
    QString previous;
};

QByteArray Line(int port, quint32 pid)
{
    return QByteArray::number(port) + ' ' + QByteArray::number(pid) + '\n';
}

}  // namespace

class PortPoolTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTakeWritesTheFile()
    {
        PoolFolder folder(QStringLiteral("first"));
        TcpPortPool pool;
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        QCOMPARE(pool.Take(pid), 7002);
        QCOMPARE(folder.Read(), Line(7002, pid));
    }

    void portsOfRunningProcessesStayTakenOthersAreFreed()
    {
        PoolFolder folder(QStringLiteral("mixed"));
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        folder.Write(Line(7003, pid) + Line(7002, GonePid) + "7005 1 2\nnot a line\n" + "7004   " +
                     QByteArray::number(pid) + "\n");
        TcpPortPool pool;
        QCOMPARE(pool.Take(pid), 7002);
        QCOMPARE(folder.Read(), Line(7002, pid) + Line(7003, pid) + Line(7004, pid));
    }

    void droppedPortIsNotOfferedAgain()
    {
        PoolFolder folder(QStringLiteral("drop"));
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        TcpPortPool pool;
        QCOMPARE(pool.Take(pid), 7002);
        pool.Release(7002);
        QVERIFY(pool.Drop(7002));
        QCOMPARE(pool.Take(pid), 7003);
        QCOMPARE(folder.Read(), Line(7003, pid));
    }

    // Another process took a port after this one: giving back our port
    // must leave theirs in the file.
    void releaseKeepsPortsTakenMeanwhile()
    {
        PoolFolder folder(QStringLiteral("release"));
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        TcpPortPool ours;
        TcpPortPool theirs;
        QCOMPARE(ours.Take(pid), 7002);
        QCOMPARE(theirs.Take(pid), 7003);
        ours.Release(7002);
        QCOMPARE(folder.Read(), Line(7003, pid));
        QVERIFY(ours.Drop(7002));
        QCOMPARE(ours.Take(pid), 7004);
        QCOMPARE(folder.Read(), Line(7003, pid) + Line(7004, pid));
    }

    // Another process in the middle of its Take holds the lock: this one
    // waits for it instead of breaking in after a few milliseconds and
    // rewriting the file beside it. The holder's lock file is written as a
    // live holder leaves it where the system offers no file lock of its own
    // (a network folder), so that only its age can make it look stale.
    void liveHoldersLockIsWaitedFor()
    {
        PoolFolder folder(QStringLiteral("locked"));
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        const QString lockPath = folder.file + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(folder.file).path());
        QByteArray holder;
        {
            const QString sample = QFileInfo(folder.file).path() + QStringLiteral("/sample.lock");
            QLockFile live(sample);
            QVERIFY(live.tryLock(0));
            QFile content(sample);
            QVERIFY(content.open(QIODevice::ReadOnly));
            holder = content.readAll();
        }
        QVERIFY(holder.startsWith(QByteArray::number(pid) + '\n'));
        {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(holder);
        }

        TcpPortPool pool;
        std::atomic<int> taken{0};
        std::thread taker([&] { taken = pool.Take(pid); });
        struct Joiner
        {
            std::thread& thread;
            ~Joiner() { thread.join(); }
        } joiner{taker};
        // Far longer than a broken-in lock needs.
        QVERIFY(!ZarTest::WaitFor([&] { return taken.load() != 0; }, 500));
        QVERIFY(!QFile::exists(folder.file));
        // The holder is done.
        QVERIFY(QFile::remove(lockPath));
        QVERIFY(ZarTest::WaitFor([&] { return taken.load() != 0; }, 15000));
        QCOMPARE(taken.load(), 7002);
        QCOMPARE(folder.Read(), Line(7002, pid));
    }

    void fullPoolAnswersMinusOne()
    {
        PoolFolder folder(QStringLiteral("full"));
        const quint32 pid = quint32(QCoreApplication::applicationPid());
        QByteArray all;
        for (int port = 7002; port <= 7129; ++port)
            all += Line(port, pid);
        folder.Write(all);
        TcpPortPool pool;
        QCOMPARE(pool.Take(pid), -1);
        QCOMPARE(folder.Read(), all);
    }
};

ZAR_TEST(PortPoolTest)
#include "tst_portpool.moc"
