// The choice of the cross-triggering counter's clock from the units'
// sampling clocks, the link user clock and the cross-trigger PLL outputs.
#include "ZarTest.h"

#include "coreinsertion/SingleIpCrossTriggerClockFreq.h"

#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBLinkSettings.h"

#include <memory>
#include <vector>

using CtClk = SingleIpCrossTriggerClockFreq::CtClk;
using Frequencies = QList<double>;
Q_DECLARE_METATYPE(Frequencies)

namespace {

// The link settings and the capture units of one IP.
struct SolverFixture
{
    SolverFixture(const QList<quint64>& samplingHz, double refClockHz, quint64 lineRate)
    {
        link.RefClock().SetFrequency(refClockHz);
        link.RefClock().SetLineRate(lineRate);
        for (quint64 hertz : samplingHz) {
            units.emplace_back(new CfgDBCaptureUnit);
            units.back()->SetSamplingFrequency(hertz);
            list.append(units.back().get());
        }
    }

    CfgDBLinkSettings link;
    std::vector<std::unique_ptr<CfgDBCaptureUnit>> units;
    QList<CfgDBCaptureUnit*> list;
};

Frequencies FrequenciesOf(const QList<CtClk>& clocks)
{
    Frequencies values;
    for (const CtClk& clock : clocks)
        values.append(clock.frequency);
    return values;
}

}  // namespace

class CrossTriggerSolverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<QList<quint64>>("sampling");
        QTest::addColumn<double>("refClock");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<Frequencies>("candidates");
        QTest::addColumn<int>("type");
        QTest::addColumn<double>("chosen");
        QTest::addColumn<bool>("pll");
        QTest::addColumn<int>("pllIndex");
        QTest::addColumn<int>("index");

        QTest::newRow("a lone sampling unit keeps its own clock")
            << QList<quint64>{100000000} << 125e6 << quint64(6250000000)
            << Frequencies{100, 195.3125, 156.25, 312.5, 468.75, 625} << 0 << 100.0 << false << 0 << 0;
        QTest::newRow("four times the fastest clock leaves 468.75 within 500")
            << QList<quint64>{80000000, 100000000} << 125e6 << quint64(6250000000)
            << Frequencies{100, 195.3125, 156.25, 312.5, 468.75, 625} << 1 << 468.75 << true << 2 << 0;
        QTest::newRow("twice the fastest clock: 450, the link clock dropped")
            << QList<quint64>{200000000, 150000000} << 100e6 << quint64(10000000000)
            << Frequencies{200, 300, 450, 600} << 1 << 450.0 << true << 2 << 0;
        QTest::newRow("only once the fastest clock fits: 312.5")
            << QList<quint64>{300000000, 100000000} << 125e6 << quint64(12500000000)
            << Frequencies{300, 312.5, 468.75, 625} << 1 << 312.5 << true << 1 << 0;
        QTest::newRow("the link clock sits before the PLL outputs; the first output has no pll flag")
            << QList<quint64>{35000000, 30000000} << 100e6 << quint64(3125000000)
            << Frequencies{35, 97.65625, 150, 300, 450, 600} << 1 << 150.0 << false << 0 << 0;
        QTest::newRow("past 500 MHz the second limit of 750 applies")
            << QList<quint64>{600000000, 100000000} << 125e6 << quint64(6250000000)
            << Frequencies{600, 625} << 1 << 625.0 << true << 3 << 0;
        QTest::newRow("nothing above the fastest clock within 750")
            << QList<quint64>{700000000, 100000000} << 125e6 << quint64(6250000000)
            << Frequencies{700} << -1 << 0.0 << false << 0 << 0;
        QTest::newRow("a reference clock outside the table offers no PLL output")
            << QList<quint64>{100000000, 90000000} << 124.999e6 << quint64(6250000000)
            << Frequencies{100, 195.3125} << 2 << 195.3125 << false << 0 << 0;
        QTest::newRow("no sampling frequency: the none value first and chosen")
            << QList<quint64>{0, 0} << 125e6 << quint64(6250000000)
            << Frequencies{0, 195.3125, 156.25, 312.5, 468.75, 625} << -1 << 0.0 << false << 0 << 0;
    }
    void choice()
    {
        QFETCH(QList<quint64>, sampling);
        QFETCH(double, refClock);
        QFETCH(quint64, lineRate);
        QFETCH(Frequencies, candidates);
        QFETCH(int, type);
        QFETCH(double, chosen);
        QFETCH(bool, pll);
        QFETCH(int, pllIndex);
        QFETCH(int, index);

        SolverFixture fixture(sampling, refClock, lineRate);
        SingleIpCrossTriggerClockFreq solver(&fixture.link, &fixture.list);
        const QList<CtClk> offered = solver.Candidates();
        QCOMPARE(FrequenciesOf(offered), candidates);
        const CtClk choice = solver.Select(offered);
        QCOMPARE(choice.type, type);
        QCOMPARE(choice.frequency, chosen);
        QCOMPARE(choice.pll, pll);
        QCOMPARE(choice.pllIndex, pllIndex);
        QCOMPARE(choice.index, index);
    }

    void firstCandidateNamesTheFastestUnit()
    {
        SolverFixture fixture({50000000, 100000000, 80000000}, 125e6, 6250000000);
        SingleIpCrossTriggerClockFreq solver(&fixture.link, &fixture.list);
        const QList<CtClk> offered = solver.Candidates();
        QCOMPARE(offered.first().type, 0);
        QCOMPARE(offered.first().index, 1);
        QCOMPARE(offered.at(1).type, 2);
        QCOMPARE(offered.at(2).type, 1);
        QCOMPARE(offered.at(2).pll, false);
    }

    void linkUserClockInWholeHertz()
    {
        SolverFixture fixture({100000000}, 125e6, 10312500000);
        SingleIpCrossTriggerClockFreq solver(&fixture.link, &fixture.list);
        QCOMPARE(solver.LinkUserClock(), 161.132812);
    }

    void samplingClocksFastestFirst()
    {
        SolverFixture fixture({80000000, 0, 200000000, 150000000}, 125e6, 6250000000);
        SingleIpCrossTriggerClockFreq solver(&fixture.link, &fixture.list);
        const QList<CtClk> clocks = solver.SamplingFrequencies();
        QCOMPARE(FrequenciesOf(clocks), (Frequencies{200, 150, 80}));
        QCOMPARE(clocks.at(0).index, 2);
        QCOMPARE(clocks.at(1).index, 3);
        QCOMPARE(clocks.at(2).index, 0);
        QVERIFY(SingleIpCrossTriggerClockFreq::Fastest({}).IsNone());
    }

    void pllRangeLookup_data()
    {
        QTest::addColumn<double>("refClockHz");
        QTest::addColumn<Frequencies>("outputs");
        QTest::newRow("480 MHz has 480 as its third output")
            << 480e6 << Frequencies{156, 312, 480, 624};
        QTest::newRow("161.1328125 MHz") << 161.1328125e6 << Frequencies{161.1328125, 322.265625, 483.3984375, 644.53125};
        QTest::newRow("a clock not in the table gives the empty range") << 124.999e6 << Frequencies{};
    }
    void pllRangeLookup()
    {
        QFETCH(double, refClockHz);
        QFETCH(Frequencies, outputs);
        SolverFixture fixture({}, refClockHz, 0);
        SingleIpCrossTriggerClockFreq solver(&fixture.link, &fixture.list);
        solver.BuildPllRanges();
        solver.BuildPllRanges();  // a second table changes nothing: the first row wins
        const ZarResV<SingleIpCrossTriggerClockFreq::PllRange> range = solver.PllRangeFor(refClockHz);
        QVERIFY(range.IsEmpty());
        QCOMPARE(range.value.frequencies, outputs);
    }

    void candidateTravelsInAVariant()
    {
        CtClk clock;
        clock.type = 1;
        clock.frequency = 468.75;
        clock.pll = true;
        clock.pllIndex = 2;
        const QVariant stored = QVariant::fromValue(clock);
        QCOMPARE(QMetaType::typeName(stored.userType()), "SingleIpCrossTriggerClockFreq::CtClk");
        QVERIFY(stored.value<CtClk>() == clock);
    }
};

ZAR_TEST(CrossTriggerSolverTest)
#include "tst_crosstriggersolver.moc"
