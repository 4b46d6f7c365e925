// Halvern's client of the host mediator on a unit's host: one object per
// request asks the mediator to start a unit client (or a fusion tool) there
// and returns the port the started program serves on. Calls block until
// the mediator answers, their deadline passes or a canceller stops them.
#pragma once

#include "common/ZarRes.h"

#include <QHostAddress>
#include <QString>

#include <memory>

class HalvernCfg;
class HCallCanceller;

namespace grpc {
class Status;
}

class MediatorClient
{
public:
    // The mediator's port on every unit host.
    static constexpr quint16 HostPort = 7001;

    static constexpr quint32 ErrNoChannel = 0x83002002;
    static constexpr quint32 ErrNoStub = 0x83002003;
    static constexpr quint32 ErrClientConnect = 0x83002004;
    static constexpr quint32 ErrClientDisconnect = 0x83002005;
    static constexpr quint32 ErrStartClient = 0x83002006;
    static constexpr quint32 ErrStartMergent = 0x83002007;
    // How long a call may wait for the mediator's answer: one that starts a
    // program, and the others.
    static constexpr int MediatorStartLimitMs = 180000;
    static constexpr int MediatorCallLimitMs = 30000;

    explicit MediatorClient(const HalvernCfg* project);
    ~MediatorClient();
    MediatorClient(const MediatorClient&) = delete;
    MediatorClient& operator=(const MediatorClient&) = delete;

    // A mediator on another port (tests and development runs); 7001 unless
    // set before Connect.
    void SetMediatorPort(quint16 port) { mediatorPort = port; }
    // The holder whose stop cancels this client's calls.
    void SetCanceller(HCallCanceller* canceller) { calls = canceller; }
    // Another one (the run a start serves), or null.
    void SetSecondCanceller(HCallCanceller* canceller) { secondCalls = canceller; }
    // The target text of a host ("192.0.2.5:7001", "[2001:db8::5]:7001").
    QString Target(const QHostAddress& host) const;

    ZarRes Connect(const QHostAddress& host);
    ZarRes ClientConnect();
    ZarRes ClientDisconnect();
    ZarRes StartRemoteClient(quint32& port);
    ZarRes StartRemoteMergent(quint32& port);

    // Connect, register, start, and always unregister; the entries of every
    // step in this order. Use the port only when the result holds no error.
    ZarRes RequestRemoteClient(const QHostAddress& host, quint32& port);
    ZarRes RequestRemoteMergent(const QHostAddress& host, quint32& port);

    // The uuid every call of this client sends: 36 characters, no braces.
    QString ClientUuid() const { return clientUuid; }
    // The uuid the program started last answers to, its callers naming it:
    // the one the mediator's reply names (a mediator may choose its own),
    // else this client's.
    QString StartedUuid() const { return startedUuid.isEmpty() ? clientUuid : startedUuid; }
    // "ERROR: <message> (0x<code as eight lower-case hex digits>)".
    static QString ErrorText(const grpc::Status& status);

private:
    struct Stub;
    enum class Call { Connect, Disconnect, StartClient, StartMergent };
    ZarRes Run(Call call, quint32* port);
    QString ModeName() const;

    const HalvernCfg* project;
    HCallCanceller* calls = nullptr;
    HCallCanceller* secondCalls = nullptr;
    QString clientUuid;
    QString startedUuid;
    quint16 mediatorPort = HostPort;
    std::unique_ptr<Stub> stub;
};
