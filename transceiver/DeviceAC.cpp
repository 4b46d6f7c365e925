#include "DeviceAC.h"

#include "FrequencyText.h"

namespace {

// The limits are decimal MHz texts read once; function-local statics are
// initialised once even when several threads ask first.
quint64 RefClkMhz60()
{
    static const quint64 value = ParseMegaText(QStringLiteral("60"));
    return value;
}

quint64 RefClkMhz650()
{
    static const quint64 value = ParseMegaText(QStringLiteral("650"));
    return value;
}

quint64 RefClkMhz660()
{
    static const quint64 value = ParseMegaText(QStringLiteral("660"));
    return value;
}

quint64 RefClkMhz820()
{
    static const quint64 value = ParseMegaText(QStringLiteral("820"));
    return value;
}

// The 7-series GTX inputs: grade 3 parts take faster reference clocks.
quint64 RefClkGtxMax(const QString& speedGrade)
{
    static const quint64 fast = ParseMegaText(QStringLiteral("700"));
    static const quint64 slow = ParseMegaText(QStringLiteral("670"));
    return SpeedGradeHas(speedGrade, '3') ? fast : slow;
}

}  // namespace

bool SpeedGradeHas(const QString& speedGrade, char digit)
{
    return speedGrade.contains(QLatin1Char(digit));
}

DeviceAC::~DeviceAC() = default;

void DeviceAC::SetDevice(const QString& package, const QString& speedGrade, quint32 vccint)
{
    this->package = package;
    this->speedGrade = speedGrade;
    this->vccint = vccint;
}

quint64 DeviceAC_Artix7::MaxRefClk() const { return RefClkMhz660(); }
quint64 DeviceAC_Artix7::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_Kintex7::MaxRefClk() const { return RefClkGtxMax(SpeedGrade()); }
quint64 DeviceAC_Kintex7::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_Virtex7_Gtx::MaxRefClk() const { return RefClkGtxMax(SpeedGrade()); }
quint64 DeviceAC_Virtex7_Gtx::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_Virtex7_Gth::MaxRefClk() const { return RefClkMhz820(); }
quint64 DeviceAC_Virtex7_Gth::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_UltraScale::MaxRefClk() const { return RefClkMhz650(); }
quint64 DeviceAC_UltraScale::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_UltraScalePlus::MaxRefClk() const { return RefClkMhz650(); }
quint64 DeviceAC_UltraScalePlus::MinRefClk() const { return RefClkMhz60(); }

quint64 DeviceAC_Virtex_UltraScale_Gty::MaxRefClk() const { return RefClkMhz820(); }
quint64 DeviceAC_Virtex_UltraScale_Gty::MinRefClk() const { return RefClkMhz60(); }
