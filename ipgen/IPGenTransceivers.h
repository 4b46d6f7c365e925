// The transceiver generation step: the transceiver sites of the part on the
// I/O project (item 14, UltraScale, UltraScale+ and Versal) and the
// transceiver wizard scripts of the family (item 18), which the synthesis
// step's generation script sources.
//
// The link values the scripts carry (line rates, widths, reference and
// free-running clocks, the chosen PLL) are plain operations too: the RTL
// wrapper generation makes a step without a shell link and asks them.
#pragma once

#include "IpInsertBase.h"

#include "transceiver/PllConfig.h"

#include <QStringList>

class CfgDB;
class CfgDBLinkSettings;
class CfgDBRefClock;
class IPCache;
class IPGenShell;
class MgtXilIP;

// The divider of the transceivers' free-running initialisation clock for a
// reference clock (Hz): the clock is refClock / (divider x factor).
struct FreeRunningDivider
{
    quint32 divider = 1;
    quint32 factor = 1;
};

// Versal: at most 300 MHz. Other families: below the smaller user clock,
// then the upstream user clock over the divider at most 100 MHz;
// UltraScale(+) halves a divider above 8 with a factor 2.
FreeRunningDivider ComputeFreeRunningDivider(const QString& family, quint64 refClock, double upstreamUserClock,
                                             double downstreamUserClock);

class IPGenTransceivers : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenTransceivers(QObject* parent = nullptr);

    void SetConfiguration(CfgDB* configuration, IPCache* cache);
    // Only the link settings (the wrapper generation has no project root).
    void SetLinkSettings(CfgDBLinkSettings* linkSettings);

public Q_SLOTS:
    // Item 18; 0 or a code.
    virtual int Generate() = 0;

protected:
    CfgDBLinkSettings* linkSettings = nullptr;  // not owned
    CfgDBRefClock* refClock = nullptr;          // not owned
    IPCache* cache = nullptr;                   // not owned
};

class IPGenTransceiversXil : public IPGenTransceivers
{
    Q_OBJECT
public:
    // The shell link may be null (the wrapper generation has none).
    explicit IPGenTransceiversXil(IPGenShell* shell, QObject* parent = nullptr);

    // Item 14: the site of every enabled upstream transceiver, kept in the
    // upstream record; 0 or a code.
    int RetrieveTransceiverSites();
    // Item 18.
    int Generate() override;

    // The wizard scripts of the family; 0 or a code.
    int GenerateTclFiles();
    // vio_txdiffctrl_x.tcl copied to vio_txdiffctrl.tcl; 0 or a code.
    int WriteTxDiffCtrlScript();

    static QString FormatValue(double value);
    QString GtType() const;
    QString RefClockMHz() const;
    QString TxLineRate() const;
    QString RxLineRate() const;
    int TxUserDataWidth() const;
    int RxUserDataWidth() const;
    int TxIntDataWidth() const;
    int RxIntDataWidth() const;
    QString TxProgDivFrequency() const;
    // The free-running clock in MHz; downstreamRate (bit/s) is the receive
    // rate the downstream user clock follows (0: line rate / division).
    QString RefClockDivider(quint64 downstreamRate = 0) const;
    // The IP side's PLL ("QPLL0" for the quad PLL 0); stored in the upstream
    // record for the synthesis step.
    QString PllTypeText();
    static QString ChannelList(const QStringList& sites);
    QString RefClockSource(const QStringList& sites) const;

    const PllConfig& DividerSetting() const { return dividerSetting; }

private:
    QString SourceFolder() const;
    quint64 ReceiveRate() const;
    // Reads a template whole and deletes it; 0 or 0x8003048b (logged).
    int ReadTemplate(const QString& path, QByteArray* text);
    // 0 or 0x8003048c (logged).
    int WriteScript(const QString& path, const QByteArray& text);
    int GenerateSevenSeries();
    int GenerateUltraScale(const QStringList& sites);

    IPGenShell* shell;          // not owned, may be null
    MgtXilIP* ipSide = nullptr; // not owned
    PllConfig dividerSetting;
};
