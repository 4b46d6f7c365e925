// State of the stand-in capture unit: what its configuration file gives
// (identity, cards, users, sessions) and what clients change at run time
// (connected users, sessions in use, open files, registers, messages).
// Shared by the gRPC services' threads and the discovery responder; every
// member is guarded by the one mutex, except the storage, which only reads
// names fixed at start, and the log, the IBERT channels and the password
// tries, which have locks of their own. Work on
// files is done with the mutex released, so that a slow or long path never
// holds up other clients.
#pragma once

#include "StandinLoginLimiter.h"
#include "StandinStorage.h"

#include "DmtGrpc.pb.h"

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

struct StandinUser
{
    QString userName;
    QString fullName;
    QString emailAddress;
    int role = 0;
    QByteArray digest;  // lower-case hexadecimal SHA-512
};

struct StandinFile
{
    std::mutex mutex;  // guards the position-based operations
    QFile file;
    quint32 owner = 0;
};

// One transceiver channel of a logical unit under link diagnostics.
struct StandinIbertChannel
{
    dmtGrpc::IbertConfig config;
    bool running = false;
    double bits = 0;
    double errors = 0;
    // Errors injected and not yet counted: each injection is one error, in
    // the counters of the channel's next state read while it runs.
    int injected = 0;
    // The eye scan's grid, once one was started.
    quint32 xSteps = 0;
    quint32 ySteps = 0;
};

struct StandinConnection
{
    quint32 id = 0;
    QString userName;
    int role = 0;  // the user's role at the connection's latest call
    QString clientName;
    QString clientUuid;
    dmtGrpc::Res lastError;
    // Messages waiting for the client's stream; the oldest go past
    // StandinState::MaxQueuedMessages.
    std::deque<dmtGrpc::UnitMessage> queue;
    bool open = true;
    // Its message streams now open.
    int streaming = 0;
    // Its long calls in flight (StandinStreamSlot): counted without the
    // lock when they end.
    std::atomic<int> streams{0};
    // The connection the client was last seen on (its login, message
    // stream or interrupt request) and the time of its latest call: a
    // login whose client is gone ends (StandinLoginWatch).
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    std::chrono::steady_clock::time_point lastCall = std::chrono::steady_clock::now();
    bool downloadAbort = false;
    bool exportAbort = false;
    // Interrupt delivery to the client's callback server.
    bool callbacks = false;
    QString callbackTarget;
    std::string callbackToken;
    std::thread callbackThread;
};

class StandinState
{
public:
    enum class Run { Starting, Up, Stopped };

    // On a storage that Open took.
    StandinState(const QJsonObject& config, StandinStorage storage);
    ~StandinState();

    // Everything below is used with the mutex held.
    std::mutex mutex;
    std::condition_variable changed;

    QJsonObject config;
    StandinStorage storage;
    QString name;
    QString serialNumber;
    QString version;
    std::vector<dmtGrpc::NicInfo> nics;
    std::vector<StandinUser> users;
    std::vector<dmtGrpc::SessionInfo> sessions;
    QHash<quint32, bool> linkUp;              // logical unit uuid -> link state
    std::map<quint32, quint32> sessionOwner;  // session uuid -> connection id
    std::map<quint32, std::shared_ptr<StandinConnection>> connections;
    std::map<qint32, std::shared_ptr<StandinFile>> files;
    qint32 nextHandle = 1;
    // Open files stay below both caps, so that descriptors remain for
    // clients' connections: one login's share, and the whole unit's (half
    // of the process's descriptor limit, or less where configured). Of the
    // unit's cap each user can always open openFilesKeptPerUser files, or
    // an even share of the cap where it cannot keep that many for every
    // user, however many the others hold.
    int maxOpenFilesPerLogin = 256;
    int maxOpenFiles = 512;
    int openFilesKeptPerUser = 16;
    // How long a login whose connection is gone stays, for its client to
    // come back on a new one.
    int loginGraceMs = 5000;
    // The long calls (downloads, message streams, exports, eye scans, bus
    // edits, project transfers) one login, and all logins of one user
    // together, may have in flight: each may hold a thread of the unit and
    // the bytes its client has not read yet.
    int maxStreamsPerLogin = 16;
    int maxStreamsPerUser = 64;
    static constexpr size_t MaxQueuedMessages = 4096;
    // Set when a long call ended: the login watch gives the memory its
    // buffers held back to the system.
    std::atomic<bool> memoryToGiveBack{false};
    // Every check of a password goes through it (it has a lock of its own).
    StandinLoginLimiter passwordTries;
    // The largest update archive the maintenance service keeps, and how
    // many it receives at a time (the service asks for no login).
    qint64 maxUpdateBytes = qint64(2) * 1024 * 1024 * 1024;
    int maxUpdateUploads = 1;
    std::atomic<int> updateUploads{0};
    // As nobody needs a login to take it, an upload keeps its slot only
    // while it makes progress: one that brings less than
    // updateProgressBytes (the client's piece) within updateIdleMs, before
    // its end, is ended, and so is one that still holds its side open a
    // whole updateIdleMs after its end.
    int updateIdleMs = 30000;
    qint64 updateProgressBytes = 1024 * 1024;
    // The most that the members of an update file may hold together: the
    // check inflates all of it, with the slot held.
    qint64 maxUpdateContentBytes = qint64(16) * 1024 * 1024 * 1024;
    // The port of the management service, to tell a client's connection.
    quint16 dmtPort = 0;
    std::map<quint32, quint32> registers;
    std::map<std::tuple<quint32, quint32, quint32>, quint32> probeRegisters;
    std::map<std::pair<quint32, quint32>, quint32> ipRegisters;
    dmtGrpc::GetUsbProbeInfoReply usbProbe;
    // (logical unit uuid, channel index) -> channel: at most one channel a
    // lane of the logical unit, freed with the session that has it. Guarded
    // by ibertMutex (taken after the unit's mutex when both are held), so
    // that reading the counters holds up nobody else's call.
    std::mutex ibertMutex;
    std::map<std::pair<quint32, quint32>, StandinIbertChannel> ibert;
    // Time between two progress reports of an export, for clients' tests.
    int exportStepMs = 0;
    // Told of each logical unit of a session that is released (under the
    // lock, so it only marks what is to end and returns): the capture units
    // end what the session's holder left running or waiting for a download,
    // as nobody would come back for it and the next holder could start
    // nothing meanwhile.
    std::function<void(quint32 logicalUnitUuid)> logicalUnitReleased;

