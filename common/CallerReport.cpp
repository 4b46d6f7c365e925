#include "CallerReport.h"

#include "common/TcpSocketTable.h"

#include <grpcpp/server_context.h>

#include <QByteArray>
#include <QHostAddress>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> reportFd{-1};

// The peers told so far; a caller makes few connections, and one told
// again after a clear costs a line.
constexpr int MaxToldPeers = 4096;

struct ToldPeers
{
    std::mutex mutex;
    QSet<QByteArray> peers;
};

}  // namespace

void CallerReport::TakeHandedOver()
{
    if (!qEnvironmentVariableIsSet(Variable))
        return;
    bool ok = false;
    const int fd = qEnvironmentVariable(Variable).toInt(&ok);
    qunsetenv(Variable);
    struct stat info {};
    // Only a pipe: a number that names the terminal or a file of this
    // process is not where peers go.
    if (!ok || fd <= STDERR_FILENO || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_WRONLY)
        return;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A mediator that stopped reading must not hold a call up.
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    reportFd = fd;
}

bool CallerReport::Given()
{
    return reportFd >= 0;
}

CallCheck CallerReport::Reporting(CallCheck check)
{
    const int fd = reportFd;
    if (fd < 0 || !check)
        return check;
    auto told = std::make_shared<ToldPeers>();
    return [check = std::move(check), told, fd](const grpc::ServerContextBase& context,
                                                const std::string& method) -> std::string {
        std::string refusal = check(context, method);
        if (!refusal.empty())
            return refusal;
        const QByteArray peer = QByteArray::fromStdString(context.peer());
        // A line beyond a pipe's atomic write could mix with another.
        if (peer.isEmpty() || peer.size() >= 256 || peer.contains('\n'))
            return refusal;
        // Told by connection, not by its address text alone: the mediator
        // forgets a peer whose connection has gone, and a later connection
        // from the same port (one bound to it, or the port come round
        // again) is told again.
        QByteArray key = peer;
        QHostAddress address;
        quint16 port = 0;
        if (TcpSocketTable::ParseGrpcPeer(QString::fromLatin1(peer), &address, &port))
            for (const quint64 inode : TcpSocketTable::OpenConnectionsFrom(address, port))
                key += ' ' + QByteArray::number(inode);
        std::lock_guard<std::mutex> lock(told->mutex);
        if (told->peers.contains(key))
            return refusal;
        if (told->peers.size() >= MaxToldPeers)
            told->peers.clear();
        const QByteArray line = peer + '\n';
        // A mediator that is gone: EPIPE (SIGPIPE is ignored), nothing more.
        if (::write(fd, line.constData(), size_t(line.size())) == line.size())
            told->peers.insert(key);
        return refusal;
    };
}
