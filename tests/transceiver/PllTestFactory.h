// Creates a PLL family object by its class name, so that test tables can
// name the class in a column.
#pragma once

#include "transceiver/CPll.h"
#include "transceiver/QPll.h"
#include "transceiver/VersalPll.h"

#include <QString>

#include <cmath>
#include <functional>
#include <map>
#include <memory>

inline std::unique_ptr<PllXil> MakeTestPll(const QString& name, const CfgDBLinkSettings* context = nullptr)
{
    using Maker = std::function<std::unique_ptr<PllXil>(const CfgDBLinkSettings*)>;
#define ZAR_TEST_PLL(Class) {QStringLiteral(#Class), [](const CfgDBLinkSettings* c) { return std::make_unique<Class>(c); }}
    static const std::map<QString, Maker> makers{
        ZAR_TEST_PLL(CPll_Artix_UltraScalePlus_Gth),
        ZAR_TEST_PLL(CPll_Artix_UltraScalePlus_Gty),
        ZAR_TEST_PLL(CPll_Kintex_UltraScale_Gth),
        ZAR_TEST_PLL(CPll_Kintex_UltraScale_Gty),
        ZAR_TEST_PLL(CPll_Kintex_UltraScalePlus_Gth),
        ZAR_TEST_PLL(CPll_Kintex_UltraScalePlus_Gty),
        ZAR_TEST_PLL(CPll_Kintex7),
        ZAR_TEST_PLL(CPll_Virtex_UltraScale_Gth),
        ZAR_TEST_PLL(CPll_Virtex_UltraScale_Gty),
        ZAR_TEST_PLL(CPll_Virtex_UltraScalePlus_Gty),
        ZAR_TEST_PLL(CPll_Virtex7_Gth),
        ZAR_TEST_PLL(CPll_Virtex7_Gtx),
        ZAR_TEST_PLL(CPll_Zynq_UltraScalePlus_Gth),
        ZAR_TEST_PLL(CPll_Zynq_UltraScalePlus_Gty),
        ZAR_TEST_PLL(CPll_Zynq7000_Kintex7),
        ZAR_TEST_PLL(QPll_Artix7),
        ZAR_TEST_PLL(QPll_Zynq7000_Artix7),
        ZAR_TEST_PLL(QPll_Kintex7),
        ZAR_TEST_PLL(QPll_Zynq7000_Kintex7),
        ZAR_TEST_PLL(QPll_Virtex7_Gtx),
        ZAR_TEST_PLL(QPll_Virtex7_Gth),
        ZAR_TEST_PLL(QPll_Kintex_UltraScale_Gth),
        ZAR_TEST_PLL(QPll_Virtex_UltraScale_Gth),
        ZAR_TEST_PLL(QPll_Kintex_UltraScalePlus_Gth),
        ZAR_TEST_PLL(QPll_Zynq_UltraScalePlus_Gth),
        ZAR_TEST_PLL(QPll_Artix_UltraScalePlus_Gth),
        ZAR_TEST_PLL(QPll_Kintex_UltraScale_Gty),
        ZAR_TEST_PLL(QPll_Virtex_UltraScale_Gty),
        ZAR_TEST_PLL(QPll_Kintex_UltraScalePlus_Gty),
        ZAR_TEST_PLL(QPll_Virtex_UltraScalePlus_Gty),
        ZAR_TEST_PLL(QPll_Zynq_UltraScalePlus_Gty),
        ZAR_TEST_PLL(QPll_Artix_UltraScalePlus_Gty),
        ZAR_TEST_PLL(LCPLL_Versal_Gty),
        ZAR_TEST_PLL(LCPLL_Versal_Gtyp),
        ZAR_TEST_PLL(LCPLL_Versal_Gtm),
        ZAR_TEST_PLL(RPLL_Versal_Gty),
        ZAR_TEST_PLL(RPLL_Versal_Gtyp),
        ZAR_TEST_PLL(RPLL_Versal_Gtm),
    };
#undef ZAR_TEST_PLL
    const auto found = makers.find(name);
    return found == makers.end() ? nullptr : found->second(context);
}

// A PLL of the class with the given device fields, on the IP side.
inline std::unique_ptr<PllXil> MakeTestPll(const QString& name, const QString& speedGrade, quint64 refClock = 0,
                                           const QString& package = QString())
{
    std::unique_ptr<PllXil> pll = MakeTestPll(name);
    if (pll) {
        pll->SetSpeedGrade(speedGrade);
        pll->SetRefClock(refClock);
        pll->SetPackage(package);
        pll->SetIpSide(true);
    }
    return pll;
}

// A rate written in Gb/s (or a VCO in GHz) as an exact count: every value
// here has at most ten significant digits, so rounding the product gives the
// exact count.
inline quint64 GigaCount(double giga)
{
    return quint64(std::llround(giga * 1e9));
}

inline QVector<quint64> GigaRates(std::initializer_list<double> rates)
{
    QVector<quint64> values;
    for (const double rate : rates)
        values.append(GigaCount(rate));
    return values;
}