    bool messageStream = true;
    quint32 pongOffset = 0;
    qint64 downloadSliceBytes = 1024 * 1024;
    int downloadSliceDelayMs = 0;
    // Writes every FileMap request to the log, so tests see what reached
    // the unit.
    bool traceFileMaps = false;
    int startupMs = 0;

    Run RunState();
    QString InitMessage();
    // Starting again: every user is told to close and disconnected; the
    // unit is up once the start-up time has passed.
    void Restart(int delayMs);
    void StopSoftware();

    StandinUser* FindUser(const QString& userName);
    // The unit's accounts are kept in its storage ("accounts.json", its
    // users' alone), as a unit keeps them: read at start in place of the
    // configuration's users, which only seed a storage that has none yet,
    // and written whole whenever an account changes.
    QString AccountsFile() const;
    // At start, before any call is served: the stored accounts, opened
    // without following a link and without waiting on a pipe, and made
    // 0600 where an earlier release left them wider. False, with the reason
    // for the start's refusal (also logged), when the file is no regular
    // file (a link, a pipe, a folder) or cannot be read. A file that does
    // not parse, or holds more than the unit reads (16 MiB), is set aside
    // whole ("accounts.json.bad", "accounts.json.bad-2", ...) with the
    // reason in the log, and the configuration's accounts are used and
    // kept, so that they never overwrite stored accounts.
    bool LoadAccounts(QString* why);
    // Writes the accounts whole, under a new name that then takes the
    // file's place (never through a link). Under the lock; false with the
    // reason when the file could not be written, when the entry in its
    // place is no regular file (logged by name) or when the unit would
    // not read it back (the change is then not made).
    bool SaveAccounts(const std::vector<StandinUser>& changed, QString* why);
    // Whether the password (its digest in lower case) is the account's (null:
    // no such account), for a client of the source (StandinLoginLimiter::
    // Source of its peer, found before the lock is taken). Wrong tries are
    // limited (passwordTries): a try that comes too soon is refused
    // unchecked, with the text for the client in tooSoon (empty otherwise).
    // logIt tells whether a refusal is to be logged on a line of its own now
    // (the rest are counted into one line).
    bool PasswordRight(const StandinUser* user, const QByteArray& digest, const QString& source, QString* tooSoon,
                       bool* logIt);
    dmtGrpc::SessionInfo* FindSession(quint32 uuid);
    // The logical unit of that uuid and the session that has it, or null.
    dmtGrpc::LogicalUnit* FindLogicalUnit(quint32 uuid, dmtGrpc::SessionInfo** session = nullptr);
    std::shared_ptr<StandinConnection> Connection(quint32 id);
    // The connection of a call with its user's current role, or null when
    // the id is not connected or its user no longer exists: rights follow
    // the account as it is now, not as it was at login.
    std::shared_ptr<StandinConnection> Caller(quint32 id);
    // Why the connection may not start one more long call now (the bounds
    // above), or an empty text when it may.
    QString StreamRefusal(const StandinConnection& connection) const;
    // The files that a connection holds open.
    int OpenFiles(quint32 owner) const;
    // Why the connection may not open one more file now (the caps and
    // shares above), or an empty text when it may.
    QString OpenFileRefusal(const StandinConnection& connection) const;
    quint32 NewConnectionId();
    // Ends a connection: releases its sessions and files, ends its stream
    // and interrupts. Returns the callback thread to join outside the lock.
    std::thread Disconnect(quint32 id);
    void Push(StandinConnection& connection, const dmtGrpc::UnitMessage& message);
    void PushAll(const dmtGrpc::UnitMessage& message);
    void ReleaseSession(dmtGrpc::SessionInfo& session);

    // Appends a line to the unit's log; safe with or without the mutex.
    // Names and other texts that clients send go in through LogName.
    void Log(const QString& text);
    // A client's text fit for one log line: at most 64 characters, with
    // line breaks and other control characters escaped.
    static QString LogName(const QString& text);

private:
    Run run = Run::Starting;
    std::chrono::steady_clock::time_point upAt;
    std::mutex logMutex;
    QFile logFile;
};

// One long call of a login counted while it runs: Take, under the state's
// lock, refuses one past the bounds (StandinState::StreamRefusal). The count
// goes down when the slot goes, with or without the lock held.
class StandinStreamSlot
{
public:
    explicit StandinStreamSlot(StandinState& state) : s(state) {}
    ~StandinStreamSlot();
    StandinStreamSlot(const StandinStreamSlot&) = delete;
    StandinStreamSlot& operator=(const StandinStreamSlot&) = delete;

    bool Take(const std::shared_ptr<StandinConnection>& connection, QString* why);

private:
    StandinState& s;
    std::shared_ptr<StandinConnection> taken;
};

// Raises the soft limit of open file descriptors to the hard limit, and
// returns the limit now in force.
int RaiseDescriptorLimit();

// Loads the configuration file; a missing path gives the defaults.
bool LoadStandinConfig(const QString& path, QJsonObject& config, QString& error);
