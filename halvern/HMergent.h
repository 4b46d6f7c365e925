// The fusion run after a synchronised capture: a worker thread writes the
// fusion configuration, starts the fusion tool (locally in Probe mode, on
// the master session's unit through its host mediator otherwise), streams
// it the configuration, runs it, relays its progress and log lines and
// closes it. HMergentGrpc is the client of the fusion service; every call
// names the caller by the uuid the tool was started with (metadata
// "console-uuid"), which the service demands.
//
// A fusion tool that stops answering must neither hold the run for ever nor
// keep its owner waiting: every call has a deadline, and a stop cancels the
// call in flight. The worker reaches the capture, its sessions and their
// fusion client only through its ZarOwnerLink, which the owner cuts once
// those calls are cancelled, so a thread slow to end touches nothing of
// them afterwards.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class HCallCanceller;
class HCapture;
class HDruneIntf;
class HSession;
class HalvernCfg;
class QProcess;
class ZarOwnerLink;
struct HMergentStub;

struct MergentProgress
{
    bool isRunning = false;
    qint32 progress = 0;
    qint32 step = 0;
    qint32 totalSteps = 0;
    QString message;
};

class HMergentGrpc : public QObject
{
    Q_OBJECT
public:
    // The metadata key the fusion service reads the caller's uuid from.
    static constexpr const char* CallerUuidKey = "console-uuid";
    static constexpr qint64 ChunkSize = 1048576;
    // How long a call waits for the tool's answer: Run and Close are
    // answered at once, a progress read once the tool's window filled it in
    // (which the tool gives up to 5 s); a busy host gets the rest.
    static constexpr int CallLimitMs = 15000;
    // The configuration's stream gets that long plus one second for every
    // this many bytes it carries.
    static constexpr qint64 SendBytesPerSecond = 262144;

    HMergentGrpc();
    // Closes the service unless that was done.
    ~HMergentGrpc() override;

    ZarRes Connect(const QHostAddress& address, quint32 port, const QString& callerUuid);
    // The holder whose stop cancels the calls (the fusion run's); shared,
    // as this client may outlive the run. A cancelled holder that is not
    // resumed cancels every later call too, the destructor's close included.
    void SetCanceller(std::shared_ptr<HCallCanceller> canceller);
    // The deadline of each unary call, and the base of the stream's.
    void SetCallLimitMs(int ms) { callLimitMs = qMax(1, ms); }
    // The stream's deadline for a configuration of that size.
    static qint64 SendLimitMs(qint64 bytes, int callLimitMs);
    // Sends the file as a start message without data and 1 MiB chunks.
    ZarRes LoadProjectFile(const QString& fileName);
    ZarRes Run();
    ZarRes GetProgress(MergentProgress& progress);
    ZarRes Close();
    // "ERROR: <message> (0x<8 hex digits>)".
    static QString ErrorText(const QString& errMsg, quint32 errCode);
    // Whether a call went unanswered until its deadline: the tool is not
    // waited for again.
    bool Unanswered() const { return unanswered; }
    // How many messages the last LoadProjectFile wrote (tests).
    int LastMessageCount() const { return lastMessageCount; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    std::unique_ptr<HMergentStub> stub;
    std::shared_ptr<HCallCanceller> canceller;
    QString callerUuid;
    bool closed = false;
    bool unanswered = false;
    int lastMessageCount = 0;
    int callLimitMs = CallLimitMs;
};

class HMergentWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrLocalMergent = 0x83001009;

    HMergentWorker(HalvernCfg* cfg, HCapture* capture, HSession* masterSession);
    ~HMergentWorker() override;

    // What the worker reaches the configuration, the capture and the
    // sessions through (their fusion client included); the owner cuts it
    // after RequestStop.
    std::shared_ptr<ZarOwnerLink> OwnerLink() const { return link; }
    // Before the run: the deadline of each call to the fusion tool.
    void SetCallLimitMs(int ms) { callLimitMs = ms; }
    // From the owner's thread: the call to the fusion tool or its host's
    // mediator in flight is cancelled, and so is every later one; the run
    // ends at its next look.
    void RequestStop();
    // Read after Done, while the worker exists: the run's outcome and the
    // merged file's name (in the unit's form).
    ZarRes Result() const { return result; }
    QString OutputFileName() const { return outputFileName; }

    // The fusion tool started locally: "Mergent" beside this program, or
    // the path in ZAR_TEST_MERGENT_PROGRAM.
    static QString MergentProgram();
    // "/usr/share/drune/home" becomes "HOME", as unit paths name it.
    static QString UnitPath(const QString& path);
    // The progress shown for a reply: -1 (no percentage) while converting
    // at 0 or 100.
    static int ShownPercent(const MergentProgress& progress);

Q_SIGNALS:
    void Progress(int percent, QString message);
    void Done();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void Run();

private:
    ZarRes StartLocalMergent();
    ZarRes StartRemoteMergent(HSession* session);
    // The session's fusion client, counted in this run's canceller and
    // given its deadlines (inside Reach).
    HMergentGrpc* AttachClient(HDruneIntf* intf);
    // Runs fn while the owner is there and no stop was asked for.
    template <typename Fn>
    bool Reach(Fn&& fn);
    // Waits up to 3 s for a local tool to end after its close; a stop ends
    // the wait.
    void WaitForLocalEnd();

    // The owner's: used only inside Reach.
    HalvernCfg* cfg;
    HCapture* capture;
    HSession* masterSession;
    // The worker's own: it may outlive its owner.
    std::shared_ptr<ZarOwnerLink> link;
    std::shared_ptr<HCallCanceller> calls;
    int callLimitMs;
    ZarRes result;
    QString outputFileName;
    std::atomic<bool> stopRequested{false};
    QProcess* process = nullptr;
};

class HMergent : public QObject
{
    Q_OBJECT
public:
    // How long the worker thread is waited for once it is told to stop (its
    // calls cancelled and the link to the capture cut); one that takes longer
    // ends by itself.
    static constexpr int StopWaitMs = 1000;

    explicit HMergent(QObject* parent = nullptr);
    // A run still going is told to stop; its thread is ended (ZarEndThread).
    ~HMergent() override;

    // What the run shows before it closes a fusion tool that is to stay
    // open a while (debug switch KeepMergentRunning): the window installs a
    // box "Press me to close Mergent."; it runs on the GUI thread while the
    // run waits. Without one the tool is closed at once.
    static void SetCloseConfirmation(std::function<void()> confirm);
    static std::function<void()> CloseConfirmation();

    // The deadline of each call to the fusion tool in the runs started
    // after (HMergentGrpc::CallLimitMs unless set).
    void SetCallLimitMs(int ms) { callLimitMs = ms; }

    // One run at a time; ignored while one is going on. The configuration,
    // the capture and the session must stay until the run is done or this
    // object goes.
    void Start(HalvernCfg* cfg, HCapture* capture, HSession* masterSession);
    bool IsRunning() const { return worker != nullptr; }
    ZarRes Result() const { return result; }
    QString OutputFileName() const { return outputFileName; }

Q_SIGNALS:
    void StartThread();
    void Progress(int percent, QString message);
    void Done();
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private Q_SLOTS:
    void ThreadDone();

private:
    void StopThread();

    QThread* thread = nullptr;  // a child of this object while a run exists
    HMergentWorker* worker = nullptr;
    std::shared_ptr<ZarOwnerLink> link;
    int callLimitMs;
    QString outputFileName;
    ZarRes result;
};
