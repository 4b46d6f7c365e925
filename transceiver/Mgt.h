// The transceivers at the two ends of the debug link: the user's FPGA,
// where the debug IP sits (MgtXilIP), and the USB probe's FPGA
// (MgtXilProbe). A side model reads the project's link settings, holds the
// PLL of the class that fits the family, the transceiver type and the wanted
// PLL kind (channel PLL, or quad PLL; RPLL or LCPLL on Versal), and answers
// through it which line rates a reference clock allows, which reference
// clocks give a line rate and which divider setting the generators write.
//
// Every query refreshes the PLL from the link settings first, so a change
// of the project needs no notification. A query may replace the PLL, so the
// PLL pointers handed out live only until the next query of the same side.
// The models hold no lock: one side is used by one thread at a time.
#pragma once

#include "Pll.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class CfgDBLinkSettings;
class InitInfo;
class MgtXilIP;
class MgtXilProbe;
class QPll;

class Mgt
{
public:
    Mgt();
    virtual ~Mgt();
    Mgt(const Mgt&) = delete;
    Mgt& operator=(const Mgt&) = delete;

    virtual PllRates LineRates() = 0;
    virtual bool IsLineRateReachable(quint64 lineRate) = 0;
    virtual PllRates RefClocksForLineRate(quint64 lineRate) = 0;
    // The reference clocks (Hz) that the held PLL's family accepts; 0 and 0
    // without a PLL.
    virtual void RefClockRange(quint64* minimum, quint64* maximum) = 0;

    // The project's link settings (not owned; null until set).
    CfgDBLinkSettings* Context() const { return context; }
    // A new context drops the held PLL, which read the old settings.
    void SetContext(CfgDBLinkSettings* linkSettings);

    // The PLL held now, or null. Owned by the side.
    PllXil* CurrentPll() const { return pll.get(); }
    void ReleasePll();

protected:
    // The link settings to read and write: the context, or, before one is
    // set, a fresh project's settings of this model's own.
    CfgDBLinkSettings& Link() const;
    void HoldPll(std::unique_ptr<PllXil> newPll);

private:
    CfgDBLinkSettings* context = nullptr;
    std::unique_ptr<PllXil> pll;
    std::unique_ptr<CfgDBLinkSettings> fresh;
};

// The process-wide pair of side models.
struct MgtXilPair
{
    MgtXilProbe* probe = nullptr;
    MgtXilIP* ip = nullptr;
};

class MgtXil : public Mgt
{
public:
    // The pair, made on first use (thread-safe) and kept until exit.
    static MgtXilPair Instances();
    // Gives both models the project's link settings (the core-insertion
    // section's): at start-up, for a new project and after loading one.
    static void SetModelsCfg(const MgtXilPair& models, CfgDBLinkSettings* linkSettings);

    // Both kinds: the union of their rates, largest first.
    PllRates LineRates() override;
    // The channel PLL kind, then the quad PLL kind.
    bool IsLineRateReachable(quint64 lineRate) override;
    // Both kinds, smallest first; the side is left on the quad PLL kind.
    PllRates RefClocksForLineRate(quint64 lineRate) override;
    void RefClockRange(quint64* minimum, quint64* maximum) override;

    // The PLL's attribute writer configured for the pair, or null (always
    // null on Versal, whose PLLs have none). The side keeps the kind tried
    // last, so PllTypeName then names the PLL that was chosen.
    virtual PllAttributes* SelectPll(quint64 refClock, quint64 lineRate) = 0;
    // Appends the held PLL's DRP writes for the writer's codes.
    virtual void EncodeDrp(PllAttributes* attributes, QVector<quint64>* writes);
    // The PLL kind flag of this side: false channel PLL, true quad PLL.
    // Changing it alone does not rebuild the PLL.
    virtual void SetPllKind(bool quadPll) = 0;
    virtual bool PllKind() const = 0;
    // The held quad PLL's QPLL number when the side is on the quad PLL
    // kind; else 0.
    virtual quint32 QpllIndex() const;
    // The held quad PLL's own report of its QPLL number (0 on the 7-series
    // GTX and GTH quads), for the generated HDL; 0 without a quad PLL.
    virtual quint32 SharedPllIndex() const;
    // Rebuilds the side's device information and chooses the PLL; 0.
    virtual int UpdatePll() = 0;

    // Chooses, makes or keeps the PLL for the information (the family
    // table) and hands the information on. 0, or 0x80010601 when the
    // information is of no transceiver kind.
    int SetupPll(const InitInfo& info);
    // "CPLL", "QPLL", "LCPLL" or "RPLL"; empty without a PLL.
    QString PllTypeName() const;
    // The divider setting of the held PLL (after a refresh) for the pair:
    // 0 found, -1 none or no PLL. The record's quad-PLL flag is the side's
    // kind.
    int PllConfiguration(quint64 refClock, quint64 lineRate, PllConfig* config);

protected:
    // Sets the kind and refreshes; the PLL held afterwards, or null.
    PllXil* TryKind(bool quadPll);
    // The lists that the PLL of each kind gives, united in the order of the
    // kinds; the side is left on the last kind.
    PllRates RatesOverKinds(const QVector<bool>& kinds, const std::function<PllRates(PllXil&)>& list);
    // Whether the PLL of a kind, tried in order, is accepted; the side is
    // left on the kind tried last.
    bool AnyKind(const QVector<bool>& kinds, const std::function<bool(PllXil&)>& accept);
    void RestoreKind(bool quadPll);
    // The held PLL as a quad PLL, or null.
    QPll* HeldQpll() const;

private:
    // Holds a PLL of the class (or of a class derived from it), making a
    // new one only when the held one is of another class.
    template <class PllClass>
    void EnsurePll();
    // The quad or channel class by kind, of the GTH or the other type.
    template <class QuadGth, class QuadOther, class ChannelGth, class ChannelOther>
    void EnsurePllOfKind(bool quadPll, bool gth);
    void ChooseGtpPll(const QString& family);
    void ChooseGtxGthPll(const QString& family, bool gth, bool quadPll);
    void ChooseUltraScalePll(const QString& family, const InitInfo& info, bool quadPll);
};

// The debug IP's side: the project's family, transceiver type, enables,
// reference clock and PLL choice (XilPllType: 0 automatic, 1 channel PLL, 2
// quad PLL). Its kind flag lives in the upstream record.
class MgtXilIP : public MgtXil
{
public:
    PllRates LineRates() override;
    bool IsLineRateReachable(quint64 lineRate) override;
    // The side is left on the kind tried last.
    PllRates RefClocksForLineRate(quint64 lineRate) override;
    PllAttributes* SelectPll(quint64 refClock, quint64 lineRate) override;
    void SetPllKind(bool quadPll) override;
    bool PllKind() const override;
    int UpdatePll() override;

private:
    // The kinds that the user's choice lets the side try, in order; none
    // for a choice of no known value.
    QVector<bool> ChosenKinds() const;
};

// The USB probe's side: a Kintex UltraScale+ part (ffvb676, -2) with four
// GTY transceivers.
class MgtXilProbe : public MgtXil
{
public:
    PllAttributes* SelectPll(quint64 refClock, quint64 lineRate) override;
    void SetPllKind(bool quadPll) override;
    bool PllKind() const override;
    int UpdatePll() override;

    double RefClock() const { return refClock; }  // Hz
    void SetRefClock(double hertz) { refClock = hertz; }
    // 0 LPM, otherwise DFE.
    qint32 Equalizer() const { return equalizer; }
    void SetEqualizer(qint32 value) { equalizer = value; }

private:
    double refClock = 0.0;
    qint32 equalizer = 0;
};
