#include "ZarTest.h"

#include "viewer/painting/EventsAxisPainter.h"
#include "viewer/model/TriggerTimestamps.h"
#include "viewer/widgets/TriggerTimingTest.h"
#include "viewer/model/TriggerViewRange.h"

#include <QStringList>

namespace {

struct Trigger
{
    quint64 timestamp;
    qint32 missed;
};

TriggerTimestamps ListOf(const QVector<Trigger>& triggers, qint64 samplesPerTrigger = 100)
{
    TriggerTimestamps list;
    list.Reserve(quint64(triggers.size()));
    for (const Trigger& trigger : triggers)
        list.Append(trigger.timestamp, trigger.missed);
    list.SetSamplesPerTrigger(samplesPerTrigger);
    return list;
}

// The kept bins as "x:count:missed:triggerHeight:missedHeight", x with two
// decimals.
QString Describe(const EventBinList& list)
{
    QStringList bins;
    for (const EventBin& bin : list.bins)
        bins.append(QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(bin.x, 0, 'f', 2)
                        .arg(bin.count)
                        .arg(bin.missed)
                        .arg(bin.triggerBarHeight)
                        .arg(bin.missedBarHeight));
    return bins.join(' ');
}

QString Describe(const TriggerRange& range)
{
    return QStringLiteral("%1..%2").arg(range.first).arg(range.last);
}

}  // namespace

Q_DECLARE_METATYPE(QVector<Trigger>)

class TriggerTimestampsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendWalkAndLookUp()
    {
        TriggerTimestamps list;
        list.Reserve(3);
        QVERIFY(list.Append(10, 0));
        QVERIFY(list.Append(20, 5));
        QVERIFY(list.Append(20, 0));
        QVERIFY2(!list.Append(30, 1), "a fourth entry in a list of three");
        QCOMPARE(list.Count(), quint64(3));

        list.Rewind();
        QStringList walked;
        for (; !list.AtEnd(); list.Next()) {
            quint64 timestamp = 0;
            qint32 missed = -1;
            list.Current(timestamp, missed);
            walked.append(QStringLiteral("%1/%2").arg(timestamp).arg(missed));
        }
        QCOMPARE(walked.join(' '), QStringLiteral("10/0 20/5 20/0"));

        quint64 timestamp = 77;
        qint32 missed = 77;
        QVERIFY(!list.GetTimestamp(-1, timestamp, missed));
        QVERIFY(!list.GetTimestamp(3, timestamp, missed));
        QCOMPARE(timestamp, quint64(77));
        QCOMPARE(missed, 77);
        QVERIFY(list.GetTimestamp(1, timestamp, missed));
        QCOMPARE(timestamp, quint64(20));
        QCOMPARE(missed, 5);

        // The same count keeps the entries; another starts afresh.
        list.Reserve(3);
        QVERIFY(list.GetTimestamp(2, timestamp, missed));
        list.Reserve(2);
        QCOMPARE(list.Count(), quint64(2));
        QVERIFY(!list.GetTimestamp(0, timestamp, missed));
        QVERIFY(list.Append(4, 0));
        QVERIFY(list.GetTimestamp(0, timestamp, missed));
        QCOMPARE(timestamp, quint64(4));
    }

    void appendRefusesWhatBreaksTheOrder()
    {
        TriggerTimestamps list;
        list.Reserve(3);
        QVERIFY(list.Append(100, 1));
        QVERIFY2(!list.Append(99, 1), "an entry before the previous one");
        QVERIFY2(!list.Append(quint64(1) << 63, 1), "a timestamp over 63 bits");
        QVERIFY(list.Append(TriggerTimestamps::MaxTimestamp, 2));
        quint64 timestamp = 0;
        qint32 missed = 0;
        QVERIFY(list.GetTimestamp(1, timestamp, missed));
        QCOMPARE(timestamp, TriggerTimestamps::MaxTimestamp);
        QCOMPARE(missed, 2);
    }

    void bins_data()
    {
        QTest::addColumn<QVector<Trigger>>("triggers");
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<qint64>("largestCount");
        QTest::addColumn<qint64>("largestMissed");

        // 100 samples over 10 pixels: 10 samples a pixel, plot 30 high.
        QTest::newRow("triggers under one pixel apart form one bar at the first")
            << QVector<Trigger>{{20, 3}, {29, 4}, {60, 1}} << 10 << qint64(0) << qint64(100)
            << QStringLiteral("2.00:2:7:30:30 6.00:1:1:15:4") << qint64(2) << qint64(7);
        QTest::newRow("one pixel apart starts a new bar")
            << QVector<Trigger>{{20, 1}, {30, 1}} << 10 << qint64(0) << qint64(100)
            << QStringLiteral("2.00:1:1:30:30 3.00:1:1:30:30") << qint64(1) << qint64(1);
        QTest::newRow("a bar whose last trigger is past the range is not drawn")
            << QVector<Trigger>{{50, 1}, {95, 1}, {101, 1}} << 10 << qint64(0) << qint64(100)
            << QStringLiteral("5.00:1:1:15:15") << qint64(2) << qint64(2);
        QTest::newRow("a bar past the range still sets the scale")
            << QVector<Trigger>{{50, 2}, {200, 1}, {201, 1}, {202, 6}} << 10 << qint64(0) << qint64(100)
            << QStringLiteral("5.00:1:2:10:7") << qint64(3) << qint64(8);
        // 98 and 99 lie before the range: 99 seen from 98 lands far to the
        // right, so the two never join.
        QTest::newRow("triggers before the range never join")
            << QVector<Trigger>{{98, 0}, {99, 0}, {150, 5}} << 10 << qint64(100) << qint64(200)
            << QStringLiteral("5.00:1:5:30:30") << qint64(1) << qint64(5);
        QTest::newRow("without missed triggers the missed bars are empty")
            << QVector<Trigger>{{10, 0}, {70, 0}} << 10 << qint64(0) << qint64(100)
            << QStringLiteral("1.00:1:0:30:0 7.00:1:0:30:0") << qint64(1) << qint64(0);
        QTest::newRow("an empty list gives no bars")
            << QVector<Trigger>{} << 10 << qint64(0) << qint64(100) << QString() << qint64(0) << qint64(0);
        // The timing test's triggers 9330 to 9333 over 0 .. 15599.
        QTest::newRow("four triggers in one bar below 5200 pixels")
            << QVector<Trigger>{{7320, 100}, {9330, 0}, {9331, 1}, {9332, 2}, {9333, 3}, {11000, 0}} << 5199
            << qint64(0) << qint64(15599) << QStringLiteral("2439.69:1:100:7:30 3109.60:4:6:30:1 3666.20:1:0:7:0")
            << qint64(4) << qint64(100);
        QTest::newRow("the same four split at 5200 pixels")
            << QVector<Trigger>{{7320, 100}, {9330, 0}, {9331, 1}, {9332, 2}, {9333, 3}, {11000, 0}} << 5200
            << qint64(0) << qint64(15599)
            << QStringLiteral("2440.16:1:100:10:30 3110.20:3:3:30:0 3111.20:1:3:10:0 3666.90:1:0:10:0")
            << qint64(3) << qint64(100);
    }

    void bins()
    {
        QFETCH(QVector<Trigger>, triggers);
        QFETCH(int, width);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, kept);
        QFETCH(qint64, largestCount);
        QFETCH(qint64, largestMissed);

        const TriggerTimestamps list = ListOf(triggers);
        const EventBinList trigger = list.BuildTriggerBins(width, 30, first, last);
        QCOMPARE(Describe(trigger), kept);
        QCOMPARE(trigger.largestCount, largestCount);
        QCOMPARE(trigger.largestMissed, largestMissed);
        QCOMPARE(Describe(list.BuildMissedBins(width, 30, first, last)), kept);
    }

    void binsHoldTheirTimestamps()
    {
        const TriggerTimestamps list = ListOf({{20, 0}, {20, 1}, {29, 4}});
        const EventBinList bins = list.BuildTriggerBins(10, 30, 0, 100);
        QCOMPARE(int(bins.bins.size()), 1);
        QCOMPARE(bins.bins[0].count, qint64(3));
        QVERIFY(bins.bins[0].Holds(20));
        QVERIFY(bins.bins[0].Holds(29));
        QVERIFY(!bins.bins[0].Holds(25));
    }

    void indicesOf_data()
    {
        QTest::addColumn<QList<qint64>>("timestamps");
        QTest::addColumn<QList<qint64>>("indices");
        QTest::newRow("nothing wanted") << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("in list order") << QList<qint64>{310, 370} << QList<qint64>{1, 3};
        QTest::newRow("of two equal timestamps the first") << QList<qint64>{500} << QList<qint64>{4};
        QTest::newRow("a timestamp the list lacks gives none") << QList<qint64>{311, 1000} << QList<qint64>{6};
    }

    void indicesOf()
    {
        QFETCH(QList<qint64>, timestamps);
        QFETCH(QList<qint64>, indices);
        const TriggerTimestamps list =
            ListOf({{100, 0}, {310, 1}, {340, 0}, {370, 2}, {500, 0}, {500, 3}, {1000, 1}});
        QCOMPARE(list.IndicesOf(timestamps), indices);
    }

    void timingTestList()
    {
        TriggerTimestamps list;
        TriggerTimingTest::FillTestList(list);
        QCOMPARE(list.Count(), quint64(13));
        QCOMPARE(list.SamplesPerTrigger(), qint64(1200));
        QCOMPARE(list.LastSample(), qint64(15599));
        QStringList entries;
        for (qint64 i = 0; i < 13; ++i) {
            quint64 timestamp = 0;
            qint32 missed = 0;
            QVERIFY(list.GetTimestamp(i, timestamp, missed));
            entries.append(QStringLiteral("%1/%2").arg(timestamp).arg(missed));
        }
        QCOMPARE(entries.join(' '), QStringLiteral("100/0 310/1 340/100 370/15 1000/45 3100/78 5310/46 7320/100 "
                                                   "9330/0 9331/1 9332/2 9333/3 11000/0"));
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<QString>("expected");
        // Samples 0 .. 15599, as in the timing test.
        QTest::newRow("zoom in takes a quarter off each side") << "in" << qint64(0) << qint64(15599)
                                                               << "3900..11699";
        QTest::newRow("zoom in at 5 samples") << "in" << qint64(10) << qint64(14) << "11..13";
        QTest::newRow("zoom in at 4 samples does nothing") << "in" << qint64(10) << qint64(13) << "10..13";
        QTest::newRow("zoom out adds half the span each side") << "out" << qint64(5000) << qint64(5999)
                                                               << "4500..6499";
        QTest::newRow("zoom out near the start keeps the width from 0") << "out" << qint64(100) << qint64(1099)
                                                                        << "0..1999";
        QTest::newRow("zoom out near the end ends at the maximum") << "out" << qint64(15000) << qint64(15499)
                                                                   << "14600..15599";
        QTest::newRow("zoom out once twice the span reaches the count") << "out" << qint64(4000) << qint64(11799)
                                                                         << "0..15599";
        QTest::newRow("zoom out just under half the count") << "out" << qint64(4000) << qint64(11798)
                                                             << "3..15599";
        QTest::newRow("centre on a sample") << "centre" << qint64(1000) << qint64(1999) << "4501..5500";
        QTest::newRow("centring before the start begins at 0") << "centre" << qint64(1000) << qint64(1999)
                                                               << "0..999";
        QTest::newRow("centring past the end ends at the maximum") << "centre" << qint64(1000) << qint64(1999)
                                                                   << "14600..15599";
    }

    void ranges()
    {
        QFETCH(QString, rule);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(QString, expected);
        const TriggerRange range{first, last};
        TriggerRange result;
        if (rule == QLatin1String("in"))
            result = TriggerZoomIn(range);
        else if (rule == QLatin1String("out"))
            result = TriggerZoomOut(range, 0, 15599);
        else {
            const QString tag = QTest::currentDataTag();
            const qint64 sample = tag.contains("before") ? 10 : tag.contains("past") ? 15500 : 5000;
            result = TriggerCenterOn(range, sample, 15599);
        }
        QCOMPARE(Describe(result), expected);
    }

    void wheelZoom_data()
    {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("forward at the middle halves around it") << qint64(1000) << qint64(1999) << true << 0.5
                                                                << "1250..1749";
        QTest::newRow("forward keeps the point under the pointer") << qint64(1000) << qint64(1999) << true << 0.0
                                                                   << "1000..1499";
        QTest::newRow("forward at 4 samples does nothing") << qint64(10) << qint64(13) << true << 0.5 << "10..13";
        QTest::newRow("backward near the start keeps the width from 0")
            << qint64(100) << qint64(1099) << false << 0.5 << "0..1499";
        QTest::newRow("backward near the end ends at the last sample")
            << qint64(15000) << qint64(15499) << false << 0.5 << "14850..15599";
        QTest::newRow("backward wider than all shows all") << qint64(1000) << qint64(14999) << false << 0.5
                                                           << "0..15599";
    }

    void wheelZoom()
    {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(bool, forward);
        QFETCH(double, fraction);
        QFETCH(QString, expected);
        QCOMPARE(Describe(TriggerWheelZoom({first, last}, forward, fraction, 15600)), expected);
    }

    void axisTicks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("labelSize");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("majorStep");
        QTest::addColumn<bool>("everySample");
        QTest::addColumn<QList<qint64>>("majors");
        QTest::addColumn<int>("minorCount");

        // 16 slots: 15599 / 16 = 974 samples, one significant digit: 1000;
        // the walk ends with the minor tick at 15600.
        QTest::newRow("steps of one significant digit")
            << 1000 << 30 << qint64(0) << qint64(15599) << qint64(1000) << false
            << QList<qint64>{0,    1000,  2000,  3000,  4000,  5000,  6000,  7000,
                             8000, 9000, 10000, 11000, 12000, 13000, 14000, 15000}
            << 141;
        // 150 / 10 = 15 rounds half up to 20; the walk starts at the first
        // tenth of a step from 7 (8) and ends at the first position past
        // 157 (158, a minor tick).
        QTest::newRow("halves round up and the walk starts inside")
            << 200 << 10 << qint64(7) << qint64(157) << qint64(20) << false
            << QList<qint64>{20, 40, 60, 80, 100, 120, 140} << 69;
        QTest::newRow("fewer samples than slots tick every sample")
            << 100 << 10 << qint64(0) << qint64(3) << qint64(1) << true << QList<qint64>{0, 1, 2, 3} << 0;
        QTest::newRow("a range of 0 .. 0 has no ticks")
            << 100 << 10 << qint64(0) << qint64(0) << qint64(1) << true << QList<qint64>{} << 0;
        // Tenths of 1 added up fall short of 1: the ticks stay nine a step.
        QTest::newRow("a value axis of four")
            << 80 << 12 << qint64(0) << qint64(4) << qint64(1) << false << QList<qint64>{0, 1, 2, 3, 4} << 36;
    }

    void axisTicks()
    {
        QFETCH(int, length);
        QFETCH(int, labelSize);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(qint64, majorStep);
        QFETCH(bool, everySample);
        QFETCH(QList<qint64>, majors);
        QFETCH(int, minorCount);
        const EventsAxisTicks ticks = EventsAxisPainter::Ticks(length, labelSize, first, last);
        QCOMPARE(ticks.majorStep, majorStep);
        QCOMPARE(ticks.everySample, everySample);
        QCOMPARE(ticks.majors, majors);
        QCOMPARE(ticks.minors.size(), minorCount);
    }
};

ZAR_TEST(TriggerTimestampsTest)
#include "tst_triggertimestamps.moc"
