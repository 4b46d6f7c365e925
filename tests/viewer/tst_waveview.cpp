#include "ZarTest.h"

#include "PanelFixture.h"
#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "common/ZarMsgBox.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/Scrollbar64.h"
#include "viewer/widgets/Splitter.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UiLocker.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WaitCursor.h"
#include "viewer/painting/WaveObject.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>

namespace {

using namespace SdfProducerTestUtil;

constexpr quint64 FixtureSamples = 100000;
constexpr int RowHeight = 18;

// Two bytes a sample: clk (bit 0) toggles every 10 samples, en (bit 1) is
// high from sample 100 to 299 and from 60000 on, and data (byte 1) counts
// every 50 samples; two captures, in picoseconds.
QString NewFixture(quint64 samples = FixtureSamples)
{
    const QString path = FreshPath(QStringLiteral("view%1.sdf"));
    const QVector<FixtureSignal> layout = {{1, 1, "clk", 1, 0}, {2, 1, "en", 1, 1}, {3, 2, "data", 8, 8}};
    QByteArray bytes(int(samples * 2), '\0');
    for (quint64 t = 0; t < samples; ++t) {
        const bool clk = (t / 10) % 2 == 1;
        const bool en = (t >= 100 && t < 300) || t >= 60000;
        bytes[int(2 * t)] = char((clk ? 1 : 0) | (en ? 2 : 0));
        bytes[int(2 * t + 1)] = char((t / 50) & 0xFF);
    }
    if (EncodeSamples(path, layout, 2, bytes, 2, QStringLiteral("ps")) != 0)
        return QString();
    return path;
}

// A shown panel of a known size, with settings of its own and message
// boxes off; its user actions are collected and deleted.
struct ViewFixture
{
    ViewFixture() : settings(FreshPath(QStringLiteral("view%1.ini"))), locker({})
    {
        ZarMsgBox::setGuiEnabled(false);
        panel.Attach(&settings, &locker, &waitCursor);
        QObject::connect(&panel, &WavePanel::UserActionEvent, &panel, [this](UserAction* action) {
            if (auto* zoom = dynamic_cast<UserActionZoom*>(action))
                zooms.append({zoom->firstSample, zoom->lastSample});
            if (auto* scroll = dynamic_cast<UserActionScrollVertical*>(action))
                scrolls.append(scroll->position);
            delete action;
        });
        // 400 pixels of drawing area beside the 18 of the vertical bar, right
        // of the name and value columns and the two splitter handles; 282
        // high below the capture ruler (20) and above the time scale (20), the
        // row of the marker that a load places (20) and the scroll bar (18).
        panel.resize(100 + 3 + 50 + 3 + 418, 20 + 282 + 20 + 20 + 18);
        panel.ColumnSplitter()->setSizes({100, 50, 418});
        panel.show();
        ZarTest::WaitFor([this] { return View().AreaSize().width() == 400; });
    }
    ~ViewFixture() { ZarMsgBox::setGuiEnabled(true); }

    WaveView& View() { return *panel.View(); }
    WavesCfg& Cfg() { return panel.DataBaseState().Cfg(); }
    bool Open(const QString& path)
    {
        const bool opened = panel.OpenFile(path) == 0;
        panel.WaitIdle();
        return opened;
    }
    // Paints range on the view itself, as a refresh step does.
    int Paint(quint64 first, quint64 last, bool all)
    {
        WaveRefreshLocker lock(panel.RefreshEngine());
        View().SetVisibleSamples(first, last, true);
        View().RebuildWaveObjects();
        return View().Refresh(all);
    }
    Wave* Row(int index)
    {
        QVector<WaveObject*>* objects = View().Painter().Objects();
        return index < objects->size() ? dynamic_cast<Wave*>(objects->at(index)) : nullptr;
    }
    QImage RowImage(int index)
    {
        Wave* wave = Row(index);
        return wave && wave->Image() ? wave->Image()->copy() : QImage();
    }

