// A unit-client instance's scripting service (PythonGrpc) as Halvern uses
// it, for tests: every call is recorded as one line ("CaptureStartMulti B
// forced=0"), the capture state reads "-" before any start, "Armed" until it
// has been polled a set number of times after a start and then "Done", and
// "Done (aborted)" after a stop; any rpc can be made to refuse (for a few
// calls or for good), and the IP link-state stream can be fed, stopped or
// broken. The uuid every call names is recorded too.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class UnitClientStandinService;

namespace grpc {
class Server;
}

class UnitClientStandin
{
public:
    struct LinkState
    {
        quint32 slotNr = 0;
        quint32 connectorNr = 0;
        bool linkUp = false;
    };

    UnitClientStandin();
    ~UnitClientStandin();
    UnitClientStandin(const UnitClientStandin&) = delete;
    UnitClientStandin& operator=(const UnitClientStandin&) = delete;

    // Serves on 127.0.0.1 at a port the system chooses; false on failure.
    bool Start();
    void Stop();
    quint16 Port() const { return boundPort; }

    // The calls so far, oldest first, one line each.
    QStringList Calls() const;
    // The uuid each call named in its console-uuid metadata ("" for none),
    // one entry per call of any rpc, oldest first.
    QStringList CallerUuids() const;
    void ClearCalls();
    // The data sizes of the messages of the last ProjectFileSend, the start
    // message first.
    QList<int> LastFileMessages() const;
    QByteArray LastFileData() const;

    // The named rpc answers with success false and this error: every call
    // from now on, or the next calls (then it answers again); 0 calls
    // ends a refusal. A refused GetCaptureState carries no state text.
    void Refuse(const QString& rpc, qint32 errCode, const QString& errMsg, int calls = -1);
    // How many GetCaptureState polls after a start still read "Armed".
    void SetPollsUntilDone(int polls);
    // The state texts the next polls read, one each; the last one stays.
    void SetStateSequence(const QStringList& states);
    void SetStored(qint64 captures, qint64 samples);
    // What GetCaptureFolder answers ("/captures" at first).
    void SetCaptureFolder(const QString& folder);
    // The file GetDruneFile sends, in two pieces; breaksOff ends the stream
    // after the first one with the program's failure.
    void SetLog(const QByteArray& text, bool breaksOff = false);

    // What IpLinkUp answers (down at first); the stream is not told.
    void SetIpLinkUp(bool up);
    // The stream's side: items go out one reply each while it streams.
    void PushLinkStates(const QList<LinkState>& states);
    // Ends the open stream without "stopped", as a vanished instance would.
    void BreakStream();
    bool Streaming() const;
    // How many stop requests arrived, and the process id of the last.
    int StopRequests() const;
    quint32 LastStopPid() const;

private:
    friend class UnitClientStandinService;
    struct State;
    std::unique_ptr<State> state;
    std::unique_ptr<UnitClientStandinService> service;
    std::unique_ptr<grpc::Server> server;
    quint16 boundPort = 0;
};
