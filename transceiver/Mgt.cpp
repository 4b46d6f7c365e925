#include "Mgt.h"

#include "CPll.h"
#include "DeviceAC.h"
#include "MgtInitInfo.h"
#include "QPll.h"
#include "VersalPll.h"

#include "config/CfgDBLinkSettings.h"
#include "config/FpgaFamilyRules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <limits>

namespace {

// Both PLL kinds, in the order tried: the channel PLL first.
QVector<bool> MgtBothKinds()
{
    return {false, true};
}

// "Device not supported yet for MGT configuration."
constexpr int MgtDeviceNotSupported = int(0x80010601);

bool MgtFamilyIn(const QString& family, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (family == QLatin1String(name))
            return true;
    return false;
}

// Appends the rates that the list does not hold yet.
void MgtAppendNew(PllRates* rates, const PllRates& more)
{
    for (const quint64 rate : more)
        if (!rates->contains(rate))
            rates->append(rate);
}

void MgtSort(PllRates* rates, bool descending)
{
    if (descending)
        std::sort(rates->begin(), rates->end(), std::greater<quint64>());
    else
        std::sort(rates->begin(), rates->end());
    rates->erase(std::unique(rates->begin(), rates->end()), rates->end());
}

// A frequency held as a double, as a whole count of Hz: truncated; negative
// values and NaN give 0, values beyond 64 bits the largest count.
quint64 MgtWholeHertz(double hertz)
{
    if (!(hertz > 0.0))
        return 0;
    if (hertz >= 18446744073709551616.0)
        return std::numeric_limits<quint64>::max();
    return quint64(hertz);
}

QByteArray MgtEnableBytes(const std::array<bool, 4>& enables)
{
    QByteArray bytes;
    for (const bool enabled : enables)
        bytes.append(char(enabled ? 1 : 0));
    return bytes;
}

}  // namespace

InitInfo::~InitInfo() = default;

// --- Mgt ---

Mgt::Mgt()
    : fresh(std::make_unique<CfgDBLinkSettings>())
{
}

Mgt::~Mgt() = default;

void Mgt::SetContext(CfgDBLinkSettings* linkSettings)
{
    // The PLL reads the settings it was made with; it must not outlive them
    // when the project's settings are replaced.
    if (linkSettings != context)
        ReleasePll();
    context = linkSettings;
}

void Mgt::ReleasePll()
{
    pll.reset();
}

CfgDBLinkSettings& Mgt::Link() const
{
    return context ? *context : *fresh;
}

void Mgt::HoldPll(std::unique_ptr<PllXil> newPll)
{
    pll = std::move(newPll);
}

// --- MgtXil ---

MgtXilPair MgtXil::Instances()
{
    // The probe's model is made first; at exit the IP's model goes first.
    struct Models
    {
        MgtXilProbe probe;
        std::unique_ptr<MgtXilIP> ip = std::make_unique<MgtXilIP>();
        ~Models() { ip.reset(); }
    };
    static Models models;
    return MgtXilPair{&models.probe, models.ip.get()};
}

void MgtXil::SetModelsCfg(const MgtXilPair& models, CfgDBLinkSettings* linkSettings)
{
    if (models.probe)
        models.probe->SetContext(linkSettings);
    if (models.ip)
        models.ip->SetContext(linkSettings);
}

PllXil* MgtXil::TryKind(bool quadPll)
{
    SetPllKind(quadPll);
    UpdatePll();
    return CurrentPll();
}

QPll* MgtXil::HeldQpll() const
{
    return dynamic_cast<QPll*>(CurrentPll());
}

PllRates MgtXil::RatesOverKinds(const QVector<bool>& kinds, const std::function<PllRates(PllXil&)>& list)
{
    PllRates all;
    for (const bool kind : kinds)
        if (PllXil* pll = TryKind(kind))
            MgtAppendNew(&all, list(*pll));
    return all;
}

