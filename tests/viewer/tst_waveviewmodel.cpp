#include "ZarTest.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/WaveViewModel.h"

#include <memory>
#include <vector>

Q_DECLARE_METATYPE(WaveSampleRange)

class tst_WaveViewModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void foldingLevel_data()
    {
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("level");
        QTest::newRow("10 a pixel read raw") << quint64(0) << quint64(999) << 100 << 8 << 0;
        QTest::newRow("100000 a pixel read level 4") << quint64(0) << quint64(9999999) << 100 << 8 << 4;
        QTest::newRow("no coarser than the levels stored") << quint64(0) << quint64(9999999) << 100 << 2 << 2;
        QTest::newRow("none stored: raw") << quint64(0) << quint64(9999999) << 100 << 0 << 0;
        QTest::newRow("16 a pixel still raw") << quint64(0) << quint64(1599) << 100 << 8 << 0;
        QTest::newRow("17 a pixel give level 1") << quint64(0) << quint64(1699) << 100 << 8 << 1;
        QTest::newRow("the offset of the range does not count") << quint64(5000) << quint64(6699) << 100 << 8 << 1;
        QTest::newRow("no width counts as one pixel") << quint64(0) << quint64(16) << 0 << 8 << 1;
        QTest::newRow("the whole 64-bit axis") << quint64(0) << ~quint64(0) << 1000 << 20 << 13;
    }
    void foldingLevel()
    {
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        QFETCH(int, width);
        QFETCH(int, stored);
        QFETCH(int, level);
        QCOMPARE(int(WaveFoldingLevel(first, last, width, stored)), level);
    }

    void wholeFileCannotScroll()
    {
        const WaveHScrollModel model = WaveHScrollModel::For(0, 999, 1000);
        QCOMPARE(model, WaveHScrollModel{});
        // A move of the bar gives the whole file.
        QCOMPARE(model.RangeAt(12345, 1000), (WaveSampleRange{0, 999}));
        QCOMPARE(WaveHScrollModel::For(0, 0, 0), WaveHScrollModel{});
    }

    void steps_data()
    {
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<quint64>("single");
        QTest::addColumn<quint64>("page");
        QTest::newRow("one visible sample") << quint64(10) << quint64(10) << quint64(1) << quint64(1);
        QTest::newRow("two visible samples") << quint64(10) << quint64(11) << quint64(1) << quint64(1);
        QTest::newRow("a tenth and nine tenths") << quint64(100) << quint64(199) << quint64(10) << quint64(90);
    }
    void steps()
    {
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        const WaveHScrollModel model = WaveHScrollModel::For(first, last, 1000);
        QTEST(model.singleStep, "single");
        QTEST(model.pageStep, "page");
    }

    void centreHalfSpanAndMaximum()
    {
        const WaveHScrollModel model = WaveHScrollModel::For(100, 199, 1000);
        QCOMPARE(model.halfSpan, quint64(50));
        QCOMPARE(model.scrollMax, quint64(949));
        QCOMPARE(model.centerSample, quint64(149));
        // The bar clamps the centre into [halfSpan, scrollMax].
        QCOMPARE(model.RangeAt(0, 1000), (WaveSampleRange{0, 100}));
        QCOMPARE(model.RangeAt(5000, 1000), (WaveSampleRange{899, 999}));
    }

    void centreOfRangeAtTheTopOfTheAxis()
    {
        const quint64 top = ~quint64(0);
        const WaveHScrollModel model = WaveHScrollModel::For(top - 3, top - 1, top);
        QCOMPARE(model.centerSample, top - 2);
    }

    void scrollStopsAtTheEnds()
    {
        WaveHScrollModel model = WaveHScrollModel::For(100, 199, 1000);
        WaveSampleRange range;
        QVERIFY(model.Scroll(true, 3, &range));
        QCOMPARE(range, (WaveSampleRange{69, 169}));
        QVERIFY(model.Scroll(true, 100, &range));
        QCOMPARE(range, (WaveSampleRange{0, 100}));
        QVERIFY(model.Scroll(false, 1000, &range));
        QCOMPARE(range, (WaveSampleRange{899, 999}));
        WaveHScrollModel whole = WaveHScrollModel::For(0, 999, 1000);
        QVERIFY(!whole.Scroll(false, 1, &range));
    }

    void dragRightBeyondTheStartStopsAtTheFirstSample()
    {
        WaveHScrollModel model = WaveHScrollModel::For(100, 199, 1000);
        WaveSampleRange range;
        QVERIFY(model.Pan(1000000, &range));
        QCOMPARE(model.centerSample, model.halfSpan);
        QCOMPARE(range, (WaveSampleRange{0, 100}));
        QVERIFY(model.Pan(-10, &range));
        QCOMPARE(range, (WaveSampleRange{10, 110}));
        QVERIFY(model.Pan(-100000, &range));
        QCOMPARE(range, (WaveSampleRange{899, 999}));
        QVERIFY(!model.Pan(0, &range));
    }

    void verticalModel_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("single");
        QTest::newRow("rows and room fit: no scrolling") << qint64(95) << 100 << 0 << 0 << 0;
        QTest::newRow("an empty list fits") << qint64(0) << 5 << 0 << 0 << 0;
        QTest::newRow("five pixels of room below the rows") << qint64(96) << 100 << 1 << 90 << 10;
        QTest::newRow("a long list") << qint64(18 * 100) << 200 << 1605 << 180 << 20;
    }
    void verticalModel()
    {
        QFETCH(qint64, rows);
        QFETCH(int, window);
        const WaveVScrollModel model = WaveVScrollModel::For(rows, window);
        QTEST(model.maximum, "maximum");
        QTEST(model.pageStep, "page");
        QTEST(model.singleStep, "single");
    }

    // Ten rows of 18 pixels (180, with the 5 pixels of room 185); in a
    // window of 100 the offset runs from 0 to 85.
    void offsetShowingRow_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("toTop");
        QTest::addColumn<int>("wanted");
        QTest::newRow("a row inside stays where it is") << 20 << 100 << 36 << 18 << false << 20;
        QTest::newRow("a row ending on the bottom edge is inside") << 26 << 100 << 108 << 18 << false << 26;
        QTest::newRow("a row below: its bottom on the bottom edge") << 0 << 100 << 108 << 18 << false << 26;
        QTest::newRow("a row cut by the bottom edge: the same") << 20 << 100 << 108 << 18 << false << 26;
        QTest::newRow("a row above: its top on the top edge") << 60 << 100 << 18 << 18 << false << 18;
        QTest::newRow("a row cut by the top edge: the same") << 30 << 100 << 18 << 18 << false << 18;
        QTest::newRow("the last row: its bottom on the bottom edge") << 0 << 100 << 162 << 18 << false << 80;
        QTest::newRow("a row taller than the window: its top") << 0 << 100 << 54 << 120 << false << 54;
        QTest::newRow("a taller row near the end: the end") << 0 << 100 << 90 << 150 << false << 85;
        QTest::newRow("to the top: a row inside stays where it is") << 20 << 100 << 36 << 18 << true << 20;
        QTest::newRow("to the top: a row below comes in at the top") << 0 << 50 << 72 << 18 << true << 72;
        QTest::newRow("to the top: no further than the end") << 0 << 100 << 108 << 18 << true << 85;
        QTest::newRow("to the top: a row above as without") << 60 << 100 << 18 << 18 << true << 18;
    }
    void offsetShowingRow()
    {
        QFETCH(int, offset);
        QFETCH(int, window);
        QFETCH(int, top);
        QFETCH(int, height);
        QFETCH(bool, toTop);
        const WaveVScrollModel model = WaveVScrollModel::For(180, window);
        QTEST(WaveOffsetShowingRow(offset, window, top, height, model, toTop), "wanted");
    }

    void rowsInTheWindow_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("height");
        QTest::addColumn<QVector<int>>("rows");
        QTest::newRow("from the top") << 0 << 40 << QVector<int>{0, 1, 2};
        QTest::newRow("the row holding the top edge comes first") << 25 << 20 << QVector<int>{1, 2};
        QTest::newRow("a top edge on a row boundary") << 36 << 18 << QVector<int>{2};
        QTest::newRow("near the end") << 170 << 100 << QVector<int>{9};
    }
    void rowsInTheWindow()
    {
        QFETCH(int, offset);
        QFETCH(int, height);
        std::vector<std::unique_ptr<CfgObject>> owned;
        QVector<CfgObject*> list;
        for (int i = 0; i < 10; ++i) {
            owned.push_back(std::make_unique<CfgObject>());
            owned.back()->SetVerticalOffset(i * 18);
            list.append(owned.back().get());
        }
        QVector<int> indices;
        for (CfgObject* row : WaveVisibleRows(list, offset, height))
            indices.append(list.indexOf(row));
        QTEST(indices, "rows");
        QCOMPARE(WaveFirstVisibleIndex({}, 0), -1);
    }
};

ZAR_TEST(tst_WaveViewModel)
#include "tst_waveviewmodel.moc"
