// UDP ports that belong to one test process. Programs on one machine find
// each other on fixed datagram ports (the main window and the Vivado-side
// application), and test processes that run side by side would answer each
// other there; each process takes ports of its own instead.
//
// A port is taken from below the system's ephemeral range, so that no
// socket bound to port 0 is given it, and is held by a lock on a file named
// after it in the shared temporary folder, which the system drops when the
// process ends. A port that a socket holds already (a program that a test
// left running) is passed over. The lowest free port is taken, so the
// folder keeps about as many files as test processes ever ran at once.

#include "ZarTest.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The lowest port of the system's ephemeral range.
int EphemeralLow()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    bool ok = false;
    const int low = QString::fromLatin1(range.readAll()).simplified().section(QLatin1Char(' '), 0, 0).toInt(&ok);
    return ok && low > 2048 ? low : 32768;
}

// Whether no socket holds the port on any IPv4 address of this machine.
bool UdpPortFree(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

namespace ZarTest {

quint16 ReserveUdpPort()
{
    const QString folder = QDir::tempPath() + QStringLiteral("/zartest-ports");
    QDir().mkpath(folder);
    const int high = EphemeralLow();
    const int low = qMax(1024, high - 8192);
    for (int candidate = low; candidate < high; ++candidate) {
        const quint16 port = quint16(candidate);
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/udp-%1").arg(port));
        const int fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && UdpPortFree(port))
            return port;  // the descriptor stays open: the lock holds until exit
        ::close(fd);
    }
    return 0;
}

void ChooseDatagramPorts()
{
    if (!qEnvironmentVariableIsEmpty("ZAR_TEST_VIVADO_PORTS"))
        return;
    const quint16 program = ReserveUdpPort();
    const quint16 application = ReserveUdpPort();
    if (program == 0 || application == 0)
        return;
    qputenv("ZAR_TEST_VIVADO_PORTS",
            QStringLiteral("program=%1 application=%2").arg(program).arg(application).toLatin1());
}

}  // namespace ZarTest
