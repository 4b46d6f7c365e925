#include "ZarTest.h"

#include "coreinsertion/LinkCfgRules.h"

#include "common/ZarLog.h"

using IntArray = std::array<int, 4>;
Q_DECLARE_METATYPE(IntArray)
Q_DECLARE_METATYPE(LinkLogLine)

class LinkCfgRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refClockBanks_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QStringList>("banks");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("reach");
        QTest::addColumn<QStringList>("candidates");
        const QStringList gtx{"GTX", "GTX", "GTX"};
        QTest::newRow("7-series: one bank either side")
            << "116" << QStringList{"115", "116", "117"} << gtx << 1 << QStringList{"115", "116", "117"};
        QTest::newRow("7-series: two banks away is too far")
            << "116" << QStringList{"114", "115", "116", "117", "118"} << QStringList{"GTX", "GTX", "GTX", "GTX", "GTX"}
            << 1 << QStringList{"115", "116", "117"};
        QTest::newRow("a neighbour of another I/O type is left out")
            << "116" << QStringList{"115", "116", "117"} << QStringList{"GTH", "GTX", "GTX"} << 1
            << QStringList{"116", "117"};
        QTest::newRow("UltraScale: two banks either side")
            << "226" << QStringList{"224", "225", "226", "227", "228"} << QStringList{"GTH", "GTH", "GTH", "GTH", "GTH"}
            << 2 << QStringList{"224", "225", "226", "227", "228"};
        QTest::newRow("a missing bank hides the one beyond it")
            << "226" << QStringList{"224", "226", "227", "228"} << QStringList{"GTH", "GTH", "GTH", "GTH"} << 2
            << QStringList{"226", "227", "228"};
        QTest::newRow("without types every numbered neighbour counts")
            << "116" << QStringList{"115", "116", "117"} << QStringList{} << 1 << QStringList{"115", "116", "117"};
        QTest::newRow("a type list shorter than the banks matches nothing past its end")
            << "116" << QStringList{"115", "116", "117"} << QStringList{"GTX", "GTX"} << 1 << QStringList{"115", "116"};
        QTest::newRow("sorted as text") << "99" << QStringList{"100", "98", "99"} << QStringList{} << 1
                                        << QStringList{"98", "99"};
        QTest::newRow("no bank") << "" << QStringList{"115"} << QStringList{} << 1 << QStringList{""};
        QTest::newRow("a bank that is no number stands alone")
            << "X0Y1" << QStringList{"X0Y0", "X0Y1"} << QStringList{} << 1 << QStringList{"X0Y1"};
    }
    void refClockBanks()
    {
        QFETCH(QString, bank);
        QFETCH(QStringList, banks);
        QFETCH(QStringList, types);
        QFETCH(int, reach);
        QFETCH(QStringList, candidates);
        const QString type = types.isEmpty() ? QString() : types.value(banks.indexOf(bank));
        QCOMPARE(RefClockBankCandidates(bank, type, banks, types, reach), candidates);
    }

    void refClockBankReach()
    {
        QCOMPARE(RefClockBankReach(QStringLiteral("Kintex-7")), 1);
        QCOMPARE(RefClockBankReach(QStringLiteral("Kintex UltraScale")), 2);
        QCOMPARE(RefClockBankReach(QStringLiteral("Zynq UltraScale+")), 2);
        QCOMPARE(RefClockBankReach(QStringLiteral("Versal Prime")), 1);
    }

    void laneTexts()
    {
        QCOMPARE(LaneFlagsText({{true, true, false, false}}), QStringLiteral("0011"));
        QCOMPARE(LaneFlagsText({{false, false, false, true}}), QStringLiteral("1000"));
    }

    void upstreamLaneRequests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<IntArray>("request");
        QTest::newRow("the last character is lane 0") << "0011" << IntArray{{1, 1, 0, 0}};
        QTest::newRow("lanes before the start keep their state") << "1" << IntArray{{1, -1, -1, -1}};
        QTest::newRow("anything but 1 disables") << "x1-0" << IntArray{{0, 0, 1, 0}};
        QTest::newRow("characters beyond four lanes are not read") << "111110" << IntArray{{0, 1, 1, 1}};
        QTest::newRow("empty") << "" << IntArray{{-1, -1, -1, -1}};
    }
    void upstreamLaneRequests()
    {
        QFETCH(QString, text);
        QFETCH(IntArray, request);
        QCOMPARE(UpstreamLaneRequest(text), request);
    }

    void downstreamLaneRequests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lane");
        QTest::newRow("0100 selects lane 2") << "0100" << 2;
        QTest::newRow("10 selects lane 1") << "10" << 1;
        QTest::newRow("the lowest 1 wins") << "0110" << 1;
        QTest::newRow("0000 changes nothing") << "0000" << int(DownstreamLaneUnchanged);
        QTest::newRow("0 runs out before a 1") << "0" << int(DownstreamLaneRefused);
        QTest::newRow("empty") << "" << int(DownstreamLaneRefused);
    }
    void downstreamLaneRequests()
    {
        QFETCH(QString, text);
        QFETCH(int, lane);
        QCOMPARE(DownstreamLaneRequest(text), lane);
    }

    void downstreamLaneRule()
    {
        QCOMPARE(DownstreamLaneWithoutUpstream({{false, true, false, false}}, {{true, true, false, false}}), -1);
        QCOMPARE(DownstreamLaneWithoutUpstream({{false, true, false, false}}, {{true, false, false, false}}), 1);
        QCOMPARE(DownstreamLaneWithoutUpstream({{false, false, false, false}}, {{false, false, false, false}}), -1);
        QCOMPARE(DownstreamLaneErrorText(true),
                 QStringLiteral("A downstream MGT pin can not be selected when the corresponding upstream MGT pin is "
                                "not selected.\n\nThe selected downstream MGT pin will now be disabled.\nPlease select "
                                "a different downstream MGT pin."));
        QVERIFY(!DownstreamLaneErrorText(false).contains(QStringLiteral("will now be disabled")));
    }

    void pinPrefixMatch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        const QStringList pins{"A10", "A11", "B2", "C3"};
        QTest::newRow("a typed prefix finds the first pin that begins with it") << "A1" << 0;
        QTest::newRow("a whole pin") << "A11" << 1;
        QTest::newRow("the longest prefix that matches") << "B25" << 2;
        QTest::newRow("letter case counts") << "b2" << -1;
        QTest::newRow("nothing matches") << "Z" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void pinPrefixMatch()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QCOMPARE(PinPrefixMatch({"A10", "A11", "B2", "C3"}, text), index);
    }

    void ioVoltageWarning()
    {
        QVERIFY(IoVoltageWarningShown(4, 2));
        QVERIFY(IoVoltageWarningShown(0, 4));
        QVERIFY(!IoVoltageWarningShown(3, 3));
    }

    void refClockInputs()
    {
        QCOMPARE(RefClockInputText(0), QStringLiteral("01"));
        QCOMPARE(RefClockInputText(1), QStringLiteral("10"));
        QCOMPARE(RefClockInputRequest(QStringLiteral("10")), 1);
        QCOMPARE(RefClockInputRequest(QStringLiteral("01")), 0);
        QCOMPARE(RefClockInputRequest(QStringLiteral("11")), 0);
        QCOMPARE(RefClockInputRequest(QStringLiteral("00")), -1);
        QCOMPARE(RefClockInputRequest(QStringLiteral("1")), 0);
        QCOMPARE(RefClockInputRequest(QString()), -1);
    }

    void lineRateChoice_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<quint64>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<quint32>("type");
        const QStringList rates{"12.5", "10", "6.2841796875"};
        QTest::newRow("a listed rate stays") << rates << quint64(10000000000) << 1 << quint64(10000000000) << QString()
                                             << quint32(ZarLog::Info);
        QTest::newRow("a rate with more digits than bit/s keep stays")
            << rates << quint64(6284179687) << 2 << quint64(6284179687) << QString() << quint32(ZarLog::Info);
        QTest::newRow("an unlisted rate reverts to the highest, with a warning")
            << rates << quint64(16250000000) << 0 << quint64(12500000000)
            << "The selected line rate of 16.25 Gb/s is not supported, reverting to 12.5 Gb/s."
            << quint32(ZarLog::Warning);
        QTest::newRow("none chosen yet takes the highest silently")
            << rates << quint64(0) << 0 << quint64(12500000000) << QString() << quint32(ZarLog::Info);
        QTest::newRow("no rate at all is an error") << QStringList{} << quint64(5000000000) << -1 << quint64(0)
                                                    << "No valid line rate found for a reference clock at 200 MHz."
                                                    << quint32(ZarLog::Error);
        QTest::newRow("no rate and none chosen is quiet")
            << QStringList{} << quint64(0) << -1 << quint64(0) << QString() << quint32(ZarLog::Info);
    }
    void lineRateChoice()
    {
        QFETCH(QStringList, offered);
        QFETCH(quint64, stored);
        QFETCH(int, index);
        QFETCH(quint64, lineRate);
        QFETCH(QString, message);
        QFETCH(quint32, type);
        const LineRateChoice choice = ChooseLineRate(offered, stored, 200000000.7);
        QCOMPARE(choice.index, index);
        QCOMPARE(choice.lineRate, lineRate);
        QCOMPARE(choice.message.text, message);
        QCOMPARE(choice.message.type, type);
        QVERIFY(!choice.message.msgBox);
    }

    void exactLineRates()
    {
        // Read as decimal text: 28.08 as a double times 1e9 falls one short.
        QCOMPARE(LineRateOfText(QStringLiteral("28.08")), quint64(28080000000));
        QCOMPARE(LineRateOfText(QStringLiteral("16.2744140625")), quint64(16274414062));
    }

    void downstreamDivision_data()
    {
        QTest::addColumn<QStringList>("dividers");
        QTest::addColumn<quint32>("preferred");
        QTest::addColumn<QString>("division");
        QTest::newRow("the preferred division when offered") << QStringList{"1", "2", "4"} << 2u << "2";
        QTest::newRow("the largest divider when smaller") << QStringList{"1", "2"} << 4u << "2";
        QTest::newRow("no dividers leave it as it is") << QStringList{} << 2u << QString();
    }
    void downstreamDivision()
    {
        QFETCH(QStringList, dividers);
        QFETCH(quint32, preferred);
        QFETCH(QString, division);
        QCOMPARE(DownstreamDivisionText(dividers, preferred), division);
    }

    void downstreamLineRate()
    {
        QCOMPARE(DownstreamLineRateText(12500000000, 2), QStringLiteral("6.25"));
        QCOMPARE(DownstreamLineRateText(12500000000, 0), QStringLiteral("-"));
    }

    void pllTypes()
    {
        QCOMPARE(PllTypeItems(QStringLiteral("Versal Prime")), (QStringList{"Automatic", "RPLL", "LCPLL"}));
        QCOMPARE(PllTypeItems(QStringLiteral("Kintex-7")), (QStringList{"Automatic", "CPLL", "QPLL"}));
        QVERIFY(PllTypeFixed(QStringLiteral("Artix-7"), QStringLiteral("GTP")));
        QVERIFY(PllTypeFixed(QStringLiteral("Zynq-7000"), QStringLiteral("GTP")));
        QVERIFY(!PllTypeFixed(QStringLiteral("Zynq-7000"), QStringLiteral("GTX")));
        QVERIFY(PllTypeFixedByFamily(QStringLiteral("Zynq-7000")));
        QVERIFY(!PllTypeFixed(QStringLiteral("Kintex-7"), QStringLiteral("GTX")));
    }

    void refClockPort()
    {
        QCOMPARE(RefClockPortReport(QStringLiteral("AB9"), QStringLiteral("gt_refclk_p")),
                 (QList<LinkLogLine>{{"\nReference clock pin AB9 (gt_refclk_p) already used in target design.",
                                      quint32(ZarLog::Info), false}}));
        QVERIFY(RefClockPortReport(QStringLiteral("AB9"), QStringLiteral("-")).isEmpty());
        QVERIFY(RefClockPortReport(QStringLiteral("AB9"), QString()).isEmpty());
    }

    void refClockPeriod_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QList<LinkLogLine>>("lines");
        const LinkLogLine same{"Detected clock period in timing constraint is 6.400ns, user defined reference clock "
                               "period is 6.400ns.",
                               quint32(ZarLog::Info), false};
        QTest::newRow("6.4 ns against 156.25 MHz matches") << "6.400" << 156250000.0 << QList<LinkLogLine>{same};
        QTest::newRow("6.5 ns against 156.25 MHz does not")
            << "6.5" << 156250000.0
            << QList<LinkLogLine>{{"Detected clock period in timing constraint is 6.500ns, user defined reference "
                                   "clock period is 6.400ns.",
                                   quint32(ZarLog::Info), false},
                                  {"Detected clock period in timing constraint is 6.500ns does not match the user "
                                   "defined reference clock period of 6.400ns.",
                                   quint32(ZarLog::Error), true}};
        QTest::newRow("within a picosecond matches")
            << "6.4009" << 156250000.0
            << QList<LinkLogLine>{{"Detected clock period in timing constraint is 6.401ns, user defined reference "
                                   "clock period is 6.400ns.",
                                   quint32(ZarLog::Info), false}};
        QTest::newRow("a reply that is no number compares nothing") << "" << 156250000.0 << QList<LinkLogLine>{};
        QTest::newRow("an error reply compares nothing")
            << "ERROR: [Vivado 12-180] No clocks matched" << 156250000.0 << QList<LinkLogLine>{};
        QTest::newRow("no frequency compares nothing") << "6.4" << 0.0 << QList<LinkLogLine>{};
    }
    void refClockPeriod()
    {
        QFETCH(QString, period);
        QFETCH(double, frequency);
        QFETCH(QList<LinkLogLine>, lines);
        const QList<LinkLogLine> report = RefClockPeriodReport(period, frequency);
        QCOMPARE(report.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(report.at(i).text, lines.at(i).text);
            QCOMPARE(report.at(i).type, lines.at(i).type);
            QCOMPARE(report.at(i).msgBox, lines.at(i).msgBox);
        }
    }
};

ZAR_TEST(LinkCfgRulesTest)
#include "tst_linkcfgrules.moc"
