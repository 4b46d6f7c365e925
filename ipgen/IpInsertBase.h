// The base of every step that generates or inserts the debug IP: one
// vocabulary towards the progress list of the insertion page (item ids,
// progress records, status texts) and towards the log, and an elapsed-time
// ticker on a thread of its own that counts each item's seconds in its
// status text. Steps run on the insertion run thread (or the wrapper
// generation's worker); the base never touches a widget.
#pragma once

#include "common/ZarLog.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QElapsedTimer;
class ZarOwnerLink;
class QThread;
class QTimer;

// The rows of the progress list that the generation steps report under. The
// insertion flow owns 10 and 21 to 24.
namespace IpInsertItem {
constexpr int ReadToolVersion = 11;
constexpr int StartShell = 12;
constexpr int CreateIoProject = 13;
constexpr int TransceiverSites = 14;
constexpr int CreateCoreProject = 15;
constexpr int ConfigureCore = 16;
constexpr int GenerateMemories = 17;
constexpr int GenerateTransceivers = 18;
constexpr int Synthesize = 19;
constexpr int ExportNetlistFlow = 20;
constexpr int ExportRtlFlow = 25;
}  // namespace IpInsertItem

// One progress report for one row of the progress list.
struct InsertionProgressState
{
    // What the list does with the row.
    enum Status : qint32 {
        NoChange = 0,  // sent when a step is cancelled
        Range = 1,     // minimum to maximum; -1 in either means 0 to 100
        Running = 2,   // indeterminate bar
        Value = 3,     // -1 counts as 0
        Failed = 4,
        Done = 5,
    };

    InsertionProgressState() = default;
    InsertionProgressState(qint32 itemId, qint32 statusCode) : item(itemId), status(statusCode) {}
    InsertionProgressState(qint32 itemId, qint32 statusCode, qint32 barValue)
        : item(itemId), status(statusCode), value(barValue)
    {
    }

    bool operator==(const InsertionProgressState& other) const
    {
        return item == other.item && status == other.status && rangeMin == other.rangeMin &&
               rangeMax == other.rangeMax && value == other.value;
    }

    qint32 item = -1;
    qint32 status = NoChange;
    qint32 rangeMin = -1;
    qint32 rangeMax = -1;
    qint32 value = -1;
};

Q_DECLARE_METATYPE(InsertionProgressState)

// Lives on the ticker thread: counts whole seconds from Start.
class IpInsertBaseTimer : public QObject
{
    Q_OBJECT
public:
    explicit IpInsertBaseTimer(QObject* parent = nullptr);
    ~IpInsertBaseTimer() override;

Q_SIGNALS:
    void Timeout(int elapsedTime);

public Q_SLOTS:
    // Ticks at once with 0, then every second.
    void Start();
    void Stop();
    void TimerTimeout();

private:
    QTimer* timer = nullptr;           // owned
    QElapsedTimer* elapsed = nullptr;  // owned
};

class IpInsertBase : public QObject
{
    Q_OBJECT
public:
    // How FinishItem ends an item.
    enum FinishKind { FinishDone = 1, FinishError = 2, FinishCancelled = 3, FinishSkipped = 4 };

    // How long the ticker thread is waited for as the step goes; one that
    // takes longer ends by itself, without reaching the step any more.
    static constexpr int StopWaitMs = 1000;

    explicit IpInsertBase(QObject* parent = nullptr);
    // Cuts the ticker off and ends its thread (ZarEndThread).
    ~IpInsertBase() override;

    // The ticker's thread (tests).
    QThread* TickerThread() const { return tickerThread; }

    // Registers InsertionProgressState for queued signals; safe to call any
    // number of times.
    static void RegisterMetaTypes();

    // The folder that log lines show as "."; empty for none.
    void SetWorkFolder(const QString& folder) { workFolder = folder; }
    const QString& WorkFolder() const { return workFolder; }

    // Makes the item current and starts counting its seconds.
    void StartItem(int item);
    // Stops the ticker and shows the final text of the current item:
    // "Done", "Error" or "Cancelled" with the elapsed time, "Skipped"
    // without; any other kind shows nothing.
    void FinishItem(int kind);
    // "Skipped : used cache" on the item; the current item and the ticker
    // stay as they are.
    void SkipItem(int item);

    int CurrentItem() const { return currentItem; }

    // The status text of a finished item ("Done (0:01:23)").
    static QString FinishText(int kind, int elapsedSeconds);
    static QString SkippedText() { return QStringLiteral("Skipped : used cache"); }
    // The catalogue text of a result code with its "Message id" line.
    static QString CatalogueText(int code);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type, bool msgBox = false);
    void ProgressUpdate(InsertionProgressState state);
    void StatusUpdate(quint32 item, QString status);
    void SetStatusMessage(quint32 item, QString status);
    void StartTimer();
    void StopTimer();

public Q_SLOTS:
    // Emits Log with every occurrence of the work folder replaced by ".".
    void EmitLog(QString text, ZarLog::MessageType type, bool msgBox = false);
    // Runs on the ticker thread.
    void TimerTimeout(int elapsedTime);

protected:
    // Logs the catalogue text of a result code and returns the code.
    int LogCode(int code, ZarLog::MessageType type = ZarLog::Error, bool msgBox = false);

private:
    // Written by the ticker thread, read by FinishItem.
    std::atomic<int> elapsedSeconds{0};
    std::atomic<int> currentItem{0};
    // Whether the current item still counts: a tick that comes after its
    // final text would show a finished item as the running one.
    bool counting = false;
    // Orders the ticks against StartItem and FinishItem: the status texts of
    // both threads leave in the order of the item's life.
    QMutex statusMutex;
    QString workFolder;
    IpInsertBaseTimer* ticker = nullptr;  // owned, lives on tickerThread
    QThread* tickerThread = nullptr;      // owned
    // The ticker's way to this step: cut before the step goes.
    std::shared_ptr<ZarOwnerLink> tickerLink;
};
