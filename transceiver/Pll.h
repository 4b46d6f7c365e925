// The model of a transceiver PLL: reference clock / RefDiv x FbDiv x Fb45Div
// gives the VCO, VCO / PostDiv x rate factor / output divider the line rate.
// `Pll` holds the device fields that the side model refreshes before every
// query; `PllXil` searches the divider lists of a concrete class within its
// VCO range, its line-rate limits per output divider and the reference-clock
// limits of its family. The concrete families (CPll.h, QPll.h, VersalPll.h)
// only supply lists and limits, and own the attribute writer and the DRP
// encoder that turn a divider setting into transceiver attributes.
//
// Searches keep no result between calls. A PLL object is used by one thread
// at a time: the quad PLLs switch their selector while searching.
#pragma once

#include "PllConfig.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

class DeviceAC;
class DrpEnc;
class PllAttributes;

// A closed range of Hz or bit/s. A maximum of 0 marks a band or divider that
// the device does not have: such a range holds nothing, not even 0, so that
// a reference clock of 0 cannot produce a VCO and line rate of 0.
struct PllRange
{
    quint64 minimum = 0;
    quint64 maximum = 0;
    bool Contains(quint64 value) const { return maximum != 0 && value >= minimum && value <= maximum; }
};

using PllDividers = QVector<quint32>;
using PllRates = QVector<quint64>;

class Pll
{
public:
    // The link context (may be null: a fresh project's settings) is not owned.
    explicit Pll(const CfgDBLinkSettings* context);
    virtual ~Pll();
    Pll(const Pll&) = delete;
    Pll& operator=(const Pll&) = delete;

    // "CPLL", "QPLL", "LCPLL" or "RPLL".
    virtual QString TypeName() const = 0;
    // The line rates reachable from the current reference clock, each once,
    // largest first; empty when none.
    virtual PllRates LineRates() = 0;
    virtual bool IsLineRateReachable(quint64 lineRate) = 0;
    // The reference clocks (within the family's limits) that give the line
    // rate, each once, smallest first.
    virtual PllRates RefClocksForLineRate(quint64 lineRate) = 0;
    // The family's reference-clock limits, given this PLL's device fields.
    virtual DeviceAC* DeviceAc() = 0;
    virtual PllRange VcoRange() const = 0;
    // The line-rate limits for an output divider; empty (0 to 0) for a
    // divider that the family does not use or a device that its tables do
    // not cover.
    virtual PllRange LineRateRange(quint32 outDiv) const = 0;

    const CfgDBLinkSettings* Context() const { return context; }

    quint64 RefClock() const { return refClock; }  // Hz
    void SetRefClock(quint64 hz) { refClock = hz; }
    const QString& Package() const { return package; }
    void SetPackage(const QString& text) { package = text; }
    // "1" until set; limits test it for the digits 1, 2 and 3.
    const QString& SpeedGrade() const { return speedGrade; }
    void SetSpeedGrade(const QString& text) { speedGrade = text; }
    // The core voltage in mV: 1000 unless the family or device says less.
    quint32 Vccint() const { return vccint; }
    void SetVccint(quint32 millivolts) { vccint = millivolts; }
    // The voltage that the class itself runs at (1000, or 900 for the quads
    // that run lower); a low-voltage device can only take it lower.
    quint32 NominalVccint() const { return nominalVccint; }
    // One byte per transceiver of the upstream link, non-zero when enabled.
    const QByteArray& TransceiverEnables() const { return enables; }
    void SetTransceiverEnables(const QByteArray& flags) { enables = flags; }
    // The PLL of the debug IP's side; the probe's side receives where the IP
    // transmits, so its output dividers come swapped.
    bool IsIpSide() const { return ipSide; }
    void SetIpSide(bool flag) { ipSide = flag; }

protected:
    // For the constructors of the classes that run at another voltage.
    void SetNominalVccint(quint32 millivolts) { nominalVccint = vccint = millivolts; }

private:
    const CfgDBLinkSettings* context;
    quint64 refClock = 0;
    QString package;
    QString speedGrade = QStringLiteral("1");
    quint32 vccint = 1000;
    quint32 nominalVccint = 1000;
    QByteArray enables;
    bool ipSide = false;
};

class PllXil : public Pll
{
public:
    explicit PllXil(const CfgDBLinkSettings* context);
    ~PllXil() override;

    PllRates LineRates() override;
    bool IsLineRateReachable(quint64 lineRate) override;
    PllRates RefClocksForLineRate(quint64 lineRate) override;
    DeviceAC* DeviceAc() override;

    virtual bool IsQpll() const = 0;
    // Finds the first divider setting (in list order) that turns the
    // reference clock into the line rate, give or take 1 Hz of reference
    // clock, and writes it into *config: 0. -1 when there is none; *config
    // then holds the last combination tried.
    virtual int FindDividers(quint64 refClock, quint64 lineRate, PllConfig* config);
    // The family's attribute writer; none for a family without one.
    virtual PllAttributes* Attributes();
    // The attribute writer filled for the pair, or null when no setting
    // reaches the line rate or the family has no writer. Owned by the PLL.
    virtual PllAttributes* Configure(quint64 refClock, quint64 lineRate, bool equalizer);

    // Divider lists, walked in list order (RefDiv outermost); all {1} here.
    virtual PllDividers RefClkDividers() const;
    virtual PllDividers FbDividers() const;
    virtual PllDividers Fb45Dividers() const;
    virtual PllDividers PostDividers() const;
    virtual PllDividers OutDividers() const;
    virtual PllDividers LineRateOutDividers() const;  // OutDividers
    // The serial factor between VCO / PostDiv and the line rate: {2}.
    virtual PllDividers RateFactors() const;
    // The family's DRP encoder; none for a family without one.
    virtual DrpEnc* DrpEncoder();

    bool CheckVco(quint64 vco) const;
    bool CheckLineRate(quint64 lineRate, quint32 outDiv) const;
    bool CheckRefClk(quint64 refClock);
    // Appends the DRP writes of the attribute codes for the enabled
    // transceivers; 0, also when the family has no encoder.
    int EncodeDrp(PllAttributes* writer, QVector<quint64>* writes);

protected:
    // The family's members, made by its constructor in this order: limits,
    // attribute writer, DRP encoder. A derived family may replace its base's.
    void SetLimits(std::unique_ptr<DeviceAC> limitsObject);
    void SetAttributes(std::unique_ptr<PllAttributes> writer);
    void SetDrpEncoder(std::unique_ptr<DrpEnc> encoderObject);

private:
    std::unique_ptr<DeviceAC> limits;
    std::unique_ptr<PllAttributes> attributes;
    std::unique_ptr<DrpEnc> encoder;
};

// 1, 2, 3, ..., last: the consecutive divider lists of the families.
PllDividers PllDividerSpan(quint32 first, quint32 last);