bool MgtXil::AnyKind(const QVector<bool>& kinds, const std::function<bool(PllXil&)>& accept)
{
    for (const bool kind : kinds) {
        PllXil* pll = TryKind(kind);
        if (pll && accept(*pll))
            return true;
    }
    return false;
}

void MgtXil::RestoreKind(bool quadPll)
{
    SetPllKind(quadPll);
    UpdatePll();
}

PllRates MgtXil::LineRates()
{
    const bool kind = PllKind();
    PllRates rates = RatesOverKinds(MgtBothKinds(), [](PllXil& pll) { return pll.LineRates(); });
    MgtSort(&rates, true);
    RestoreKind(kind);
    return rates;
}

bool MgtXil::IsLineRateReachable(quint64 lineRate)
{
    const bool kind = PllKind();
    const bool reachable =
        AnyKind(MgtBothKinds(), [lineRate](PllXil& pll) { return pll.IsLineRateReachable(lineRate); });
    RestoreKind(kind);
    return reachable;
}

PllRates MgtXil::RefClocksForLineRate(quint64 lineRate)
{
    PllRates clocks =
        RatesOverKinds(MgtBothKinds(), [lineRate](PllXil& pll) { return pll.RefClocksForLineRate(lineRate); });
    MgtSort(&clocks, false);
    return clocks;
}

