// Reads the IBERT state of all channels of a link once a second, in a pool
// thread, and reports each channel's counters as UpdateIbert (queued to the
// receivers in the GUI thread). Its commands leave through DcCmdSignal.
#pragma once

#include <QFuture>
#include <QObject>

#include <atomic>

class DcCfgLink;
class DcCmd;

class PollIbert : public QObject
{
    Q_OBJECT
public:
    explicit PollIbert(QObject* parent = nullptr);
    // Stops the loop and waits for its running cycle.
    ~PollIbert() override;

    void SetLink(DcCfgLink* target) { link = target; }
    // Starts the loop unless it runs already.
    void Start();
    bool Running() const { return !future.isFinished(); }
    // The period of a cycle (1000 ms unless changed).
    void SetPeriod(int ms) { periodMs = ms; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void UpdateIbert(int channelIndex, bool locked, double bits, double errors, double ber);

private:
    void Run();
    void PollOnce();

    DcCfgLink* link = nullptr;
    QFuture<void> future;
    std::atomic<bool> stop{false};
    int periodMs = 1000;
};
