#include "ZarTest.h"

#include "PllTestFactory.h"

#include "transceiver/DrpEnc.h"
#include "transceiver/Mgt.h"
#include "transceiver/MgtInitInfo.h"
#include "transceiver/PllAttributes.h"

#include "config/CfgDBLinkSettings.h"

#include <typeinfo>

namespace {

// A project's link settings for a device and transceiver type.
void SetDevice(CfgDBLinkSettings* link, const QString& family, const QString& type,
               const QString& speedGrade = QStringLiteral("-2"), const QString& package = QString())
{
    link->Fpga().SetFamily(family);
    link->Fpga().SetSpeedGrade(speedGrade);
    link->Fpga().SetPackage(package);
    link->Upstream().SetMGTType(type);
}

// A Kintex-7 of grade 2 in a flip-chip package: its quad PLL reaches
// 10.3125 Gb/s, its channel PLL no more than 6.6 Gb/s.
void SetKintex7Ff(CfgDBLinkSettings* link)
{
    SetDevice(link, QStringLiteral("Kintex-7"), QStringLiteral("GTX"), QStringLiteral("-2"), QStringLiteral("ffg900"));
}

// Whether the side holds a PLL of exactly the named class ("" for none).
bool Holds(const Mgt& side, const QString& pllClass)
{
    if (pllClass.isEmpty())
        return side.CurrentPll() == nullptr;
    const auto prototype = MakeTestPll(pllClass);
    return prototype && side.CurrentPll() && typeid(*side.CurrentPll()) == typeid(*prototype);
}

// The union of two lists, each rate once, in the given order.
PllRates Union(const PllRates& first, const PllRates& second, bool descending)
{
    PllRates all = first + second;
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (descending)
        std::reverse(all.begin(), all.end());
    return all;
}

PllRates RatesOf(const QString& pllClass, quint64 refClock, const QString& package = QString())
{
    return MakeTestPll(pllClass, QStringLiteral("-2"), refClock, package)->LineRates();
}

}  // namespace

class SideModelsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The PLL class that the IP side holds for a family, a transceiver type
    // and a PLL kind.
    void familyTable_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("quadPll");
        QTest::addColumn<QString>("pllClass");
        QTest::newRow("GTP: the quad whatever the kind") << "Artix-7" << "GTP" << false << "QPll_Artix7";
        QTest::newRow("GTP, quad kind") << "Artix-7 - Automotive" << "GTP" << true << "QPll_Artix7";
        QTest::newRow("Zynq-7000 GTP") << "Zynq-7000" << "GTP" << false << "QPll_Zynq7000_Artix7";
        QTest::newRow("Kintex-7 channel") << "Kintex-7" << "GTX" << false << "CPll_Kintex7";
        QTest::newRow("Kintex-7 low voltage quad") << "Kintex-7 - Low Voltage" << "GTX" << true << "QPll_Kintex7";
        QTest::newRow("Virtex-7 GTH quad") << "Virtex-7" << "GTH" << true << "QPll_Virtex7_Gth";
        QTest::newRow("Virtex-7 GTH channel") << "Virtex-7" << "GTH" << false << "CPll_Virtex7_Gth";
        QTest::newRow("Virtex-7 GTX quad") << "Virtex-7 - Defense-grade" << "GTX" << true << "QPll_Virtex7_Gtx";
        QTest::newRow("Virtex-7 GTX channel") << "Virtex-7" << "GTX" << false << "CPll_Virtex7_Gtx";
        QTest::newRow("Zynq-7000 GTX channel") << "Zynq-7000" << "GTX" << false << "CPll_Zynq7000_Kintex7";
        QTest::newRow("Zynq-7000 GTX quad") << "Zynq-7000 - Automotive" << "GTX" << true << "QPll_Zynq7000_Kintex7";
        QTest::newRow("Kintex UltraScale GTH quad")
            << "Kintex UltraScale" << "GTH" << true << "QPll_Kintex_UltraScale_Gth";
        QTest::newRow("Kintex UltraScale GTY channel")
            << "Kintex UltraScale - Space-grade" << "GTY" << false << "CPll_Kintex_UltraScale_Gty";
        QTest::newRow("Virtex UltraScale GTY channel")
            << "Virtex UltraScale ES2" << "GTY" << false << "CPll_Virtex_UltraScale_Gty";
        QTest::newRow("Virtex UltraScale GTH quad")
            << "Virtex UltraScale" << "GTH" << true << "QPll_Virtex_UltraScale_Gth";
        QTest::newRow("Artix UltraScale+ GTH quad")
            << "Artix UltraScale+" << "GTH" << true << "QPll_Artix_UltraScalePlus_Gth";
        QTest::newRow("Artix UltraScale+ GTY channel")
            << "Artix UltraScale+" << "GTY" << false << "CPll_Artix_UltraScalePlus_Gty";
        QTest::newRow("Kintex UltraScale+ GTY quad")
            << "Kintex UltraScale+ - Defense-grade" << "GTY" << true << "QPll_Kintex_UltraScalePlus_Gty";
        QTest::newRow("Virtex UltraScale+ GTH gets the GTY quad")
            << "Virtex UltraScale+" << "GTH" << true << "QPll_Virtex_UltraScalePlus_Gty";
        QTest::newRow("Virtex UltraScale+ GTH gets the GTY channel PLL")
            << "Virtex UltraScale+ HBM" << "GTH" << false << "CPll_Virtex_UltraScalePlus_Gty";
        QTest::newRow("Zynq UltraScale+ GTH channel")
            << "Zynq UltraScale+ RFSoC" << "GTH" << false << "CPll_Zynq_UltraScalePlus_Gth";
        QTest::newRow("Zynq UltraScale+ GTY quad")
            << "Zynq UltraScale+" << "GTY" << true << "QPll_Zynq_UltraScalePlus_Gty";
        QTest::newRow("Versal GTY LCPLL") << "Versal Premium" << "GTY" << true << "LCPLL_Versal_Gty";
        QTest::newRow("Versal GTYP RPLL") << "Versal Prime" << "GTYP" << false << "RPLL_Versal_Gtyp";
        QTest::newRow("Versal GTYP LCPLL") << "Versal HBM" << "GTYP" << true << "LCPLL_Versal_Gtyp";
        QTest::newRow("Versal GTH gets the GTM LCPLL") << "Versal AI Core" << "GTH" << true << "LCPLL_Versal_Gtm";
        QTest::newRow("Versal GTH gets the GTM RPLL") << "Versal AI Edge" << "GTH" << false << "RPLL_Versal_Gtm";
        QTest::newRow("Versal GTM RPLL") << "Versal Premium - Defense-grade" << "GTM" << false << "RPLL_Versal_Gtm";
        QTest::newRow("a family outside the table") << "Spartan-7" << "GTX" << false << "";
        QTest::newRow("a type the series lacks") << "Kintex-7" << "GTY" << true << "";
        QTest::newRow("GTP on UltraScale") << "Kintex UltraScale" << "GTP" << true << "";
        QTest::newRow("a family named in another case") << "kintex-7" << "GTX" << false << "";
    }
    void familyTable()
    {
        QFETCH(QString, family);
        QFETCH(QString, type);
        QFETCH(bool, quadPll);
        QFETCH(QString, pllClass);
        CfgDBLinkSettings link;
        SetDevice(&link, family, type);
        MgtXilIP ip;
        ip.SetContext(&link);
        ip.SetPllKind(quadPll);
        QCOMPARE(ip.UpdatePll(), 0);
        QVERIFY(Holds(ip, pllClass));
        QCOMPARE(link.Upstream().ModelUpstream(), quadPll);
    }

    // A family outside the table leaves a side without a PLL empty-handed,
    // and one that held a PLL keeps it.
    void familyOutsideTheTable()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Spartan-7"), QStringLiteral("GTX"));
        MgtXilIP ip;
        ip.SetContext(&link);
        QVERIFY(ip.LineRates().isEmpty());
        PllConfig config;
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(125000000), Q_UINT64_C(6250000000), &config), -1);
        QCOMPARE(ip.PllTypeName(), QString());
        QVERIFY(!ip.IsLineRateReachable(Q_UINT64_C(6250000000)));
        QVERIFY(!ip.SelectPll(Q_UINT64_C(125000000), Q_UINT64_C(6250000000)));
        quint64 low = 1;
        quint64 high = 1;
        ip.RefClockRange(&low, &high);
        QCOMPARE(low, Q_UINT64_C(0));
        QCOMPARE(high, Q_UINT64_C(0));

        // SelectPll left the side on the quad kind, the last one it tried.
        QVERIFY(ip.PllKind());
        link.Fpga().SetFamily(QStringLiteral("Kintex-7"));
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(125000000), Q_UINT64_C(6250000000), &config), 0);
        QVERIFY(Holds(ip, QStringLiteral("QPll_Kintex7")));
        link.Fpga().SetFamily(QStringLiteral("Spartan-7"));
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(125000000), Q_UINT64_C(6250000000), &config), 0);
        QVERIFY(Holds(ip, QStringLiteral("QPll_Kintex7")));
        QCOMPARE(ip.PllTypeName(), QStringLiteral("QPLL"));
        QVERIFY(!ip.LineRates().isEmpty());
    }

    // A PLL of a class derived from the wanted one is kept; the other way
    // round a new one is made.
    void derivedClassIsKept()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Zynq UltraScale+"), QStringLiteral("GTH"));
        MgtXilIP ip;
        ip.SetContext(&link);
        ip.UpdatePll();
        const PllXil* zynq = ip.CurrentPll();
        QVERIFY(Holds(ip, QStringLiteral("CPll_Zynq_UltraScalePlus_Gth")));
        link.Fpga().SetFamily(QStringLiteral("Kintex UltraScale+"));
        ip.UpdatePll();
        QCOMPARE(ip.CurrentPll(), zynq);
        QVERIFY(Holds(ip, QStringLiteral("CPll_Zynq_UltraScalePlus_Gth")));
        link.Fpga().SetFamily(QStringLiteral("Zynq UltraScale+"));
        link.Upstream().SetMGTType(QStringLiteral("GTY"));
        ip.UpdatePll();
        QVERIFY(Holds(ip, QStringLiteral("CPll_Zynq_UltraScalePlus_Gty")));
    }

    // The PLL gets the device and the link's settings on every refresh.
    void pllFollowsTheSettings()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Kintex UltraScale"), QStringLiteral("GTH"), QStringLiteral("-1"),
                  QStringLiteral("ffva1156"));
        link.RefClock().SetFrequency(156.25e6);
        link.Upstream().SetMgtEnabled(1, false);
        MgtXilIP ip;
        ip.SetContext(&link);
        ip.UpdatePll();
        const PllXil* pll = ip.CurrentPll();
        QVERIFY(pll);
        QCOMPARE(pll->RefClock(), Q_UINT64_C(156250000));
        QCOMPARE(pll->SpeedGrade(), QStringLiteral("-1"));
        QCOMPARE(pll->Package(), QStringLiteral("ffva1156"));
        QCOMPARE(pll->TransceiverEnables(), QByteArray("\x01\x00\x01\x01", 4));
        QVERIFY(pll->IsIpSide());
        QCOMPARE(pll->Vccint(), 1000u);
        link.RefClock().SetFrequency(125000000.9);
        ip.UpdatePll();
        QCOMPARE(pll->RefClock(), Q_UINT64_C(125000000));
    }

    // A low-voltage 7-series device runs its PLL at 900 mV: the Artix-7 GTP
    // quad then reaches 3.75 Gb/s at output divider 1, not 6.6 Gb/s. The
    // class's own voltage comes back with another device.
    void lowVoltageDevice()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Artix-7 - Low Voltage"), QStringLiteral("GTP"), QStringLiteral("-2L"));
        link.RefClock().SetFrequency(156.25e6);
        MgtXilIP ip;
        ip.SetContext(&link);
        const PllRates low = ip.LineRates();
        QCOMPARE(ip.CurrentPll()->Vccint(), 900u);
        QVERIFY(!low.isEmpty());
        QVERIFY(low.first() <= Q_UINT64_C(3750000000));
        QVERIFY(!ip.IsLineRateReachable(Q_UINT64_C(6250000000)));

        link.Fpga().SetFamily(QStringLiteral("Artix-7"));
        QVERIFY(ip.LineRates().contains(Q_UINT64_C(6250000000)));
        QCOMPARE(ip.CurrentPll()->Vccint(), 1000u);

        // The quads that run at 900 mV keep it on a normal device.
        SetDevice(&link, QStringLiteral("Kintex UltraScale+"), QStringLiteral("GTY"));
        ip.SetPllKind(true);
        ip.UpdatePll();
        QCOMPARE(ip.CurrentPll()->Vccint(), 900u);
    }

    // The user's PLL choice decides which kinds the IP side lists; the
    // side's kind is what it was before.
    void lineRatesByPllType_data()
    {
        QTest::addColumn<int>("pllType");
        QTest::addColumn<bool>("kindBefore");
        QTest::newRow("automatic") << 0 << true;
        QTest::newRow("channel PLL") << 1 << true;
        QTest::newRow("quad PLL") << 2 << false;
        QTest::newRow("unknown: the current PLL") << 7 << true;
    }
    void lineRatesByPllType()
    {
        QFETCH(int, pllType);
        QFETCH(bool, kindBefore);
        CfgDBLinkSettings link;
        SetKintex7Ff(&link);
        link.RefClock().SetFrequency(156.25e6);
        link.RefClock().SetXilPllType(pllType);
        MgtXilIP ip;
        ip.SetContext(&link);
        ip.SetPllKind(kindBefore);
        const PllRates channel = RatesOf(QStringLiteral("CPll_Kintex7"), Q_UINT64_C(156250000));
        const PllRates quad = RatesOf(QStringLiteral("QPll_Kintex7"), Q_UINT64_C(156250000), QStringLiteral("ffg900"));
        const PllRates expected = pllType == 0 ? Union(channel, quad, true)
                                  : pllType == 1 ? channel
                                  : pllType == 2 ? quad
                                  : kindBefore   ? quad
                                                 : channel;
        QCOMPARE(ip.LineRates(), expected);
        QCOMPARE(ip.PllKind(), kindBefore);
        QVERIFY(Holds(ip, kindBefore ? QStringLiteral("QPll_Kintex7") : QStringLiteral("CPll_Kintex7")));
    }

    // Which kinds may reach a line rate: 10.3125 Gb/s only the quad PLL
    // reaches, 6.25 Gb/s both.
    void lineRateReachableByPllType_data()
    {
        QTest::addColumn<int>("pllType");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("automatic, quad only") << 0 << Q_UINT64_C(10312500000) << true;
        QTest::newRow("channel PLL, quad only") << 1 << Q_UINT64_C(10312500000) << false;
        QTest::newRow("quad PLL, quad only") << 2 << Q_UINT64_C(10312500000) << true;
        QTest::newRow("channel PLL, both") << 1 << Q_UINT64_C(6250000000) << true;
        QTest::newRow("unknown choice") << 3 << Q_UINT64_C(6250000000) << false;
        QTest::newRow("automatic, neither") << 0 << Q_UINT64_C(20000000000) << false;
    }
    void lineRateReachableByPllType()
    {
        QFETCH(int, pllType);
        QFETCH(quint64, lineRate);
        QFETCH(bool, reachable);
        CfgDBLinkSettings link;
        SetKintex7Ff(&link);
        link.RefClock().SetXilPllType(pllType);
        MgtXilIP ip;
        ip.SetContext(&link);
        QCOMPARE(ip.IsLineRateReachable(lineRate), reachable);
        QVERIFY(!ip.PllKind());
    }

    // Reference clocks of both kinds, smallest first; the side is left on
    // the kind tried last.
    void refClocksForLineRate_data()
    {
        QTest::addColumn<int>("pllType");
        QTest::addColumn<bool>("kindAfter");
        QTest::newRow("automatic") << 0 << true;
        QTest::newRow("channel PLL") << 1 << false;
        QTest::newRow("quad PLL") << 2 << true;
    }
    void refClocksForLineRate()
    {
        QFETCH(int, pllType);
        QFETCH(bool, kindAfter);
        CfgDBLinkSettings link;
        SetKintex7Ff(&link);
        link.RefClock().SetXilPllType(pllType);
        MgtXilIP ip;
        ip.SetContext(&link);
        ip.SetPllKind(!kindAfter);
        const quint64 rate = Q_UINT64_C(6250000000);
        const auto channel = MakeTestPll(QStringLiteral("CPll_Kintex7"), QStringLiteral("-2"));
        const auto quad = MakeTestPll(QStringLiteral("QPll_Kintex7"), QStringLiteral("-2"), 0, QStringLiteral("ffg900"));
        const PllRates expected = pllType == 0 ? Union(channel->RefClocksForLineRate(rate),
                                                       quad->RefClocksForLineRate(rate), false)
                                  : pllType == 1 ? channel->RefClocksForLineRate(rate)
                                                 : quad->RefClocksForLineRate(rate);
        const PllRates clocks = ip.RefClocksForLineRate(rate);
        QCOMPARE(clocks, expected);
        QVERIFY(clocks.contains(Q_UINT64_C(125000000)));
        QCOMPARE(ip.PllKind(), kindAfter);
    }

    // SelectPll tries the channel PLL first when the choice is automatic,
    // and the side shows the PLL that was chosen.
    void selectPll_data()
    {
        QTest::addColumn<int>("pllType");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("found");
        QTest::newRow("automatic, channel PLL reaches it")
            << 0 << Q_UINT64_C(6250000000) << "CPLL" << true;
        QTest::newRow("automatic, quad PLL only") << 0 << Q_UINT64_C(10312500000) << "QPLL" << true;
        QTest::newRow("channel PLL chosen, out of its reach") << 1 << Q_UINT64_C(10312500000) << "CPLL" << false;
        QTest::newRow("quad PLL chosen") << 2 << Q_UINT64_C(6250000000) << "QPLL" << true;
        QTest::newRow("unknown choice") << 5 << Q_UINT64_C(6250000000) << "" << false;
    }
    void selectPll()
    {
        QFETCH(int, pllType);
        QFETCH(quint64, lineRate);
        QFETCH(QString, typeName);
        QFETCH(bool, found);
        CfgDBLinkSettings link;
        SetKintex7Ff(&link);
        link.RefClock().SetXilPllType(pllType);
        MgtXilIP ip;
        ip.SetContext(&link);
        const PllAttributes* attributes = ip.SelectPll(Q_UINT64_C(156250000), lineRate);
        QCOMPARE(attributes != nullptr, found);
        QCOMPARE(ip.PllTypeName(), typeName);
        if (found) {
            const auto* gtx = dynamic_cast<const PllAttributes_Gtx*>(attributes);
            QVERIFY(gtx);
            QCOMPARE(gtx->DownstreamRate(), double(lineRate) / 1e6);
        }
    }

    // Versal PLLs have no attribute writer: nothing to select, but a
    // divider setting all the same.
    void versalHasSettingsButNoWriter()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Versal Prime"), QStringLiteral("GTY"));
        link.RefClock().SetXilPllType(2);
        MgtXilIP ip;
        ip.SetContext(&link);
        QVERIFY(ip.IsLineRateReachable(Q_UINT64_C(10312500000)));
        QVERIFY(!ip.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(10312500000)));
        QCOMPARE(ip.PllTypeName(), QStringLiteral("LCPLL"));
        PllConfig config;
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), &config), 0);
        QCOMPARE(config.fbDiv, 66u);
        QCOMPARE(config.txOutDiv, 2u);
        QVERIFY(config.qpll);
        QCOMPARE(ip.QpllIndex(), 0u);
        QCOMPARE(ip.SharedPllIndex(), 0u);
    }

    // The setting's quad-PLL flag is the side's kind, not the PLL's own:
    // the GTP quad on the channel kind says false.
    void pllConfigurationTakesTheSidesKind()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Artix-7"), QStringLiteral("GTP"));
        MgtXilIP ip;
        ip.SetContext(&link);
        PllConfig config;
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(156250000), Q_UINT64_C(6250000000), &config), 0);
        QVERIFY(!config.qpll);
        QCOMPARE(config.fbDiv, 4u);
        QCOMPARE(config.fb45Div, 5u);
        ip.SetPllKind(true);
        QCOMPARE(ip.PllConfiguration(Q_UINT64_C(156250000), Q_UINT64_C(6250000000), &config), 0);
        QVERIFY(config.qpll);
    }

    // The QPLL number of an UltraScale quad: QPLL1 for a rate that only
    // QPLL1 reaches, kept across refreshes while the side is on the quad
    // kind. The 7-series GTX quad always reports 0.
    void qpllNumber()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Kintex UltraScale"), QStringLiteral("GTH"));
        link.RefClock().SetXilPllType(2);
        MgtXilIP ip;
        ip.SetContext(&link);
        QVERIFY(ip.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(4687500000)));
        QCOMPARE(ip.QpllIndex(), 1u);
        QCOMPARE(ip.SharedPllIndex(), 1u);
        ip.UpdatePll();
        QCOMPARE(ip.SharedPllIndex(), 1u);
        QVERIFY(ip.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(10312500000)));
        QCOMPARE(ip.SharedPllIndex(), 0u);

        SetKintex7Ff(&link);
        QVERIFY(ip.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(10312500000)));
        QCOMPARE(ip.PllTypeName(), QStringLiteral("QPLL"));
        QCOMPARE(ip.SharedPllIndex(), 0u);
        QCOMPARE(ip.QpllIndex(), 0u);
        // On the channel kind there is no QPLL number.
        ip.SetPllKind(false);
        ip.UpdatePll();
        QCOMPARE(ip.QpllIndex(), 0u);
        QCOMPARE(ip.SharedPllIndex(), 0u);
    }

    void refClockRange_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("speedGrade");
        QTest::addColumn<quint64>("maximum");
        QTest::newRow("Kintex-7, grade 3") << "Kintex-7" << "GTX" << "-3" << Q_UINT64_C(700000000);
        QTest::newRow("Kintex-7, grade 2") << "Kintex-7" << "GTX" << "-2" << Q_UINT64_C(670000000);
        QTest::newRow("Virtex-7 GTH") << "Virtex-7" << "GTH" << "-1" << Q_UINT64_C(820000000);
        QTest::newRow("Versal") << "Versal Premium" << "GTYP" << "-2" << Q_UINT64_C(820000000);
    }
    void refClockRange()
    {
        QFETCH(QString, family);
        QFETCH(QString, type);
        QFETCH(QString, speedGrade);
        QFETCH(quint64, maximum);
        CfgDBLinkSettings link;
        SetDevice(&link, family, type, speedGrade);
        MgtXilIP ip;
        ip.SetContext(&link);
        quint64 low = 0;
        quint64 high = 0;
        ip.RefClockRange(&low, &high);
        QCOMPARE(low, Q_UINT64_C(60000000));
        QCOMPARE(high, maximum);
    }

    // The IP side's DRP writes go to the project's enabled transceivers.
    void encodeDrpOfTheProjectsLanes()
    {
        CfgDBLinkSettings link;
        SetKintex7Ff(&link);
        link.Upstream().SetMgtEnabled(1, false);
        MgtXilIP ip;
        ip.SetContext(&link);
        PllAttributes* attributes = ip.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(10312500000));
        QVERIFY(attributes);
        QVector<quint64> writes;
        ip.EncodeDrp(attributes, &writes);
        QCOMPARE(writes.size(), 5 + 3 * 9);
        QCOMPARE(writes.at(3), Q_UINT64_C(0x00004036014003FF));  // QPLL_FBDIV 320
        QCOMPARE(writes.at(4), Q_UINT64_C(0x0000403700000040));  // QPLL_FBDIV_RATIO 0
        QCOMPARE((writes.at(5) >> 44) & 0xF, Q_UINT64_C(0));
        QCOMPARE((writes.at(14) >> 44) & 0xF, Q_UINT64_C(2));
        QCOMPARE((writes.at(23) >> 44) & 0xF, Q_UINT64_C(3));
    }

    // The probe side is a Kintex UltraScale+ GTY part of its own, on the
    // receiving end: its output dividers come swapped. Its kind flag is
    // kept apart from the IP side's.
    void probeSide()
    {
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Artix-7"), QStringLiteral("GTP"));
        link.Downstream().SetLinkRateDivision(2);
        MgtXilProbe probe;
        probe.SetContext(&link);
        QVERIFY(probe.LineRates().isEmpty());  // its reference clock is 0
        QVERIFY(!probe.PllKind());
        QVERIFY(Holds(probe, QStringLiteral("CPll_Kintex_UltraScalePlus_Gty")));

        probe.SetRefClock(156.25e6);
        const PllRates rates = probe.LineRates();
        QCOMPARE(rates, Union(RatesOf(QStringLiteral("CPll_Kintex_UltraScalePlus_Gty"), Q_UINT64_C(156250000)),
                              RatesOf(QStringLiteral("QPll_Kintex_UltraScalePlus_Gty"), Q_UINT64_C(156250000)),
                              true));

        probe.SetPllKind(true);
        QVERIFY(link.Upstream().ModelProbe());
        QVERIFY(!link.Upstream().ModelUpstream());
        PllConfig config;
        QCOMPARE(probe.PllConfiguration(Q_UINT64_C(156250000), Q_UINT64_C(10312500000), &config), 0);
        QVERIFY(Holds(probe, QStringLiteral("QPll_Kintex_UltraScalePlus_Gty")));
        QVERIFY(!probe.CurrentPll()->IsIpSide());
        // The IP side would transmit at divider 2 and receive at 4, the
        // downstream link running at half the rate.
        QCOMPARE(config.txOutDiv, 4u);
        QCOMPARE(config.rxOutDiv, 2u);

        QVERIFY(probe.SelectPll(Q_UINT64_C(156250000), Q_UINT64_C(6250000000)));
        QCOMPARE(probe.PllTypeName(), QStringLiteral("CPLL"));
        QVERIFY(!probe.RefClocksForLineRate(Q_UINT64_C(6250000000)).isEmpty());
        QVERIFY(probe.PllKind());
    }

    void unknownInformationKind()
    {
        MgtXilIP ip;
        InitInfo plain;
        plain.SetFamily(QStringLiteral("Kintex-7"));
        QCOMPARE(ip.SetupPll(plain), int(0x80010601));
        QVERIFY(!ip.CurrentPll());
        InitInfo_Gtx gtx;
        gtx.SetFamily(QStringLiteral("Kintex-7"));
        gtx.SetQuadPll(0);
        QCOMPARE(ip.SetupPll(gtx), 0);
        QVERIFY(Holds(ip, QStringLiteral("CPll_Kintex7")));
    }

    // A side without settings answers for a fresh project (no device) and
    // keeps its kind in a record of its own.
    void noSettingsYet()
    {
        MgtXilIP ip;
        QVERIFY(ip.LineRates().isEmpty());
        ip.SetPllKind(true);
        QVERIFY(ip.PllKind());
        MgtXilProbe probe;
        probe.SetRefClock(156.25e6);
        QVERIFY(!probe.LineRates().isEmpty());
    }

    // New settings drop the PLL made for the old ones, which may be gone.
    void newSettingsDropThePll()
    {
        auto first = std::make_unique<CfgDBLinkSettings>();
        SetDevice(first.get(), QStringLiteral("Kintex-7"), QStringLiteral("GTX"));
        MgtXilIP ip;
        ip.SetContext(first.get());
        ip.UpdatePll();
        QVERIFY(ip.CurrentPll());
        CfgDBLinkSettings second;
        SetDevice(&second, QStringLiteral("Spartan-7"), QStringLiteral("GTX"));
        ip.SetContext(&second);
        first.reset();
        QVERIFY(!ip.CurrentPll());
        QVERIFY(ip.LineRates().isEmpty());
    }

    // One pair for the process; both sides get the project's settings.
    void processWidePair()
    {
        const MgtXilPair pair = MgtXil::Instances();
        QVERIFY(pair.probe);
        QVERIFY(pair.ip);
        QCOMPARE(MgtXil::Instances().ip, pair.ip);
        QCOMPARE(MgtXil::Instances().probe, pair.probe);
        CfgDBLinkSettings link;
        SetDevice(&link, QStringLiteral("Kintex-7"), QStringLiteral("GTX"));
        MgtXil::SetModelsCfg(pair, &link);
        QCOMPARE(pair.ip->Context(), &link);
        QCOMPARE(pair.probe->Context(), &link);
        QVERIFY(!pair.ip->LineRates().isEmpty());
        MgtXil::SetModelsCfg(pair, nullptr);
        QVERIFY(!pair.ip->CurrentPll());
    }
};

ZAR_TEST(SideModelsTest)
#include "tst_sidemodels.moc"
