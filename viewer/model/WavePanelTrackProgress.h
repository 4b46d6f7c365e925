// Reports the progress of a long piece of work to the busy dialog while it
// runs: a thread of its own ("TrackProgressWorker") reads a progress byte
// that the work writes, and emits it every 100 ms, changed or not, and once
// more when tracking stops. The work itself needs to know nothing of it.
#pragma once

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QThread;

class WavePanelTrackProgress : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 100;

    explicit WavePanelTrackProgress(QObject* parent = nullptr);
    // Stops tracking when it still runs.
    ~WavePanelTrackProgress() override;

    // Starts reporting *progress (not owned; it must outlive Stop).
    void Start(const std::atomic<quint8>* progress);
    // Ends the reporting at once, also in the middle of an interval, and
    // returns once the thread has ended.
    void Stop();

Q_SIGNALS:
    // Per cent; emitted on the tracking thread.
    void UpdateProgress(qint8 progress);

private:
    void Run(const std::atomic<quint8>* progress);

    QMutex mutex;
    QWaitCondition wakeUp;
    bool stop = false;
    std::unique_ptr<QThread> thread;
};
