// The fusion run after a synchronised capture: a worker thread writes the
// fusion configuration, starts the fusion tool (locally in Probe mode, on
// the master session's unit through its host mediator otherwise), streams
// it the configuration, runs it, relays its progress and log lines and
// closes it. HMergentGrpc is the client of the fusion service; every call
// names the caller by the uuid the tool was started with (metadata
// "console-uuid"), which the service demands.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class HCapture;
class HSession;
class HalvernCfg;
class QProcess;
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

    HMergentGrpc();
    // Closes the service unless that was done.
    ~HMergentGrpc() override;

    ZarRes Connect(const QHostAddress& address, quint32 port, const QString& callerUuid);
    // Sends the file as a start message without data and 1 MiB chunks.
    ZarRes LoadProjectFile(const QString& fileName);
    ZarRes Run();
    ZarRes GetProgress(MergentProgress& progress);
    ZarRes Close();
    // "ERROR: <message> (0x<8 hex digits>)".
    static QString ErrorText(const QString& errMsg, quint32 errCode);
    // How many messages the last LoadProjectFile wrote (tests).
    int LastMessageCount() const { return lastMessageCount; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    std::unique_ptr<HMergentStub> stub;
    QString callerUuid;
    bool closed = false;
    int lastMessageCount = 0;
};

class HMergentWorker : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 ErrLocalMergent = 0x83001009;

    HMergentWorker(HalvernCfg* cfg, HCapture* capture, HSession* masterSession);
    ~HMergentWorker() override;

    // From the owner's thread: the run ends at its next look, and touches
    // nothing of the capture after it.
    void RequestStop() { stopRequested = true; }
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

    HalvernCfg* cfg;
    HCapture* capture;
    HSession* masterSession;
    // The worker's own: it may outlive its owner.
    ZarRes result;
    QString outputFileName;
    std::atomic<bool> stopRequested{false};
    QProcess* process = nullptr;
};

class HMergent : public QObject
{
    Q_OBJECT
public:
    // How long the worker thread is waited for once it is told to stop; one
    // that takes longer (a call to the fusion tool under way) ends by itself.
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

    // One run at a time; ignored while one is going on.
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
    QString outputFileName;
    ZarRes result;
};
