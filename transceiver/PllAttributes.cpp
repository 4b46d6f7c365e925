#include "PllAttributes.h"

quint64 AutoDownstreamRate(quint64 lineRate)
{
    quint64 rate = lineRate;
    while (rate != 0) {
        if (rate <= Q_UINT64_C(1563000000)) {
            while (rate != 0 && rate <= Q_UINT64_C(650000000))
                rate *= 2;
            return rate;
        }
        rate /= 2;
    }
    return 0;
}

PllAttributes::PllAttributes(const PllLinkContext* context)
    : context(context)
{
}

PllAttributes::~PllAttributes() = default;

void PllAttributes::Compute(const PllConfig& setting)
{
    const double rate = PllLinkSettings(context).symLink ? DividedDownstreamRate(setting.lineRate)
                                                         : double(AutoDownstreamRate(setting.lineRate));
    downstreamRate = rate / 1e6;
}

double PllAttributes::DividedDownstreamRate(quint64 lineRate) const
{
    // The project never stores a division of 0; a damaged value must not
    // divide by zero.
    const quint32 division = qMax(PllLinkSettings(context).linkRateDivision, 1u);
    return double(lineRate / division);
}
