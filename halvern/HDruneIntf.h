#pragma once

// Halvern's handle on one unit-client instance (one IP on one unit): drives
// the instance through its scripting service only and turns every gRPC status
// and refusal into result entries (codes 0x830030xx). Logs nothing: callers
// log or show the entries. Without a channel every call succeeds and sends
// nothing. No call but Close sets a deadline; the transport decides how long
// one runs.

#include "HCallCanceller.h"
#include "PythonGrpcMsgClient.h"

#include "common/ZarRes.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <memory>

class HAction;
class HMergentGrpc;
class HalvernCfg;
class QIODevice;
class RemoteDirItem;
struct CaptureRangeInfo;
struct HDruneStub;

class HDruneIntf : public QObject
{
    Q_OBJECT
public:
    explicit HDruneIntf(HalvernCfg* cfg, QObject* parent = nullptr);
    // Stops the message stream and drops the channel; does not close the
    // instance.
    ~HDruneIntf() override;

    // callerUuid: the uuid the instance was started with; every call on the
    // channel names it (CallerUuid::Key), as an instance started for
    // Halvern serves no other caller. Empty: no uuid is sent.
    ZarRes CreateChannel(const QHostAddress& address, quint32 port, const QString& callerUuid = QString());
    // Has the host mediator at address start an instance there, opens the
    // channel to it and connects that instance to the unit at address.
    ZarRes ConnectRemote(const QHostAddress& address, const QString& userName, const QString& password);
    ZarRes EnableMsgStream(bool enable);
    // Stops the message stream, then asks the instance to close itself,
    // waiting at most CloseLimitMs for its answer: closing a session (or the
    // window) does not wait for an instance that no longer answers.
    ZarRes Close();
    static constexpr int CloseLimitMs = 5000;
    ZarRes CloseClient() { return Close(); }
    bool HasChannel() const;
    // Ends every call to the unit client and its host's mediator in flight
    // (they fail as cancelled), and every call begun until ResumeCalls: a
    // stop never waits for a program that no longer answers.
    void CancelCalls();
    void ResumeCalls();

    ZarRes SetDruneConnection(const QHostAddress& address, const QString& userName, const QString& password,
                              bool connect);
    ZarRes ConnectSession(quint32 sessionId);
    ZarRes DisconnectSession(quint32 sessionId, bool closeClient);
    ZarRes ConnectIp();
    ZarRes IsIpValid(bool& valid);
    // Whether the instance sees the IP link up now; without a channel, down.
    ZarRes IsIpLinkUp(bool& up);
    ZarRes OpenProjectFile(const QString& fileName);
    // Sends the file whole in 1 MiB messages after a start message naming
    // it; remoteName gets the name the instance stored it under.
    ZarRes SendProjectFile(const QString& localPath, QString& remoteName);
    ZarRes ReadCaptureRange(const QString& cuName, CaptureRangeInfo& range);
    ZarRes GetCaptureRange(const QString& cuName, CaptureRangeInfo& range);
    ZarRes SelectCaptureUnit(const QString& name);
    ZarRes SelectDataGroup(const QString& name);
    // kind 0 trigger, 1 qualification; function 0 AND, 1 OR.
    ZarRes SelectTriggerEquation(quint32 kind, quint32 function);
    ZarRes AddTrigger(const QString& name);
    ZarRes RemoveAllTriggers();
    // operation 0..7: "==", "!=", " >", " <", ">=", "<=", "[...]", "![...]".
    ZarRes SetTriggerOperation(const QString& signalName, quint32 operation, const QString& value1,
                               const QString& value2);
    // radix 0..3: "bin", "dec", "sdec", "hex".
    ZarRes SetTriggerRadix(const QString& signalName, quint32 radix1, quint32 radix2);
    // 0 Master, 1 Slave, 2 PassThrough, 3 Bypass.
    ZarRes SetCrossTriggeringType(quint32 type);
    // The capture unit names below are not sent: the instance acts on the
    // unit selected with SelectCaptureUnit.
    ZarRes SetNumberOfCaptures(const QString& cuName, quint32 count);
    ZarRes SetSamplesPerCapture(const QString& cuName, quint64 count);
    ZarRes SetTriggerPosition(const QString& cuName, quint64 position);
    ZarRes SetDisableWaveEncoding(const QString& cuName, bool disable);
    ZarRes ConfigureCapture(const QString& cuName);
    ZarRes StartCapture(const QString& cuName, bool forced);
    ZarRes StartCaptureMulti(const QStringList& cuNames, bool forced);
    ZarRes StopCapture(const QString& cuName);
    // state is emptied first and holds the instance's state text after a
    // read that succeeded. A failed call and a refusal (the instance
    // answered, without a state) are both failures; answered, when given,
    // tells them apart: false only when the call itself failed.
    ZarRes GetCaptureState(QString& state, bool* answered = nullptr);
    ZarRes GetStoredCaptures(quint64& count);
    ZarRes GetStoredSamples(quint64& count);
    ZarRes GetTransferProgress(quint8& progress);
    ZarRes GetCaptureFolder(QString& folder);
    ZarRes GetDirInfo(const QString& path, RemoteDirItem& root);
    // Writes the instance's log file, piece by piece as the instance sends
    // it, to device (opened for writing by the caller, left open).
    ZarRes GetLogFile(const QString& fileName, QIODevice* device);

    // The fusion service this session's fusion run talks to: created once
    // (a second connect keeps the first, also after its failure) and
    // dropped by CloseMergent. callerUuid is the uuid the tool was started
    // with; every call names it.
    ZarRes ConnectMergent(const QHostAddress& address, quint32 port, const QString& callerUuid);
    // Has the host mediator at address start a fusion tool there, then
    // connects to it. The mediator's calls are cancelled by CancelCalls, and
    // by runCalls (the fusion run's) when given.
    ZarRes StartRemoteMergent(const QHostAddress& address, HCallCanceller* runCalls = nullptr);
    // Closes the fusion tool (its failure is not reported) and drops it.
    ZarRes CloseMergent();
    HMergentGrpc* Mergent() const { return mergent.get(); }

    QString ProjectFile() const { return projectFile; }
    // The host mediator's port for ConnectRemote (tests run a stand-in).
    void SetMediatorPort(quint16 port) { mediatorPort = port; }

    // "ERROR: <message>" and, unless errCode is -1, " (0x<8 hex digits>)".
    // A refusal without a message gets the text of its code.
    static QString ReplyErrorText(qint32 errCode, const QString& errMsg);
    // The refusal's message; without one, the unit and client table's text
    // of the code, else a plain "no reason".
    static QString RefusalMessage(qint32 errCode, const QString& errMsg);

    // The size of a message of SendProjectFile.
    static constexpr qint64 ChunkSize = 1048576;

Q_SIGNALS:
    void Action(HAction* action);

private:
    QString ModeName() const;

    HalvernCfg* cfg;
    quint16 mediatorPort = 7001;
    HCallCanceller calls;
    std::unique_ptr<HDruneStub> stub;
    QString projectFile;
    PythonGrpcMsgClient msgClient;
    std::unique_ptr<HMergentGrpc> mergent;
};
