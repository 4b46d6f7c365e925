// Unit-side command records: what the link diagnostics ask of the unit
// (IBERT configuration, control and state, eye scans) and what the unit's
// encoder reports. Each carries its type code; the unit client sends their
// content through the unit management service.
#pragma once

#include "common/ZarCmd.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>

#include <atomic>

namespace DsCmdType {
constexpr quint32 ConfigIbert = 0x14001;
constexpr quint32 ControlIbert = 0x14002;
constexpr quint32 IbertState = 0x14003;
constexpr quint32 EyeScanControl = 0x14004;
// The encoder's start/stop report, which the raw import recognises.
constexpr quint32 EncodingStartStop = 77833;
}  // namespace DsCmdType

// The PRBS patterns of a channel, as the unit numbers them.
enum class DsPrbsType { Prbs7 = 0, Prbs9 = 1, Prbs15 = 2, Prbs23 = 3, Prbs31 = 4, Square2 = 5, SquareN = 6 };

struct DsIbertChannelCfg
{
    quint32 channelIndex = 0;
    bool resetStats = false;
    int prbsType = 0;  // DsPrbsType
    quint32 txDiffCtrl = 0;
    bool dfeEnable = false;
    bool rxInvPolarity = false;
    bool txInvPolarity = false;
    bool txReset = false;
    bool rxReset = false;
    bool txInjectError = false;
};

struct DsIbertControl
{
    QList<int> channels;
    bool start = false;
    bool stop = false;
    bool restart = false;
};

struct DsIbertState
{
    quint32 channelIndex = 0;
    bool locked = false;
    double bits = 0;
    double errors = 0;
    double bitErrorRate = 0;
};

struct DsEyeScanChannel
{
    enum ScanType { Fast = 0, HighRes = 1 };
    quint32 chId = 0;
    int scanType = Fast;
};

struct DsEyeScanControlCfg
{
    QList<DsEyeScanChannel> channels;
    bool start = false;
    bool stop = false;
};

struct DsEyeScanReply
{
    struct Config
    {
        quint32 chId = 0;
        quint32 xSteps = 0;
        quint32 ySteps = 0;
    };
};

// Points of one channel's eye scan as the unit streams them.
struct DsEyeScanValue
{
    struct Value
    {
        quint32 chId = 0;
        quint32 xPos = 0;
        quint32 yPos = 0;
        double value = 0;
    };
    QList<Value> values;
    bool done = false;

    static void RegisterMetaType();
};

// Base of the unit-side records: a command with its type code, served on
// any thread, naming the link it concerns.
class DsCmd : public ZarCmd
{
    Q_OBJECT
public:
    explicit DsCmd(quint32 type);

    void ToString(QString& text) const override;

    quint32 linkUuid = 0;
};

class DsCmdConfigIbert : public DsCmd
{
    Q_OBJECT
public:
    DsCmdConfigIbert();
    // Channel index (ascending) to its configuration.
    QMap<int, DsIbertChannelCfg> channels;
};

class DsCmdControlIbert : public DsCmd
{
    Q_OBJECT
public:
    DsCmdControlIbert();
    DsIbertControl control;
};

class DsCmdIbertState : public DsCmd
{
    Q_OBJECT
public:
    DsCmdIbertState();
};

class DsCmdEyeScanControl : public DsCmd
{
    Q_OBJECT
public:
    DsCmdEyeScanControl();
    // linkUuid is not part of its text.
    void ToString(QString& text) const override;

    DsEyeScanControlCfg cfg;
    // Filled with the grid of every channel, in the unit's order.
    QList<DsEyeScanReply::Config> replies;
};

// Carries a channel's eye-scan points from the thread that reads the unit's
// stream to the thread the proxy lives in (its Value signal is queued
// there).
class EyeScanProxy : public QObject
{
    Q_OBJECT
public:
    explicit EyeScanProxy(QObject* parent = nullptr);

    void SetStarted(bool started);
    bool Started() const { return started; }
    // Called by the stream reader in its own thread.
    void Deliver(const DsEyeScanValue& value);

Q_SIGNALS:
    void Value(DsEyeScanValue value);

private:
    std::atomic<bool> started{false};
};

Q_DECLARE_METATYPE(DsEyeScanValue)
