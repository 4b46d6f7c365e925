#include "ZarTest.h"

#include "mergent/AlignOffsets.h"
#include "mergent/MgResultCodes.h"

namespace {

struct Input
{
    quint64 frequency;
    quint64 triggerPosition;
    quint32 latency;
    qint64 customOffset;
    QString customUnit;
    qint64 masterOffset;
    int signalCount;
};

// One source per input, in order, with its signals; the info list as a
// generation reads it.
void Build(const QList<Input>& inputs, FusionSignalList& signalList, RawDataInfoList& infos)
{
    for (int i = 0; i < inputs.size(); ++i) {
        const QString path = QStringLiteral("/in/%1.rawi").arg(i);
        for (int s = 0; s < inputs.at(i).signalCount; ++s) {
            FusionSignal sig;
            sig.name = QStringLiteral("s%1").arg(s);
            sig.width = 1;
            sig.sourceId = i + 1;
            sig.rawInfoPath = path;
            signalList.Append(sig);
        }
        RawCaptureInfo info;
        info.samplingFrequency = inputs.at(i).frequency;
        info.triggerPosition = inputs.at(i).triggerPosition;
        info.triggerLatency = inputs.at(i).latency;
        info.customOffset = inputs.at(i).customOffset;
        info.customOffsetUnit = inputs.at(i).customUnit;
        info.masterOffset = inputs.at(i).masterOffset;
        infos.Upsert(path, info);
    }
}

}  // namespace

class MgAlignOffsetsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterMgErrorMessages(); }

    void offsets_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("crossTriggering");
        QTest::addColumn<qint64>("customB");
        QTest::addColumn<QString>("customUnitB");
        QTest::addColumn<qint64>("masterB");
        QTest::addColumn<quint64>("offsetA");
        QTest::addColumn<quint64>("offsetB");
        QTest::newRow("worked example in ns") << "ns" << false << qint64(0) << "ns" << qint64(0) << quint64(10080)
                                              << quint64(0);
        QTest::newRow("the same in ps") << "ps" << false << qint64(0) << "ns" << qint64(0) << quint64(10080000)
                                        << quint64(0);
        QTest::newRow("custom 5 ns on B in ps") << "ps" << false << qint64(5) << "ns" << qint64(0)
                                                << quint64(10080000) << quint64(5000);
        QTest::newRow("custom 1500 ps in ns becomes 1") << "ns" << false << qint64(1500) << "ps" << qint64(0)
                                                        << quint64(10080) << quint64(1);
        QTest::newRow("master offset ignored without cross-triggering")
            << "ns" << false << qint64(0) << "ns" << qint64(700) << quint64(10080) << quint64(0);
        QTest::newRow("master offset 7 ns in ps") << "ps" << true << qint64(0) << "ns" << qint64(7) << quint64(10080000)
                                                  << quint64(7000);
    }
    void offsets()
    {
        QFETCH(QString, unit);
        QFETCH(bool, crossTriggering);
        QFETCH(qint64, customB);
        QFETCH(QString, customUnitB);
        QFETCH(qint64, masterB);
        QFETCH(quint64, offsetA);
        QFETCH(quint64, offsetB);
        FusionSignalList signalList;
        RawDataInfoList infos;
        Build({{100000000, 1000, 0, 0, "ns", 0, 1}, {50000000, 1000, 4, customB, customUnitB, masterB, 1}}, signalList,
              infos);
        AlignOffsets align;
        const ZarRes res = align.Run(signalList, infos, unit, crossTriggering);
        QVERIFY(res.IsEmpty());
        QCOMPARE(align.Timing(QStringLiteral("/in/0.rawi")).offset, offsetA);
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).offset, offsetB);
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).unit, unit);
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).samplingFrequency, 50000000u);
        QCOMPARE(infos.Find(QStringLiteral("/in/1.rawi"))->customOffsetUnit, unit);
    }

    void singleInputGetsItsOwnOffsets()
    {
        FusionSignalList signalList;
        RawDataInfoList infos;
        Build({{100000000, 1000, 2, 30, "ns", 4, 1}}, signalList, infos);
        AlignOffsets align;
        QVERIFY(align.Run(signalList, infos, QStringLiteral("ns"), true).IsEmpty());
        QCOMPARE(align.LatestTriggerTime(), 10020u);
        QCOMPARE(align.Timing(QStringLiteral("/in/0.rawi")).offset, 34u);
    }

    void signalIdsFollowOneAnother()
    {
        FusionSignalList signalList;
        RawDataInfoList infos;
        Build({{1000, 0, 0, 0, "ns", 0, 4}, {1000, 0, 0, 0, "ns", 0, 2}, {1000, 0, 0, 0, "ns", 0, 5}}, signalList,
              infos);
        AlignOffsets align;
        QVERIFY(align.Run(signalList, infos, QStringLiteral("ns"), false).IsEmpty());
        QCOMPARE(align.Timing(QStringLiteral("/in/0.rawi")).firstSignalId, 1u);
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).firstSignalId, 5u);
        QCOMPARE(align.Timing(QStringLiteral("/in/2.rawi")).firstSignalId, 7u);
    }

    void wrappingOffsetGivesNegativeTimes()
    {
        FusionSignalList signalList;
        RawDataInfoList infos;
        // B triggers 10 ns earlier and lies 1 ns before the master: the sum
        // wraps below its offset versus the master.
        Build({{100000000, 1000, 0, 0, "ns", 0, 1}, {100000000, 999, 0, 0, "ns", -1, 1}}, signalList, infos);
        AlignOffsets align;
        const ZarRes res = align.Run(signalList, infos, QStringLiteral("ns"), true);
        QCOMPARE(res.Codes(), QList<quint32>{0x81005003u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("The cross-triggering offset gives negative times.\n"
                                                   "Increase the trigger position to avoid negative times."));
        QCOMPARE(align.Timing(QStringLiteral("/in/0.rawi")).unit, QStringLiteral("ns"));
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).unit, QString());
        // No numbering after a failure: the default id stays.
        QCOMPARE(align.Timing(QStringLiteral("/in/1.rawi")).firstSignalId, 1u);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<quint64>("frequency");
        QTest::addColumn<quint32>("code");
        QTest::newRow("unknown unit") << "us" << quint64(1000) << 0x81001003u;
        QTest::newRow("no sampling frequency") << "ns" << quint64(0) << 0x81002002u;
    }
    void refusals()
    {
        QFETCH(QString, unit);
        QFETCH(quint64, frequency);
        QFETCH(quint32, code);
        FusionSignalList signalList;
        RawDataInfoList infos;
        Build({{frequency, 10, 0, 0, "ns", 0, 1}}, signalList, infos);
        AlignOffsets align;
        const ZarRes res = align.Run(signalList, infos, unit, false);
        QCOMPARE(res.Codes(), QList<quint32>{code});
    }

    void unknownPathAndRename()
    {
        AlignOffsets align;
        const SampleTiming none = align.Timing(QStringLiteral("/nowhere"));
        QCOMPARE(none.unitsPerSecond, 0u);
        QCOMPARE(none.samplingFrequency, 0u);
        QCOMPARE(none.offset, 0u);
        QCOMPARE(none.unit, QString());
        QCOMPARE(none.firstSignalId, 1u);

        FusionSignalList signalList;
        RawDataInfoList infos;
        Build({{100000000, 1000, 0, 0, "ns", 0, 1}, {50000000, 1000, 4, 0, "ns", 0, 1}}, signalList, infos);
        QVERIFY(align.Run(signalList, infos, QStringLiteral("ns"), false).IsEmpty());
        align.RenameInput(QStringLiteral("/in/0.rawi"), QStringLiteral("/in/0_0.sdf"));
        QCOMPARE(align.Timing(QStringLiteral("/in/0_0.sdf")).offset, 10080u);
        QCOMPARE(infos.Entries().first().path, QStringLiteral("/in/0_0.sdf"));
        QCOMPARE(align.CaptureInfo(QStringLiteral("/in/0_0.sdf")).samplingFrequency, 100000000u);
        QVERIFY(!infos.Contains(QStringLiteral("/in/0.rawi")));
    }

    void unitsPerSecond()
    {
        bool ok = false;
        QCOMPARE(UnitsPerSecond(QStringLiteral("fs"), &ok), 1000000000000000u);
        QVERIFY(ok);
        QCOMPARE(UnitsPerSecond(QStringLiteral("s"), &ok), 0u);
        QVERIFY(!ok);
    }
};

ZAR_TEST(MgAlignOffsetsTest)
#include "tst_mgalign.moc"