void MgtXil::RefClockRange(quint64* minimum, quint64* maximum)
{
    UpdatePll();
    quint64 low = 0;
    quint64 high = 0;
    if (PllXil* pll = CurrentPll()) {
        if (const DeviceAC* limits = pll->DeviceAc()) {
            low = limits->MinRefClk();
            high = limits->MaxRefClk();
        }
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
}

void MgtXil::EncodeDrp(PllAttributes* attributes, QVector<quint64>* writes)
{
    UpdatePll();
    if (PllXil* pll = CurrentPll())
        pll->EncodeDrp(attributes, writes);
}

quint32 MgtXil::QpllIndex() const
{
    const QPll* quad = HeldQpll();
    return PllKind() && quad ? quad->QpllIndex() : 0;
}

quint32 MgtXil::SharedPllIndex() const
{
    const QPll* quad = HeldQpll();
    return quad ? quad->QpllIndex() : 0;
}

QString MgtXil::PllTypeName() const
{
    const PllXil* pll = CurrentPll();
    return pll ? pll->TypeName() : QString();
}

int MgtXil::PllConfiguration(quint64 refClock, quint64 lineRate, PllConfig* config)
{
    UpdatePll();
    PllXil* pll = CurrentPll();
    if (!pll || !config)
        return -1;
    const int result = pll->FindDividers(refClock, lineRate, config);
    config->qpll = PllKind();
    return result;
}

template <class PllClass>
void MgtXil::EnsurePll()
{
    if (dynamic_cast<PllClass*>(CurrentPll()))
        return;
    ReleasePll();
    HoldPll(std::make_unique<PllClass>(Context()));
}

void MgtXil::ChooseGtpPll(const QString& family)
{
    // The GTP has only the quad's two PLLs, whatever kind is wanted.
    if (MgtFamilyIn(family, {"Artix-7", "Artix-7 - Low Voltage", "Artix-7 - Automotive", "Artix-7 - Defense-grade"}))
        EnsurePll<QPll_Artix7>();
    else if (MgtFamilyIn(family, {"Zynq-7000", "Zynq-7000 - Automotive", "Zynq-7000 - Defense-grade"}))
        EnsurePll<QPll_Zynq7000_Artix7>();
}

template <class QuadGth, class QuadOther, class ChannelGth, class ChannelOther>
void MgtXil::EnsurePllOfKind(bool quadPll, bool gth)
{
    if (quadPll && gth)
        EnsurePll<QuadGth>();
    else if (quadPll)
        EnsurePll<QuadOther>();
    else if (gth)
        EnsurePll<ChannelGth>();
    else
        EnsurePll<ChannelOther>();
}

void MgtXil::ChooseGtxGthPll(const QString& family, bool gth, bool quadPll)
{
    if (MgtFamilyIn(family, {"Kintex-7", "Kintex-7 - Low Voltage", "Kintex-7 - Defense-grade",
                             "Kintex-7 - Defense-grade Low Voltage", "Kintex-7 - Automotive"}))
        EnsurePllOfKind<QPll_Kintex7, QPll_Kintex7, CPll_Kintex7, CPll_Kintex7>(quadPll, gth);
    else if (MgtFamilyIn(family, {"Virtex-7", "Virtex-7 - Defense-grade"}))
        EnsurePllOfKind<QPll_Virtex7_Gth, QPll_Virtex7_Gtx, CPll_Virtex7_Gth, CPll_Virtex7_Gtx>(quadPll, gth);
    else if (MgtFamilyIn(family, {"Zynq-7000", "Zynq-7000 - Automotive", "Zynq-7000 - Defense-grade"}))
        EnsurePllOfKind<QPll_Zynq7000_Kintex7, QPll_Zynq7000_Kintex7, CPll_Zynq7000_Kintex7,
                        CPll_Zynq7000_Kintex7>(quadPll, gth);
}

void MgtXil::ChooseUltraScalePll(const QString& family, const InitInfo& info, bool quadPll)
{
    const bool gth = dynamic_cast<const InitInfo_Gthu*>(&info) != nullptr;
    if (MgtFamilyIn(family, {"Kintex UltraScale", "Kintex UltraScale ES2", "Kintex UltraScale - Defense-grade",
                             "Kintex UltraScale - Space-grade"})) {
        EnsurePllOfKind<QPll_Kintex_UltraScale_Gth, QPll_Kintex_UltraScale_Gty, CPll_Kintex_UltraScale_Gth,
                        CPll_Kintex_UltraScale_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Virtex UltraScale", "Virtex UltraScale ES1", "Virtex UltraScale ES2"})) {
        EnsurePllOfKind<QPll_Virtex_UltraScale_Gth, QPll_Virtex_UltraScale_Gty, CPll_Virtex_UltraScale_Gth,
                        CPll_Virtex_UltraScale_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Artix UltraScale+"})) {
        EnsurePllOfKind<QPll_Artix_UltraScalePlus_Gth, QPll_Artix_UltraScalePlus_Gty,
                        CPll_Artix_UltraScalePlus_Gth, CPll_Artix_UltraScalePlus_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Kintex UltraScale+", "Kintex UltraScale+ - Defense-grade"})) {
        EnsurePllOfKind<QPll_Kintex_UltraScalePlus_Gth, QPll_Kintex_UltraScalePlus_Gty,
                        CPll_Kintex_UltraScalePlus_Gth, CPll_Kintex_UltraScalePlus_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Virtex UltraScale+", "Virtex UltraScale+ ES1", "Virtex UltraScale+ ES2",
                                    "Virtex UltraScale+ HBM ES1", "Virtex UltraScale+ HBM",
                                    "Virtex UltraScale+ - Defense-grade", "Virtex UltraScale+ HBM - Defense-grade",
                                    "Virtex UltraScale+ 58G", "Virtex UltraScale+ 58G ES1"})) {
        // These parts have GTY transceivers only.
        EnsurePllOfKind<QPll_Virtex_UltraScalePlus_Gty, QPll_Virtex_UltraScalePlus_Gty,
                        CPll_Virtex_UltraScalePlus_Gty, CPll_Virtex_UltraScalePlus_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Zynq UltraScale+", "Zynq UltraScale+ - Automotive", "Zynq UltraScale+ ES2",
                                    "Zynq UltraScale+ RFSoC ES1", "Zynq UltraScale+ RFSoC",
                                    "Zynq UltraScale+ - Defense-grade", "Zynq UltraScale+ RFSoC - Defense-grade"})) {
        EnsurePllOfKind<QPll_Zynq_UltraScalePlus_Gth, QPll_Zynq_UltraScalePlus_Gty, CPll_Zynq_UltraScalePlus_Gth,
                        CPll_Zynq_UltraScalePlus_Gty>(quadPll, gth);
    } else if (MgtFamilyIn(family, {"Versal AI Core", "Versal AI Edge", "Versal HBM", "Versal Premium",
                                    "Versal Prime", "Versal AI Core - Space-grade", "Versal AI Core - Defense-grade",
                                    "Versal Prime - Defense-grade", "Versal Premium - Defense-grade"})) {
        // Any type other than GTY and GTYP (GTH too) takes the GTM's PLLs.
        if (dynamic_cast<const InitInfo_Gtyu*>(&info))
            EnsurePllOfKind<LCPLL_Versal_Gty, LCPLL_Versal_Gty, RPLL_Versal_Gty, RPLL_Versal_Gty>(quadPll, false);
        else if (dynamic_cast<const InitInfo_Gtypu*>(&info))
            EnsurePllOfKind<LCPLL_Versal_Gtyp, LCPLL_Versal_Gtyp, RPLL_Versal_Gtyp, RPLL_Versal_Gtyp>(quadPll,
                                                                                                     false);
        else
            EnsurePllOfKind<LCPLL_Versal_Gtm, LCPLL_Versal_Gtm, RPLL_Versal_Gtm, RPLL_Versal_Gtm>(quadPll, false);
    }
}

