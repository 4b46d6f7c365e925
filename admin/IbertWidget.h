// The IBERT panel of the link diagnostics dialog: one row per transceiver
// channel of the session's logical unit, below a "Link" row that acts on
// all of them. Shown, it starts IBERT on all channels and then shows each
// channel's lock state and counters once a second; its cells change a
// channel's PRBS pattern, swing and polarity, reset counters, transmitter
// or receiver, inject an error, and start or stop eye scans, whose sizes and
// points leave through signals for the eye-scan views.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "unitclient/DsCmd.h"

#include <QFuture>
#include <QMap>
#include <QSet>
#include <QSemaphore>
#include <QStringList>
#include <QWidget>

class DcCfgLink;
class DcCfgSession;
class DcCmd;
class PollIbert;
class ZarTableWidget;

class IbertWidget : public QWidget
{
    Q_OBJECT
public:
    // The flags of one IBERT action.
    struct Flags
    {
        bool resetStats = false;
        bool txReset = false;
        bool rxReset = false;
        bool txInjectError = false;
    };
    enum Column {
        NameColumn = 0,
        LockedColumn = 1,
        BitsColumn = 2,
        ErrorsColumn = 3,
        BerColumn = 4,
        BerResetColumn = 5,
        PrbsColumn = 6,
        InjectColumn = 7,
        EyeScanColumn = 8,
        ResolutionColumn = 9,
        DfeColumn = 10,
        TxResetColumn = 11,
        RxResetColumn = 12,
        TxDiffCtrlColumn = 13,
        PolarityColumn = 14,
        ColumnCount = 15
    };

    explicit IbertWidget(QWidget* parent = nullptr);
    ~IbertWidget() override;

    // Neither is owned; both outlive the panel.
    void SetLink(DcCfgLink* link);
    void SetSession(DcCfgSession* session);
    void SetTxDiffCtrlValues(const QList<int>& millivolts) { txDiffCtrlValues = millivolts; }
    void SetTxDiffCtrlDefault(int millivolts) { txDiffCtrlDefault = millivolts; }
    // Builds one row per channel number; building sends nothing.
    void SetChannels(const QList<quint8>& channelNumbers);
    // Stops the poller and IBERT and disconnects the session connected for
    // IBERT. Called once, by the dialog as it goes.
    void Shutdown();

    ZarTableWidget* Table() const { return table; }
    PollIbert* Poller() const { return poller; }
    DsIbertChannelCfg FillChannelCfg(int channelIndex, const Flags& flags) const;
    ZarRes ConfigChannel(int channelIndex, const Flags& flags);
    ZarRes ConfigAllChannels(const Flags& flags);
    ZarRes ControlIbert(bool start, bool stop);
    ZarRes StartIbert();
    Q_INVOKABLE ZarRes StartStopEyeScan(bool start, int channelNr);

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void setRunning(int channelNr, bool running);
    // Emitted in the GUI thread; the receiver applies the size before it
    // returns.
    void SetEyeScanSize(DsEyeScanReply::Config config);
    void SetEyeScanValue(DsEyeScanValue::Value value, bool bicubicInterpolation);
    void EyeScanRunning(bool running);

public Q_SLOTS:
    void EyeScanClicked();
    void InjectErrorClicked();
    void ResetClicked();
    void DfeClicked();
    void EyeScanResolutionIndexChanged(int index);
    void PrbsTypeIndexChanged(int index);
    void TxDiffCtrlIndexChanged(int index);
    void SwapPolarityIndexChanged(int index);
    void UpdateIbert(int channelNr, bool locked, double bits, double errors, double ber);
    void NewEyeScanValue(DsEyeScanValue value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Row and column of the cell whose widget sent the signal; false when
    // none did.
    bool SenderCell(int& row, int& column) const;
    ZarRes Send(DcCmd* cmd);
    QString ButtonText(int row, int column) const;
    void SetButtonText(int row, int column, const QString& text);
    void RunEyeScanAndWait(bool start, const QList<DsEyeScanChannel>& records);
    ZarRes RunEyeScan(bool start, const QList<DsEyeScanChannel>& records);
    ZarRes StartEyeScanValues(const QList<DsEyeScanChannel>& records);
    ZarRes ControlEyeScan(bool start, const QList<DsEyeScanChannel>& records,
                          QList<DsEyeScanReply::Config>& sizes);
    int ChannelIndexOf(quint32 chId) const;
    // Shows the points held back for the channel.
    void ReleaseValues(quint32 chId);
    int IndexOfComboText(int row, int column) const;

    ZarTableWidget* table;
    DcCfgLink* link = nullptr;
    DcCfgSession* session = nullptr;
    QStringList prbsNames;
    QStringList resolutionNames;
    QStringList polarityNames;
    QList<int> txDiffCtrlValues;
    int txDiffCtrlDefault = 0;
    QList<quint8> channels;
    PollIbert* poller;
    // One eye-scan task at a time; released by the task in its pool thread.
    QSemaphore eyeScanGate{1};
    bool shutDown = false;
    // Channels whose scan is starting: the unit may stream points before
    // the grid size has been applied, so they wait here until it has.
    QSet<quint32> awaitingSize;
    QMap<quint32, QList<DsEyeScanValue>> pendingValues;
    // The IBERT start that the first show runs in the pool.
    QFuture<void> starting;
};
