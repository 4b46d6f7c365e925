#include "StandinLogins.h"

#include "StandinState.h"

#include "common/TcpSocketTable.h"

#include <vector>

#include <malloc.h>

namespace {

constexpr int SweepMs = 250;

// A login that has had no call for the grace and has no message stream.
struct IdleLogin
{
    quint32 id = 0;
    QHostAddress address;
    quint16 port = 0;
};

bool StillConnected(const QVector<TcpSocketEntry>& established, const IdleLogin& login)
{
    // A connection the stand-in could not name is not taken for gone.
    if (login.port == 0)
        return true;
    for (const TcpSocketEntry& socket : established)
        if (socket.remotePort == login.port
            && socket.remoteAddress.isEqual(login.address, QHostAddress::TolerantConversion))
            return true;
    return false;
}

}  // namespace

void NoteClientConnection(StandinConnection& connection, const std::string& peer)
{
    QHostAddress address;
    quint16 port = 0;
    if (!TcpSocketTable::ParseGrpcPeer(QString::fromStdString(peer), &address, &port))
        return;
    connection.peerAddress = address;
    connection.peerPort = port;
}

StandinLoginWatch::StandinLoginWatch(StandinState& state) : s(state), thread([this] { Run(); }) {}

StandinLoginWatch::~StandinLoginWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    thread.join();
    for (const QString& line : s.passwordTries.DueLines(true))
        s.Log(line);
}

void StandinLoginWatch::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        wake.wait_for(lock, std::chrono::milliseconds(SweepMs));
        if (stopping)
            break;
        lock.unlock();
        Sweep();
        lock.lock();
    }
}

void StandinLoginWatch::Sweep()
{
    for (const QString& line : s.passwordTries.DueLines())
        s.Log(line);
    // What the buffers of ended downloads and streams held goes back to the
    // system, not only to the allocator's free lists.
    if (s.memoryToGiveBack.exchange(false))
        ::malloc_trim(0);
    const auto idleFor = [this](const StandinConnection& c) {
        return !c.streaming
               && std::chrono::steady_clock::now() - c.lastCall >= std::chrono::milliseconds(s.loginGraceMs);
    };
    std::vector<IdleLogin> idle;
    quint16 port = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        port = s.dmtPort;
        for (const auto& entry : s.connections)
            if (idleFor(*entry.second))
                idle.push_back({entry.first, entry.second->peerAddress, entry.second->peerPort});
    }
    if (idle.empty() || port == 0)
        return;
    // The system's table is read without the lock; where it cannot be read,
    // nobody is taken for gone.
    QVector<TcpSocketEntry> established;
    if (!TcpSocketTable::WithLocalPort(port, TcpSocketTable::StateBit(TcpSocketTable::Established), &established))
        return;
    std::vector<std::thread> callbacks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        for (const IdleLogin& login : idle) {
            if (StillConnected(established, login))
                continue;
            // Its client may have come back meanwhile.
            const std::shared_ptr<StandinConnection> c = s.Connection(login.id);
            if (!c || !idleFor(*c) || c->peerPort != login.port || c->peerAddress != login.address)
                continue;
            s.Log(QStringLiteral("The connection of user '%1' is gone: logged out, its files closed.")
                      .arg(StandinState::LogName(c->userName)));
            callbacks.push_back(s.Disconnect(login.id));
        }
    }
    for (std::thread& callback : callbacks)
        if (callback.joinable())
            callback.join();
}