int MgtXil::SetupPll(const InitInfo& info)
{
    const bool quadPll = info.QuadPll() != 0;
    if (dynamic_cast<const InitInfo_Gtp*>(&info))
        ChooseGtpPll(info.Family());
    else if (dynamic_cast<const InitInfo_GtxGth*>(&info))
        ChooseGtxGthPll(info.Family(), dynamic_cast<const InitInfo_Gth*>(&info) != nullptr, quadPll);
    else if (dynamic_cast<const InitInfo_GthuGtyuGtypuGtmu*>(&info))
        ChooseUltraScalePll(info.Family(), info, quadPll);
    else
        return MgtDeviceNotSupported;

    // A family outside the table keeps the PLL held before, if any.
    PllXil* pll = CurrentPll();
    if (!pll)
        return 0;
    pll->SetPackage(info.Package());
    pll->SetSpeedGrade(info.SpeedGrade());
    pll->SetTransceiverEnables(info.Enables());
    pll->SetRefClock(MgtWholeHertz(info.RefClock()));
    // A low-voltage device runs the PLL below the class's own voltage; the
    // class's voltage comes back when the device changes.
    pll->SetVccint(qMin(info.Vccint(), pll->NominalVccint()));
    if (QPll* quad = HeldQpll())
        quad->SetQpllIndex(QpllIndex());
    pll->SetIpSide(info.IpSide() != 0);
    pll->DeviceAc();
    return 0;
}

// --- MgtXilIP ---

void MgtXilIP::SetPllKind(bool quadPll)
{
    Link().Upstream().SetModelUpstream(quadPll);
}

bool MgtXilIP::PllKind() const
{
    return Link().Upstream().ModelUpstream();
}

int MgtXilIP::UpdatePll()
{
    const CfgDBLinkSettings& link = Link();
    const QString& family = link.Fpga().Family();
    const QString& type = link.Upstream().MGTType();
    std::unique_ptr<InitInfo> info;
    if (Is7SeriesFamily(family)) {
        if (type == QLatin1String("GTP")) {
            info = std::make_unique<InitInfo_Gtp>();
        } else if (type == QLatin1String("GTH")) {
            info = std::make_unique<InitInfo_Gth>();
            info->SetQuadPll(PllKind());
        } else if (type == QLatin1String("GTX")) {
            info = std::make_unique<InitInfo_Gtx>();
            info->SetQuadPll(PllKind());
        }
    } else if (IsUltraScaleFamily(family) || IsUltraScalePlusFamily(family) || IsVersalFamily(family)) {
        if (type == QLatin1String("GTH"))
            info = std::make_unique<InitInfo_Gthu>();
        else if (type == QLatin1String("GTY"))
            info = std::make_unique<InitInfo_Gtyu>();
        else if (type == QLatin1String("GTYP"))
            info = std::make_unique<InitInfo_Gtypu>();
        else if (type == QLatin1String("GTM"))
            info = std::make_unique<InitInfo_Gtmu>();
        if (info)
            info->SetQuadPll(PllKind());
    }
    if (!info)
        return 0;

    info->SetFamily(family);
    info->SetPackage(link.Fpga().Package());
    info->SetSpeedGrade(link.Fpga().SpeedGrade());
    info->SetEnables(MgtEnableBytes(link.Upstream().MgtEnables()));
    info->SetRefClock(link.RefClock().Frequency());
    info->SetIpSide(1);
    qint32 lowVoltage = 0;
    if (IsLowVoltageFamily(family, &lowVoltage))
        info->SetVccint(quint32(lowVoltage));
    SetupPll(*info);
    return 0;
}