    SyrinthPersistentSettings settings;
    UiLocker locker;
    WaitCursor waitCursor;
    WavePanel panel;
    QVector<WaveSampleRange> zooms;
    QVector<int> scrolls;
};

// Makes every row of the fixture 200 pixels high: 605 pixels with the
// room below, in a window of 282, so the rows scroll by up to 323.
void TallRows(ViewFixture& f)
{
    WaveRefreshLocker lock(f.panel.RefreshEngine());
    for (CfgObject* row : f.Cfg().DisplayList())
        row->SetHeight(200);
    f.Cfg().UpdatePositions();
    f.View().UpdateVScrollbar();
    f.View().UpdateVisibleObjects();
}

const QColor Green(Qt::green);
const QColor Black(Qt::black);
const QColor White(Qt::white);

int CountInColumn(const QImage& image, int x, int y0, int y1, const QColor& colour)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

bool AnyIn(const QImage& image, const QRect& area, const QColor& colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

}  // namespace

class tst_WaveView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { fixture = NewFixture(); QVERIFY(!fixture.isEmpty()); }

    void barOverMoreThan2To30Samples()
    {
        const quint64 samples = quint64(3) << 30;
        const WaveHScrollModel model = WaveHScrollModel::For(1000000, 1000999, samples);
        Scrollbar64 bar(Qt::Horizontal);
        bar.SetRange64(model.halfSpan, model.scrollMax);
        bar.SetValue64(model.centerSample);
        QVERIFY(bar.maximum() >= 1073741822 && bar.maximum() <= 1073741823);
        QCOMPARE(bar.minimum(), int(500 * bar.Scale()));
        bar.setValue(bar.maximum());
        QCOMPARE(bar.Value64(), model.scrollMax);
        QCOMPARE(model.RangeAt(bar.Value64(), samples).last, samples - 1);
        bar.setValue(bar.minimum());
        QCOMPARE(bar.Value64(), model.halfSpan);
        bar.setValue(1000);
        QCOMPARE(bar.Value64(), quint64(1000 / bar.Scale()));
        // A range that fits 30 bits is not scaled.
        bar.SetRange64(10, 1000);
        QCOMPARE(bar.Scale(), 1.0);
        bar.SetValue64(500);
        QCOMPARE(bar.value(), 500);
        QCOMPARE(bar.Value64(), quint64(500));
    }

    void barEndsAtTheTopOf64Bits()
    {
        Scrollbar64 bar(Qt::Horizontal);
        bar.SetRange64(5, ~quint64(0));
        bar.SetValue64(~quint64(0));
        QCOMPARE(bar.value(), bar.maximum());
        QCOMPARE(bar.Value64(), ~quint64(0));
    }

