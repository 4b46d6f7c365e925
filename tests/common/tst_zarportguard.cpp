// The guard that accepts a server's connections for it, in a process that
// runs out of descriptors: the one it keeps aside to refuse connections
// while none is left is taken again once the process has one free, also
// after another thread took the number it had let go.
#include "ZarTest.h"

#include "common/ZarPortGuard.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The descriptors of this process open on /dev/null.
QSet<int> OnDevNull()
{
    QSet<int> found;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : names)
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + name) == QLatin1String("/dev/null"))
            found.insert(name.toInt());
    return found;
}

int HighestDescriptor()
{
    int highest = STDERR_FILENO;
    const QStringList names = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : names)
        highest = qMax(highest, name.toInt());
    return highest;
}

// Copies of one descriptor taking every number the process has left.
struct Fill
{
    int base = ::eventfd(0, EFD_CLOEXEC);
    std::vector<int> copies;

    // Takes numbers until none is left.
    void Up()
    {
        for (;;) {
            const int copy = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
            if (copy < 0)
                return;
            copies.push_back(copy);
        }
    }
    void Free(size_t count)
    {
        while (count-- > 0 && !copies.empty()) {
            ::close(copies.back());
            copies.pop_back();
        }
    }
    ~Fill()
    {
        Free(copies.size());
        ::close(base);
    }
};

int ClientSocket()
{
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

bool ConnectTo(int fd, quint16 port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 || errno == EINPROGRESS;
}

// Whether the peer reset the connection.
bool WasReset(int fd)
{
    pollfd wait = {fd, POLLIN, 0};
    if (::poll(&wait, 1, 0) != 1)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, 0) < 0 && errno == ECONNRESET;
}

}  // namespace

class ZarPortGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The guard lets its reserve go for a connection while the process has
    // no descriptor left, and another thread takes that number before the
    // guard can take it again (here: the limit is lowered below it). Once
    // numbers are free again, the guard holds a reserve again, and with
    // every descriptor taken once more, a new connection is refused at once
    // (a reset), not left waiting in the queue.
    void theReserveIsTakenAgainOnceANumberIsFree()
    {
        // A few hundred numbers to fill, whatever limit the test was given.
        rlimit given = {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &given), 0);
        const auto restore = qScopeGuard([given] { ::setrlimit(RLIMIT_NOFILE, &given); });
        rlimit original = given;
        original.rlim_cur = std::min<rlim_t>(given.rlim_max, rlim_t(HighestDescriptor() + 256));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &original), 0);
        const QSet<int> before = OnDevNull();
        ZarPortGuard guard(QStringLiteral("test"), ZarConnectionLimits{}, nullptr, QStringLiteral("the test"));
        quint16 port = 0;
        QVERIFY(guard.Listen(QStringLiteral("127.0.0.1"), 0, &port));
        const QSet<int> reserve = OnDevNull() - before;
        QCOMPARE(reserve.size(), 1);
        const int spare = *reserve.begin();
        QVERIFY(spare > STDERR_FILENO);
        std::mutex mutex;
        std::vector<int> handed;
        guard.Start([&](int, int fd) {
            std::lock_guard<std::mutex> lock(mutex);
            handed.push_back(fd);
        });
        const int first = ClientSocket();
        const int second = ClientSocket();
        QVERIFY(first >= 0 && second >= 0);

        bool lost = false;
        bool regained = false;
        bool refused = false;
        {
            Fill fill;
            QVERIFY(fill.base >= 0);
            fill.Up();
            // No number from the reserve's on: once the guard lets it go,
            // it cannot take it again.
            rlimit lowered = original;
            lowered.rlim_cur = rlim_t(spare);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
            lost = ConnectTo(first, port) &&
                   ZarTest::WaitHoldingEvents([&] { return ::fcntl(spare, F_GETFD) < 0 && errno == EBADF; }, 30000);
            ::setrlimit(RLIMIT_NOFILE, &original);
            // Room for the waiting connection, the reserve and a look at
            // the process's descriptors.
            fill.Free(8);
            regained = lost && ZarTest::WaitHoldingEvents([&] { return OnDevNull().size() > before.size(); }, 10000);
            if (regained) {
                fill.Up();
                refused = ConnectTo(second, port) && ZarTest::WaitHoldingEvents([&] { return WasReset(second); }, 30000);
            }
        }
        guard.Stop();
        ::close(first);
        ::close(second);
        for (const int fd : handed)
            ::close(fd);
        QVERIFY(lost);
        QVERIFY2(regained, "the guard holds no descriptor in reserve any more");
        QVERIFY(refused);
    }
};

ZAR_TEST(ZarPortGuardTest)
#include "tst_zarportguard.moc"
