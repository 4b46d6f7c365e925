// Logins whose client is gone: a login is kept while its message stream is
// open, while the connection its client was last seen on is open, or while
// its latest call is more recent than the grace (loginGraceMs, so that a
// client whose connection broke may come back on a new one); past that it
// ends as a DisconnectUser would, its sessions released and its files
// closed.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class StandinState;
struct StandinConnection;

// Notes the connection of a call ("ipv4:127.0.0.1:4711", the peer of its
// context) as the one the login's client was last seen on. Under the
// state's lock.
void NoteClientConnection(StandinConnection& connection, const std::string& peer);

// Looks at the logins a few times a second, on a thread of its own, and
// ends those whose client is gone.
class StandinLoginWatch
{
public:
    explicit StandinLoginWatch(StandinState& state);
    ~StandinLoginWatch();
    StandinLoginWatch(const StandinLoginWatch&) = delete;
    StandinLoginWatch& operator=(const StandinLoginWatch&) = delete;

private:
    void Run();
    void Sweep();

    StandinState& s;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
};
