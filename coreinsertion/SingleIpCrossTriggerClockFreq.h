// The clock of one debug IP's cross-triggering counter: it must run faster
// than every capture unit's sampling clock. The solver lists the clocks that
// can serve (the sampling clocks, the upstream link's user clock, and the
// outputs of the cross-trigger PLL fed by the link's reference clock) and
// picks one. It reads the project records and changes nothing.
#pragma once

#include <QList>
#include <QMetaType>

#include "common/ZarRes.h"

class CfgDBCaptureUnit;
class CfgDBLinkSettings;
class CfgDBRefClock;
class CfgDBUpstream;

class SingleIpCrossTriggerClockFreq
{
public:
    // One candidate clock; kept by the capture units page in its combo box.
    struct CtClk
    {
        enum Type { None = -1, Sampling = 0, Pll = 1, LinkUser = 2 };

        int type = None;
        int index = 0;           // the capture unit's position, for a sampling clock
        double frequency = 0.0;  // MHz
        bool pll = false;        // PLL outputs after the first of their set
        int pllIndex = 0;        // position of a PLL output in its set, 0 to 3

        bool IsNone() const { return type == None; }
        bool operator==(const CtClk& other) const
        {
            return type == other.type && index == other.index && frequency == other.frequency &&
                   pll == other.pll && pllIndex == other.pllIndex;
        }
    };

    // The four outputs (MHz, ascending) that the PLL makes from one
    // reference clock (MHz).
    struct PllRange
    {
        double refClock = 0.0;
        QList<double> frequencies;
    };

    static constexpr int MinMultiplier = 1;
    static constexpr int MaxMultiplier = 4;
    static constexpr double FirstFrequencyLimit = 500.0;
    static constexpr double SecondFrequencyLimit = 750.0;

    // Neither is owned; the list is the IP's capture units in order.
    SingleIpCrossTriggerClockFreq(CfgDBLinkSettings* linkSettings, QList<CfgDBCaptureUnit*>* captureUnits);

    // The fastest sampling clock (the none value when no unit has one), then
    // the link user clock and the PLL outputs that are faster than it.
    QList<CtClk> Candidates();
    // The first candidate above the largest multiple (4 down to 1) of the
    // fastest sampling clock that still leaves one at or below 500 MHz,
    // failing that 750 MHz; a lone sampling unit keeps its own clock. The
    // none value when nothing fits.
    CtClk Select(const QList<CtClk>& candidates);

    // The units' sampling clocks, fastest first.
    QList<CtClk> SamplingFrequencies() const;
    // The first entry of the highest frequency; the none value for none.
    static CtClk Fastest(const QList<CtClk>& clocks);
    // The PLL outputs for the link's reference clock; none when the
    // reference clock is not in the table.
    QList<CtClk> PllFrequencies();
    // The table row of a reference clock (Hz), compared exactly; the empty
    // range when there is none. The result never holds an entry.
    ZarResV<PllRange> PllRangeFor(double refClockHz) const;
    // Appends the table's rows.
    void BuildPllRanges();

    // The link user clock in MHz: the line rate over the user data width,
    // in whole hertz.
    double LinkUserClock() const;

private:
    bool SelectWithLimit(const QList<CtClk>& candidates, double fmax, double limit, CtClk& chosen) const;

    CfgDBLinkSettings* m_linkSettings;
    CfgDBUpstream* m_upstream;
    CfgDBRefClock* m_refClock;
    QList<CfgDBCaptureUnit*>* m_captureUnits;
    QList<PllRange> m_pllRanges;
};

Q_DECLARE_METATYPE(SingleIpCrossTriggerClockFreq::CtClk)
