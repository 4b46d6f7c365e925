#include "SingleIpCrossTriggerClockFreq.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBLinkSettings.h"

#include <algorithm>

namespace {

struct PllRow
{
    double refClock;
    double outputs[4];
};

// The outputs the cross-trigger PLL can make per reference clock. For 480 MHz
// the third output is 480, not 468.
const PllRow PllRows[] = {
    {100.0, {150.0, 300.0, 450.0, 600.0}},
    {125.0, {156.25, 312.5, 468.75, 625.0}},
    {156.25, {156.25, 312.5, 468.75, 625.0}},
    {161.1328125, {161.1328125, 322.265625, 483.3984375, 644.53125}},
    {250.0, {156.25, 312.5, 468.75, 625.0}},
    {312.5, {156.25, 312.5, 468.75, 625.0}},
    {322.265625, {161.1328125, 322.265625, 483.3984375, 644.53125}},
    {480.0, {156.0, 312.0, 480.0, 624.0}},
    {644.53125, {161.1328125, 322.265625, 483.3984375, 644.53125}},
};

const int CtClkTypeId = qRegisterMetaType<SingleIpCrossTriggerClockFreq::CtClk>(
    "SingleIpCrossTriggerClockFreq::CtClk");

}  // namespace

SingleIpCrossTriggerClockFreq::SingleIpCrossTriggerClockFreq(CfgDBLinkSettings* linkSettings,
                                                             QList<CfgDBCaptureUnit*>* captureUnits)
    : m_linkSettings(linkSettings),
      m_upstream(linkSettings ? &linkSettings->Upstream() : nullptr),
      m_refClock(linkSettings ? &linkSettings->RefClock() : nullptr),
      m_captureUnits(captureUnits)
{
    Q_UNUSED(CtClkTypeId);
}

QList<SingleIpCrossTriggerClockFreq::CtClk> SingleIpCrossTriggerClockFreq::SamplingFrequencies() const
{
    QList<CtClk> clocks;
    if (!m_captureUnits)
        return clocks;
    for (int i = 0; i < m_captureUnits->size(); ++i) {
        const CfgDBCaptureUnit* unit = m_captureUnits->at(i);
        if (!unit || unit->SamplingFrequency() == 0)
            continue;
        CtClk clock;
        clock.type = CtClk::Sampling;
        clock.index = i;
        clock.frequency = double(unit->SamplingFrequency()) / 1000000.0;
        clocks.append(clock);
    }
    std::stable_sort(clocks.begin(), clocks.end(),
                     [](const CtClk& a, const CtClk& b) { return a.frequency > b.frequency; });
    return clocks;
}

SingleIpCrossTriggerClockFreq::CtClk SingleIpCrossTriggerClockFreq::Fastest(const QList<CtClk>& clocks)
{
    CtClk best;
    for (const CtClk& clock : clocks)
        if (best.IsNone() || clock.frequency > best.frequency)
            best = clock;
    return best;
}

void SingleIpCrossTriggerClockFreq::BuildPllRanges()
{
    for (const PllRow& row : PllRows) {
        PllRange range;
        range.refClock = row.refClock;
        for (double output : row.outputs)
            range.frequencies.append(output);
        m_pllRanges.append(range);
    }
}

ZarResV<SingleIpCrossTriggerClockFreq::PllRange> SingleIpCrossTriggerClockFreq::PllRangeFor(double refClockHz) const
{
    ZarResV<PllRange> result;
    const double refClockMHz = refClockHz / 1000000.0;
    for (const PllRange& range : m_pllRanges)
        if (range.refClock == refClockMHz) {
            result.value = range;
            break;
        }
    return result;
}

QList<SingleIpCrossTriggerClockFreq::CtClk> SingleIpCrossTriggerClockFreq::PllFrequencies()
{
    QList<CtClk> clocks;
    if (m_pllRanges.isEmpty())
        BuildPllRanges();
    if (!m_refClock)
        return clocks;
    const ZarResV<PllRange> range = PllRangeFor(m_refClock->Frequency());
    for (int i = 0; i < range.value.frequencies.size(); ++i) {
        CtClk clock;
        clock.type = CtClk::Pll;
        clock.frequency = range.value.frequencies.at(i);
        clock.pll = i > 0;
        clock.pllIndex = i;
        clocks.append(clock);
    }
    return clocks;
}

double SingleIpCrossTriggerClockFreq::LinkUserClock() const
{
    if (!m_refClock)
        return 0.0;
    const quint64 lineRate = m_refClock->LineRate();
    const qint32 width = CfgDBUpstream::UserDataWidth(lineRate);
    if (width <= 0)
        return 0.0;
    const quint64 hertz = lineRate / quint64(width);
    return double(hertz) / 1000000.0;
}

QList<SingleIpCrossTriggerClockFreq::CtClk> SingleIpCrossTriggerClockFreq::Candidates()
{
    const CtClk best = Fastest(SamplingFrequencies());

    QList<CtClk> extra;
    CtClk link;
    link.type = CtClk::LinkUser;
    link.frequency = LinkUserClock();
    extra.append(link);
    extra.append(PllFrequencies());

    QList<CtClk> candidates;
    candidates.append(best);
    const double floor = MinMultiplier * best.frequency;
    for (const CtClk& clock : extra)
        if (clock.frequency > floor)
            candidates.append(clock);
    return candidates;
}

bool SingleIpCrossTriggerClockFreq::SelectWithLimit(const QList<CtClk>& candidates, double fmax, double limit,
                                                    CtClk& chosen) const
{
    for (int m = MaxMultiplier; m >= MinMultiplier; --m) {
        const double product = m * fmax;
        if (product > limit)
            continue;
        for (const CtClk& clock : candidates)
            if (clock.frequency > product) {
                if (clock.frequency <= limit) {
                    chosen = clock;
                    return true;
                }
                break;
            }
    }
    return false;
}

SingleIpCrossTriggerClockFreq::CtClk SingleIpCrossTriggerClockFreq::Select(const QList<CtClk>& candidates)
{
    const QList<CtClk> sampling = SamplingFrequencies();
    if (candidates.isEmpty() || sampling.isEmpty())
        return CtClk();

    const double fmax = Fastest(sampling).frequency;
    if (candidates.first().type == CtClk::Sampling && sampling.size() == 1)
        return candidates.first();

    CtClk chosen;
    if (SelectWithLimit(candidates, fmax, FirstFrequencyLimit, chosen))
        return chosen;
    if (SelectWithLimit(candidates, fmax, SecondFrequencyLimit, chosen))
        return chosen;
    return CtClk();
}