    void loadPaintsEveryRow()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.View().FirstSample(), quint64(0));
        QCOMPARE(f.View().LastSample(), FixtureSamples - 1);
        QCOMPARE(f.View().Painter().Objects()->size(), 3);
        QVERIFY(dynamic_cast<WaveBit*>(f.Row(0)));
        QVERIFY(dynamic_cast<WaveBus*>(f.Row(2)));
        // The whole file is shown: the bar cannot move.
        QCOMPARE(f.View().HScrollbar()->minimum(), 0);
        QCOMPARE(f.View().HScrollbar()->maximum(), 0);
        // Each image spans the view, scroll-bar column included.
        const QImage en = f.RowImage(1);
        QCOMPARE(en.size(), QSize(418, RowHeight));
        // en rises at 60000 of 0..99999 on 400 pixels: x 240.
        QCOMPARE(CountInColumn(en, 240, 0, RowHeight, Green), 14);
        QVERIFY(en.pixelColor(300, 2) == Green);
        QVERIFY(en.pixelColor(300, 15) == Black);
        // A full view of 250 samples a pixel reads folded cells.
        QVERIFY(f.View().Painter().WavesDecoded() == 3);
    }

    // The user's path end to end: a key pressed in the wave column goes
    // through the panel's action queue into its view state, and the column
    // paints the narrower range the state settled on.
    void zoomKeyInTheColumnRepaintsTheNewRange()
    {
        PanelFixture f;
        f.panel.resize(100 + 3 + 50 + 3 + 418, 320);
        f.panel.ColumnSplitter()->setSizes({100, 50, 418});
        f.panel.show();
        WaveView& view = *f.panel.View();
        QVERIFY(ZarTest::WaitFor([&] { return view.AreaSize().width() == 400; }));
        QCOMPARE(f.panel.OpenFile(fixture), 0);
        QVERIFY(f.Settle());
        QCOMPARE(view.LastSample(), FixtureSamples - 1);

        QTest::keyClick(view.Drawing(), Qt::Key_I);
        QVERIFY(f.Settle());
        const WaveSampleRange range = f.panel.VisibleRange();
        QVERIFY(range.first > 0 && range.last < FixtureSamples - 1);
        QVERIFY(ZarTest::WaitFor([&] { return view.FirstSample() == range.first && view.LastSample() == range.last; }));
        // en rises at 60000: its edge is drawn where that sample now lies.
        Wave* en = dynamic_cast<Wave*>(view.Painter().Objects()->value(1));
        QVERIFY(en && en->Image());
        const int x = int((60000 - range.first) * 400 / (range.last - range.first + 1));
        const QImage image = en->Image()->copy();
        QVERIFY2(CountInColumn(image, x, 0, RowHeight, Green) + CountInColumn(image, x + 1, 0, RowHeight, Green) >= 14,
                 qPrintable(QStringLiteral("no edge at x %1 for %2..%3").arg(x).arg(range.first).arg(range.last)));
    }

    void zoomedRowsShowTransitionsAndTexts()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        // 0..400 on 400 pixels: a pixel a sample.
        QCOMPARE(f.Paint(0, 400, true), 0);
        const QImage clk = f.RowImage(0);
        const QImage en = f.RowImage(1);
        const QImage data = f.RowImage(2);
        // clk rises at 10 and falls at 20; en rises at 100 and falls at 300.
        QCOMPARE(CountInColumn(clk, 10, 0, RowHeight, Green), 14);
        QCOMPARE(CountInColumn(clk, 20, 0, RowHeight, Green), 14);
        QVERIFY(clk.pixelColor(15, 2) == Green);
        QVERIFY(clk.pixelColor(25, 15) == Green);
        QCOMPARE(CountInColumn(en, 100, 0, RowHeight, Green), 14);
        QCOMPARE(CountInColumn(en, 300, 0, RowHeight, Green), 14);
        QVERIFY(en.pixelColor(200, 2) == Green);
        QVERIFY(en.pixelColor(50, 15) == Green);
        // data changes every 50 samples: hexagons of 50 pixels with a text.
        QVERIFY(data.pixelColor(50, 9) == Green);
        QVERIFY(data.pixelColor(52, 2) == Green);
        QVERIFY(AnyIn(data, QRect(60, 3, 30, 12), White));
        // The last row reaches the right edge of its image.
        QVERIFY(clk.pixelColor(417, 2) == Green || clk.pixelColor(417, 15) == Green);
    }

    void screenshotOfTheColumn()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.Paint(0, 400, true), 0);
        QVERIFY(ZarTest::WaitFor([&] {
            const QImage shot = f.View().Drawing()->grab().toImage();
            return shot.pixelColor(15, 2) == Green;
        }));
        const QImage shot = f.View().Drawing()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString dir = qEnvironmentVariable("ZAR_SCREENSHOT_DIR", ZarTest::ScratchDir());
        shot.save(dir + QStringLiteral("/waveview.png"));
        QCOMPARE(shot.size(), QSize(400, 282));
        // Black background below the three rows, green bit levels at y 2
        // and 15 of each 18-pixel row, white bus text in the third row.
        QVERIFY(!AnyIn(shot, QRect(0, 3 * RowHeight + 1, 400, 100), Green));
        QVERIFY(shot.pixelColor(200, 3 * RowHeight + 50) == Black);
        QVERIFY(shot.pixelColor(15, 2) == Green);
        QVERIFY(shot.pixelColor(25, 15) == Green);
        QVERIFY(shot.pixelColor(200, RowHeight + 2) == Green);
        QVERIFY(shot.pixelColor(50, RowHeight + 15) == Green);
        QVERIFY(AnyIn(shot, QRect(60, 2 * RowHeight + 3, 30, 12), White));
        QVERIFY(!AnyIn(shot, QRect(0, 0, 400, 2 * RowHeight), White));
    }

    void parallelPaintingGivesTheSerialImages_data()
    {
        QTest::addColumn<quint64>("first");
        QTest::addColumn<quint64>("last");
        QTest::newRow("raw") << quint64(100) << quint64(900);
        QTest::newRow("folded") << quint64(0) << FixtureSamples - 1;
        QTest::newRow("folded, off the start") << quint64(12345) << quint64(87654);
    }
    void parallelPaintingGivesTheSerialImages()
    {
        QFETCH(quint64, first);
        QFETCH(quint64, last);
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        f.View().Painter().SetPaintThreads(0);
        QCOMPARE(f.Paint(first, last, true), 0);
        QVector<QImage> serial;
        for (int i = 0; i < 3; ++i)
            serial.append(f.RowImage(i));
        // Fewer threads than rows: the last row waits for a free thread.
        f.View().Painter().SetPaintThreads(2);
        QCOMPARE(f.Paint(first, last, true), 0);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.RowImage(i), serial.at(i));
    }

    void selectionToggledBackComesFromTheCache()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.Paint(0, 400, true), 0);
        const QImage unselected = f.RowImage(2);
        CfgObject* row = f.Cfg().DisplayedWaves().at(2);
        row->SetSelected(true);
        row->SetRedraw(true);
        QCOMPARE(f.Paint(0, 400, false), 0);
        QCOMPARE(f.View().Painter().WavesDecoded(), 1);
        const QImage selected = f.RowImage(2);
        QVERIFY(selected != unselected);
        QVERIFY(selected.pixelColor(200, 16) != Black);
        row->SetSelected(false);
        row->SetRedraw(true);
        QCOMPARE(f.Paint(0, 400, false), 0);
        QCOMPARE(f.View().Painter().WavesDecoded(), 0);
        QCOMPARE(f.RowImage(2), unselected);
        QVERIFY(f.Row(2)->IsDirty());
    }

    void refreshOfKindAllPaintsAgain()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.Paint(0, 400, true), 0);
        QCOMPARE(f.View().Painter().WavesDecoded(), 3);
        // Nothing changed: nothing is read.
        QCOMPARE(f.Paint(0, 400, false), 0);
        QCOMPARE(f.View().Painter().WavesDecoded(), 0);
        QCOMPARE(f.Paint(0, 400, true), 0);
        QCOMPARE(f.View().Painter().WavesDecoded(), 3);
    }

    void rowsOfANewFileGetObjectsOfTheirOwn()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QVERIFY(f.Open(NewFixture(2000)));
        const QVector<CfgObject*> rows = f.Cfg().DisplayedWaves();
        QCOMPARE(rows.size(), 3);
        QVector<WaveObject*>* objects = f.View().Painter().Objects();
        QCOMPARE(objects->size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(objects->at(i)->Cfg(), rows.at(i));
        // 2000 samples on 400 pixels: en rises at 100, x 20.
        QCOMPARE(CountInColumn(f.RowImage(1), 20, 0, RowHeight, Green), 14);
    }

    void closingEmptiesTheColumn()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        f.panel.CloseFile(true);
        f.panel.WaitIdle();
        QVERIFY(f.View().Painter().Objects()->isEmpty());
        QVERIFY(ZarTest::WaitFor([&] {
            const QImage shot = f.View().Drawing()->grab().toImage();
            return shot.pixelColor(15, 2) == Black && shot.pixelColor(200, 20) == Black;
        }));
    }

    void scrollBarMoveAsksForTheRange()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.Paint(1000, 1999, true), 0);
        const WaveHScrollModel model = f.View().HScrollModel();
        QCOMPARE(model.halfSpan, quint64(500));
        QCOMPARE(f.View().HScrollbar()->Value64(), model.centerSample);
        f.zooms.clear();
        f.View().HScrollbar()->setValue(f.View().HScrollbar()->maximum());
        QCOMPARE(f.zooms.size(), 1);
        QCOMPARE(f.zooms.first(), (WaveSampleRange{FixtureSamples - 1001, FixtureSamples - 1}));
        // Scrolling by key moves a tenth of the range.
        f.zooms.clear();
        f.View().ScrollHorizontal(false, 1);
        QCOMPARE(f.zooms.size(), 1);
        QCOMPARE(f.zooms.first(), (WaveSampleRange{1099, 2099}));
    }

    void dragMovesTheRangeAndStopsAtTheStart()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        // 1000..1999 on 400 pixels: 0.4004 pixels a sample.
        QCOMPARE(f.Paint(1000, 1999, true), 0);
        f.zooms.clear();
        f.View().Pan(QPoint(40, 0));
        QCOMPARE(f.zooms, (QVector<WaveSampleRange>{{900, 1900}}));
        f.zooms.clear();
        f.View().Pan(QPoint(100000, 0));
        QCOMPARE(f.zooms, (QVector<WaveSampleRange>{{0, 1000}}));
    }

    void dragsUnderASampleAddUp()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        // 1000..1099 on 400 pixels: 4.04 pixels a sample.
        QCOMPARE(f.Paint(1000, 1099, true), 0);
        f.zooms.clear();
        f.View().Pan(QPoint(2, 0));
        QVERIFY(f.zooms.isEmpty());
        f.View().Pan(QPoint(3, 0));
        QCOMPARE(f.zooms, (QVector<WaveSampleRange>{{998, 1098}}));
    }

    void aChangeAtTheLastVisibleSampleIsNotRead()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        // en rises at 60000, the last sample shown: one low segment over
        // the whole image, scroll-bar column included.
        QCOMPARE(f.Paint(59000, 60000, true), 0);
        const QImage en = f.RowImage(1);
        for (int x : {0, 200, 399, 400, 417}) {
            QCOMPARE(CountInColumn(en, x, 0, RowHeight, Green), 1);
            QVERIFY(en.pixelColor(x, 15) == Green);
        }
    }

    void rowsThatFitKeepTheOffsetAtZero()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        f.View().SetVerticalOffset(10);
        f.scrolls.clear();
        f.View().UpdateVScrollbar();
        QCOMPARE(f.View().VerticalOffset(), 0);
        QCOMPARE(f.View().VerticalMaximum(), 0);
        QCOMPARE(f.scrolls, QVector<int>{0});
        QCOMPARE(f.View().VScrollbar()->maximum(), 0);
    }

    void scrollingToTheSelectedWave()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        TallRows(f);
        QCOMPARE(f.View().VerticalMaximum(), 323);
        QCOMPARE(f.View().VScrollbar()->maximum(), 323);
        const QVector<CfgObject*> rows = f.Cfg().DisplayList();
        // The last row lies below the largest offset: the offset stops there.
        rows.at(2)->SetSelected(true);
        f.scrolls.clear();
        f.View().ScrollToSelectedWave();
        QCOMPARE(f.scrolls, QVector<int>{323});
        rows.at(2)->SetSelected(false);
        // The first row, scrolled out of the window, gives offset 0.
        f.View().SetVerticalOffset(300);
        f.View().UpdateVisibleObjects();
        QVERIFY(!rows.at(0)->Visible());
        QCOMPARE(f.Cfg().DisplayedWaves(), (QVector<CfgObject*>{rows.at(1), rows.at(2)}));
        rows.at(0)->SetSelected(true);
        f.scrolls.clear();
        f.View().ScrollToSelectedWave();
        QCOMPARE(f.scrolls, QVector<int>{0});
    }

    void scrollingByPagesAndSteps()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        TallRows(f);
        // A window of 282 pixels: pages of 253, steps of 28.
        f.scrolls.clear();
        f.View().ScrollVertical(false, false, true);
        f.View().ScrollVertical(false, false, true);
        f.View().ScrollVertical(true, true, false);
        QCOMPARE(f.scrolls, (QVector<int>{253, 323, 295}));
        QCOMPARE(f.View().VScrollbar()->value(), 295);
        f.View().ScrollVertical(true, false, true);
        f.View().ScrollVertical(true, false, true);
        QCOMPARE(f.View().VerticalOffset(), 0);
    }

    void aRowThatComesBackGetsAFreshObject()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        TallRows(f);
        QCOMPARE(f.Paint(0, 400, true), 0);
        QVERIFY(f.Row(0)->ImageCache().UsedCount() > 0);
        {
            WaveRefreshLocker lock(f.panel.RefreshEngine());
            f.View().SetVerticalOffset(300);
            f.View().UpdateVisibleObjects();
            f.View().RebuildWaveObjects();
            QCOMPARE(f.View().Painter().Objects()->size(), 2);
            f.View().SetVerticalOffset(0);
            f.View().UpdateVisibleObjects();
            f.View().RebuildWaveObjects();
        }
        QCOMPARE(f.View().Painter().Objects()->size(), 2);
        QCOMPARE(f.Row(0)->ImageCache().UsedCount(), 0);
        QCOMPARE(f.Row(0)->ImageHeight(), 0);
    }

    void aRowTurnedAnalogIsDrawnAsALine()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        QCOMPARE(f.Paint(0, 400, true), 0);
        auto* row = static_cast<WaveCfg*>(f.Cfg().DisplayedWaves().at(2));
        row->SetAnalog(true);
        row->SetRadix(WaveCfg::Unsigned);
        row->AnalogSettings().rangeMinimum = 0;
        row->AnalogSettings().rangeMaximum = 7;
        QCOMPARE(f.Paint(0, 400, true), 0);
        QVERIFY(dynamic_cast<WaveAnalog*>(f.Row(2)));
        // data is 0 up to 49, 1 up to 99, 2 up to 149: 0..7 on 13 pixels
        // above the baseline 15.
        const QImage data = f.RowImage(2);
        QVERIFY(data.pixelColor(25, 15) == Green);
        QVERIFY(data.pixelColor(75, 14) == Green);
        QVERIFY(data.pixelColor(125, 12) == Green);
        QCOMPARE(CountInColumn(data, 125, 0, RowHeight, Green), 1);
    }

    void zoomBandIsClampedAndShadesTheRest()
    {
        ViewFixture f;
        QVERIFY(f.Open(fixture));
        f.View().SetZoomArea(QRect(0, 0, 400, 282));
        f.View().Zoom(QPoint(100, 5), 51);
        f.View().Zoom(QPoint(500, 5), 52);
        quint32 pixel1 = 0;
        quint32 pixel2 = 0;
        f.View().GetZoomRange(&pixel1, &pixel2);
        QCOMPARE(pixel1, quint32(100));
        QCOMPARE(pixel2, quint32(399));
        f.View().Zoom(QPoint(250, 5), 52);
        const QImage shot = f.View().Drawing()->grab().toImage();
        // Outside the band the black background is tinted, inside not.
        QVERIFY(shot.pixelColor(50, 200) != Black);
        QVERIFY(shot.pixelColor(300, 200) != Black);
        QVERIFY(shot.pixelColor(180, 200) == Black);
        // Ended: no band.
        f.View().Zoom(QPoint(250, 5), 53);
        QVERIFY(f.View().Drawing()->grab().toImage().pixelColor(50, 200) == Black);
    }

    void releasesOfTheTwoButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("threadType");
        QTest::newRow("right: on the GUI thread, for the menu") << int(Qt::RightButton) << 2;
        QTest::newRow("left: on the worker") << int(Qt::LeftButton) << 1;
    }
    void releasesOfTheTwoButtons()
    {
        QFETCH(int, button);
        QRecursiveMutex lock;
        DrawingWidget widget(&lock);
        widget.SetViewKind(4);
        QVector<QPair<qint32, qint32>> seen;
        connect(&widget, &DrawingWidget::UserActionEvent, this, [&](UserAction* action) {
            seen.append({action->getSource(), action->getThreadType()});
            delete action;
        });
        QTest::mouseRelease(&widget, Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().first, qint32(UserActionSource::WaveArea));
        QTEST(seen.first().second, "threadType");
    }

private:
    QString fixture;
};

ZAR_TEST(tst_WaveView)
#include "tst_waveview.moc"
