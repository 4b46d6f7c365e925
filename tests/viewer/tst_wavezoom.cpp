#include "ZarTest.h"

#include "viewer/model/WaveZoom.h"

Q_DECLARE_METATYPE(WaveSampleRange)

class tst_WaveZoom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void seventeenthStepDropsOldest()
    {
        WaveZoomHistory history;
        for (quint64 i = 0; i < 17; ++i)
            history.Push({i, i + 10});
        QCOMPARE(history.Entries().size(), 16);
        QCOMPARE(history.Entries().first(), (WaveSampleRange{1, 11}));
        WaveSampleRange range;
        QVERIFY(history.TakeLast(&range));
        QCOMPARE(range, (WaveSampleRange{16, 26}));
        QCOMPARE(history.Entries().size(), 15);
    }

    void zoomLastOnEmptyHistoryDoesNothing()
    {
        WaveZoomHistory history;
        WaveSampleRange range{5, 9};
        QVERIFY(!history.TakeLast(&range));
        QCOMPARE(range, (WaveSampleRange{5, 9}));
    }

    void zoomIn_data()
    {
        QTest::addColumn<WaveSampleRange>("range");
        QTest::addColumn<quint64>("center");
        QTest::addColumn<WaveSampleRange>("zoomed");
        QTest::newRow("around the middle") << WaveSampleRange{0, 100} << quint64(50) << WaveSampleRange{25, 75};
        QTest::newRow("around the pointer near the start")
            << WaveSampleRange{0, 100} << quint64(10) << WaveSampleRange{5, 55};
        QTest::newRow("one sample stays") << WaveSampleRange{7, 7} << quint64(7) << WaveSampleRange{7, 7};
        QTest::newRow("pointer beyond the range taken as its end")
            << WaveSampleRange{0, 100} << quint64(900) << WaveSampleRange{50, 100};
    }
    void zoomIn()
    {
        QFETCH(WaveSampleRange, range);
        QFETCH(quint64, center);
        QFETCH(WaveSampleRange, zoomed);
        QCOMPARE(ZoomInRange(range, center, 1000), zoomed);
    }

    void zoomOut_data()
    {
        QTest::addColumn<WaveSampleRange>("range");
        QTest::addColumn<WaveSampleRange>("zoomed");
        QTest::newRow("half the span each side") << WaveSampleRange{100, 200} << WaveSampleRange{50, 250};
        QTest::newRow("kept within the file") << WaveSampleRange{10, 990} << WaveSampleRange{0, 999};
        QTest::newRow("one sample widens by one") << WaveSampleRange{7, 7} << WaveSampleRange{6, 8};
        QTest::newRow("full range stays") << WaveSampleRange{0, 999} << WaveSampleRange{0, 999};
    }
    void zoomOut()
    {
        QFETCH(WaveSampleRange, range);
        QFETCH(WaveSampleRange, zoomed);
        QCOMPARE(ZoomOutRange(range, 1000), zoomed);
    }

    void centerOnSample_data()
    {
        QTest::addColumn<WaveSampleRange>("range");
        QTest::addColumn<quint64>("sample");
        QTest::addColumn<WaveSampleRange>("centred");
        QTest::newRow("inside the range: unchanged")
            << WaveSampleRange{100, 200} << quint64(150) << WaveSampleRange{100, 200};
        QTest::newRow("on the range's end: unchanged")
            << WaveSampleRange{100, 200} << quint64(200) << WaveSampleRange{100, 200};
        QTest::newRow("after the range: centred on it")
            << WaveSampleRange{100, 200} << quint64(500) << WaveSampleRange{450, 550};
        QTest::newRow("before the range near the start: from 0 with the same span")
            << WaveSampleRange{100, 200} << quint64(20) << WaveSampleRange{0, 100};
        QTest::newRow("near the end: up to the last sample with the same span")
            << WaveSampleRange{100, 200} << quint64(980) << WaveSampleRange{899, 999};
        QTest::newRow("odd span rounds its half up")
            << WaveSampleRange{0, 9} << quint64(500) << WaveSampleRange{495, 505};
    }
    void centerOnSample()
    {
        QFETCH(WaveSampleRange, range);
        QFETCH(quint64, sample);
        QFETCH(WaveSampleRange, centred);
        QCOMPARE(CenterOnSampleRange(range, sample, 1000), centred);
    }

    void sampleAtPixel_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<quint64>("sample");
        QTest::newRow("left of the area: first sample") << -5 << quint64(100);
        QTest::newRow("left edge") << 0 << quint64(100);
        QTest::newRow("middle") << 50 << quint64(150);
        QTest::newRow("rounded to the nearest") << 33 << quint64(133);
        QTest::newRow("right edge and beyond: last sample") << 100 << quint64(200);
    }
    void sampleAtPixel()
    {
        QFETCH(int, x);
        QFETCH(quint64, sample);
        QCOMPARE(SampleAtPixel(WaveSampleRange{100, 200}, 100, x), sample);
    }

    void wheelSteps_data()
    {
        QTest::addColumn<QVector<int>>("deltas");
        QTest::addColumn<QVector<int>>("steps");
        QTest::addColumn<int>("left");
        QTest::newRow("one notch") << QVector<int>{120} << QVector<int>{1} << 0;
        QTest::newRow("two notches at once") << QVector<int>{240} << QVector<int>{2} << 0;
        QTest::newRow("notch down") << QVector<int>{-120} << QVector<int>{1} << 0;
        QTest::newRow("touch pad deltas add up") << QVector<int>{40, 40, 39, 1} << QVector<int>{0, 0, 0, 1} << 0;
        QTest::newRow("remainder kept") << QVector<int>{130} << QVector<int>{1} << 10;
        QTest::newRow("opposite deltas cancel") << QVector<int>{100, -100} << QVector<int>{0, 0} << 0;
    }
    void wheelSteps()
    {
        QFETCH(QVector<int>, deltas);
        QFETCH(QVector<int>, steps);
        QFETCH(int, left);
        WaveWheelAccumulator wheel;
        QVector<int> got;
        for (int delta : deltas)
            got.append(wheel.Add(delta));
        QCOMPARE(got, steps);
        QCOMPARE(wheel.Pending(), left);
    }
};

ZAR_TEST(tst_WaveZoom)
#include "tst_wavezoom.moc"