QVector<bool> MgtXilIP::ChosenKinds() const
{
    switch (Link().RefClock().XilPllType()) {
    case 0:
        return MgtBothKinds();
    case 1:
        return {false};
    case 2:
        return {true};
    default:
        return {};
    }
}

PllRates MgtXilIP::LineRates()
{
    const bool kind = PllKind();
    // Refreshed first, so that a side that has not been asked before
    // answers for the current settings.
    UpdatePll();
    PllRates rates;
    if (PllXil* current = CurrentPll()) {
        const QVector<bool> kinds = ChosenKinds();
        // A choice of no known kind lists the current PLL's rates.
        rates = kinds.isEmpty() ? current->LineRates()
                                : RatesOverKinds(kinds, [](PllXil& pll) { return pll.LineRates(); });
    }
    MgtSort(&rates, true);
    RestoreKind(kind);
    return rates;
}

bool MgtXilIP::IsLineRateReachable(quint64 lineRate)
{
    const bool kind = PllKind();
    UpdatePll();
    const bool reachable = CurrentPll() && AnyKind(ChosenKinds(), [lineRate](PllXil& pll) {
                               return pll.IsLineRateReachable(lineRate);
                           });
    RestoreKind(kind);
    return reachable;
}

PllRates MgtXilIP::RefClocksForLineRate(quint64 lineRate)
{
    UpdatePll();
    if (!CurrentPll())
        return {};
    PllRates clocks =
        RatesOverKinds(ChosenKinds(), [lineRate](PllXil& pll) { return pll.RefClocksForLineRate(lineRate); });
    MgtSort(&clocks, false);
    return clocks;
}

PllAttributes* MgtXilIP::SelectPll(quint64 refClock, quint64 lineRate)
{
    PllAttributes* attributes = nullptr;
    AnyKind(ChosenKinds(), [&](PllXil& pll) {
        attributes = pll.Configure(refClock, lineRate, false);
        return attributes != nullptr;
    });
    return attributes;
}

// --- MgtXilProbe ---

void MgtXilProbe::SetPllKind(bool quadPll)
{
    Link().Upstream().SetModelProbe(quadPll);
}

bool MgtXilProbe::PllKind() const
{
    return Link().Upstream().ModelProbe();
}

int MgtXilProbe::UpdatePll()
{
    // The probe's own part, whatever the project's device.
    InitInfo_GthuGtyuGtypuGtmu info;
    info.SetFamily(QStringLiteral("Kintex UltraScale+"));
    info.SetPackage(QStringLiteral("ffvb676"));
    info.SetSpeedGrade(QStringLiteral("-2"));
    info.SetEnables(QByteArray(4, char(1)));
    info.SetRefClock(refClock);
    info.SetIpSide(0);
    info.SetQuadPll(PllKind());
    return SetupPll(info);
}

PllAttributes* MgtXilProbe::SelectPll(quint64 refClock, quint64 lineRate)
{
    const bool dfe = equalizer != 0;
    PllAttributes* attributes = nullptr;
    AnyKind(MgtBothKinds(), [&](PllXil& pll) {
        attributes = pll.Configure(refClock, lineRate, dfe);
        return attributes != nullptr;
    });
    return attributes;
}
