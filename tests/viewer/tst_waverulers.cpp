#include "ZarTest.h"

#include "MenuEntry.h"
#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "viewer/widgets/Scrollbar64.h"
#include "viewer/widgets/Syrinth.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/UserAction.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WavePanel.h"
#include "viewer/widgets/WaveView.h"
#include "viewer/widgets/WaveRuler.h"
#include "viewer/painting/WaveRulerImage.h"
#include "viewer/model/WavesCfg.h"

#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>

#include <memory>

class tst_WaveRulers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timesInTheViewerUnit_data()
    {
        QTest::addColumn<QString>("sdfUnit");
        QTest::addColumn<QString>("viewerUnit");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("ps in ns") << "ps" << "ns" << quint64(1234) << "1.234 ns";
        QTest::newRow("ps in ps") << "ps" << "ps" << quint64(1234) << "1234 ps";
        QTest::newRow("zero in ns") << "ps" << "ns" << quint64(0) << "0.000 ns";
        QTest::newRow("ps in us") << "ps" << "us" << quint64(2500000) << "2.500 us";
        QTest::newRow("ns in ps") << "ns" << "ps" << quint64(7) << "7000 ps";
        QTest::newRow("no viewer unit yet") << "ps" << "" << quint64(1500) << "1.500 ns";
        QTest::newRow("no database unit") << "" << "" << quint64(1500) << "1500";
        QTest::newRow("unknown unit") << "ticks" << "ns" << quint64(1500) << "1500 ns";
    }
    void timesInTheViewerUnit()
    {
        QFETCH(QString, sdfUnit);
        QFETCH(QString, viewerUnit);
        QFETCH(quint64, value);
        QFETCH(QString, text);
        WavesCfg cfg(nullptr);
        cfg.SetSdfUnit(sdfUnit);
        cfg.SetViewerUnit(viewerUnit);
        WaveRulerImage formatter;
        formatter.SetWavesCfg(&cfg);
        formatter.UpdateUnits();
        QCOMPARE(formatter.FormatText(value), text);
    }

    void tickSpacing_data()
    {
        QTest::addColumn<quint64>("range");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<quint64>("major");
        QTest::addColumn<double>("minor");
        QTest::newRow("0..999999 on 1000 px") << quint64(999999) << 1000 << 50 << quint64(100000) << 10000.0;
        QTest::newRow("12345..1012344") << quint64(999999) << 1000 << 50 << quint64(100000) << 10000.0;
        QTest::newRow("fewer samples than labels") << quint64(5) << 1000 << 50 << quint64(1) << 0.1;
        QTest::newRow("149 rounds down") << quint64(1490) << 1000 << 50 << quint64(100) << 10.0;
        QTest::newRow("150 rounds up") << quint64(1500) << 1000 << 50 << quint64(200) << 20.0;
        QTest::newRow("96 rounds up") << quint64(960) << 1000 << 50 << quint64(100) << 10.0;
        QTest::newRow("narrower than two labels") << quint64(1000) << 90 << 50 << quint64(0) << 0.0;
        QTest::newRow("no glyphs") << quint64(1000) << 1000 << 0 << quint64(0) << 0.0;
    }
    void tickSpacing()
    {
        QFETCH(quint64, range);
        QFETCH(int, width);
        QFETCH(int, labelWidth);
        QFETCH(quint64, major);
        QFETCH(double, minor);
        const WaveTickSpacing spacing = TickSpacing(range, width, labelWidth);
        QCOMPARE(spacing.major, major);
        QCOMPARE(spacing.minor, minor);
    }

    void denseCaptures_data()
    {
        QTest::addColumn<quint64>("perCapture");
        QTest::addColumn<quint64>("last");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dense");
        QTest::newRow("100 captures on 500 px") << quint64(1000) << quint64(99999) << 500 << true;
        QTest::newRow("3 captures on 20 px") << quint64(1000) << quint64(2999) << 20 << false;
        QTest::newRow("one capture") << quint64(1000) << quint64(999) << 2 << false;
        QTest::newRow("no capture length") << quint64(0) << quint64(99999) << 5 << false;
    }
    void denseCaptures()
    {
        QFETCH(quint64, perCapture);
        QFETCH(quint64, last);
        QFETCH(int, width);
        QFETCH(bool, dense);
        WavesCfg cfg(nullptr);
        cfg.SetSamplesPerCapture(perCapture);
        CapturesState state;
        state.cfg = &cfg;
        state.SetRange(0, last);
        QCOMPARE(state.Dense(width), dense);
    }

    // A label at either end of a ruler is moved inwards, whole.
    void labelsStayInsideTheRuler_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<int>("left");
        QTest::newRow("centred in the middle") << 500 << 20 << 490;
        QTest::newRow("at the left edge: starts at 0") << 0 << 20 << 0;
        QTest::newRow("near the left edge") << 6 << 20 << 0;
        QTest::newRow("at the right edge: ends at it") << 1000 << 20 << 980;
        QTest::newRow("wider than the ruler") << 10 << 2000 << 0;
    }
    void labelsStayInsideTheRuler()
    {
        QFETCH(int, x);
        QFETCH(int, labelWidth);
        QFETCH(int, left);
        QCOMPARE(RulerLabelLeft(x, labelWidth, 1000), left);
    }

    void pixelsOfHugeRangesDoNotWrap()
    {
        CapturesState state;
        state.SetRange(0, quint64(1) << 62);
        QCOMPARE(state.Pixel(quint64(1) << 61, 1000), quint64(500));
        QCOMPARE(state.Pixel(0, 1000), quint64(0));
    }

    void labelsFromGlyphs()
    {
        WavesCfg cfg(nullptr);
        cfg.SetSdfUnit("ps");
        cfg.SetViewerUnit("ns");
        WaveRulerImage formatter;
        formatter.SetWavesCfg(&cfg);
        formatter.UpdateUnits();
        // No glyphs before the height is known.
        formatter.BuildGlyphs(Qt::black, Qt::lightGray);
        QCOMPARE(formatter.CollectGlyphs(1500), 0);
        formatter.SetHeight(20);
        formatter.BuildGlyphs(Qt::black, Qt::lightGray);
        QVector<const QImage*> glyphs;
        const int width = formatter.CollectGlyphs(-1500, &glyphs);
        // " ns", 0, 0, 5, ".", 1, "-": right to left.
        QCOMPARE(glyphs.size(), 7);
        QCOMPARE(width, formatter.CollectGlyphs(1500) + formatter.RenderGlyph("-", Qt::black, Qt::lightGray).width());
        const QImage label = formatter.RenderValue(-1500);
        QCOMPARE(label.size(), QSize(width, 13));
        // The minus stands at the left edge, the unit at the right.
        const QImage minus = formatter.RenderGlyph("-", Qt::black, Qt::lightGray);
        QCOMPARE(label.copy(0, 0, minus.width(), 13), minus.copy(0, 0, minus.width(), 13));
    }

    void timeScaleTicksStandAtTheirSamples()
    {
        WavesCfg cfg(nullptr);
        cfg.SetSdfUnit("ps");
        cfg.SetViewerUnit("ps");
        WaveTimeScaleRuler ruler;
        ruler.SetWavesCfg(&cfg);
        ruler.resize(1000, 20);
        ruler.show();
        QVERIFY(ZarTest::WaitFor([&] { return ruler.Formatter().Height() == 20; }));
        ruler.SetRange(0, 999);
        const quint64 major = ruler.Spacing().major;
        QVERIFY(major >= 10 && major <= 500);
        const QImage image = ruler.Image();
        const QColor tick(Qt::lightGray);
        // The top line spans the ruler.
        QCOMPARE(image.pixelColor(0, 0), tick);
        QCOMPARE(image.pixelColor(999, 0), tick);
        for (quint64 m = major; m < 999; m += major) {
            const int x = int(m * 1000 / 999);
            QVERIFY2(image.pixelColor(x, 4) == tick, qPrintable(QString::number(m)));
        }
        // Between two minor ticks the strip is empty.
        const int gap = int((major / 10) * 1000 / 999 / 2) + 1;
        QCOMPARE(image.pixelColor(gap, 4), QColor(Qt::black));
        QCOMPARE(ruler.Formatter().FormatText(major), QStringLiteral("%1 ps").arg(major));
    }

    void rightClickChoosesTheUnit_data()
    {
        QTest::addColumn<QString>("viewerUnit");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("ps chosen") << "ns" << "ps" << true;
        QTest::newRow("menu dismissed") << "ns" << "" << false;
        QTest::newRow("no unit yet") << "" << "ps" << false;
    }
    void rightClickChoosesTheUnit()
    {
        QFETCH(QString, viewerUnit);
        QFETCH(QString, chosen);
        QFETCH(bool, emitted);
        WavesCfg cfg(nullptr);
        cfg.SetViewerUnit(viewerUnit);
        WaveTimeScale scale;
        scale.SetWavesCfg(&cfg);
        bool menuShown = false;
        scale.SetMenuRunner([&](WaveTimeScaleContextMenu& menu) {
            menuShown = true;
            // The six entries, in the order the user reads them.
            QStringList texts;
            for (QAction* action : menu.actions())
                texts.append(action->text());
            if (texts != QStringList({"s", "ms", "us", "ns", "ps", "fs"}))
                return QString();
            return chosen;
        });
        QList<UserActionTimeUnit*> actions;
        connect(&scale, &WaveTimeScale::UserActionEvent, this,
                [&](UserAction* action) { actions.append(dynamic_cast<UserActionTimeUnit*>(action)); });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        scale.mousePressEvent(&press);
        QCOMPARE(menuShown, !viewerUnit.isEmpty());
        QCOMPARE(actions.size(), emitted ? 1 : 0);
        if (emitted) {
            QVERIFY(actions.at(0));
            QCOMPARE(actions.at(0)->unit, chosen);
            QVERIFY(actions.at(0)->apply);
        }
        qDeleteAll(actions);
    }

    void shortNamesButtonAsksTheGuiThread()
    {
        WaveTimeScaleButtons strip;
        strip.resize(100, 20);
        strip.show();
        QVERIFY(strip.Button()->isHidden());
        strip.EnableButtons(true);
        QVERIFY(!strip.Button()->isHidden());
        QVERIFY(ZarTest::WaitFor([&] { return strip.Button()->width() > 0; }));
        QList<UserAction*> actions;
        connect(&strip, &WaveTimeScaleButtons::UserActionEvent, this,
                [&](UserAction* action) { actions.append(action); });
        QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier, strip.Button()->geometry().center());
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.at(0)->getType(), qint32(UserActionType::TimeScaleButton));
        QCOMPARE(actions.at(0)->getThreadType(), qint32(UserActionThread::Gui));
        qDeleteAll(actions);
    }
};

// The time scale below the waves as a user meets it in the window: after
// every zoom, scroll and resize, its first and last labels lie within one
// labelled step inside the samples on screen.
class TimeScaleInTheWindowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<SyrinthPersistentSettings> settings;
    std::unique_ptr<Syrinth> window;
    WavePanel* panel = nullptr;

    // Whether the scale's labels fit the visible range; why not, else.
    QString LabelsOffRange()
    {
        panel->WaitIdle();
        const WaveSampleRange range = panel->VisibleRange();
        const QVector<qint64> labels = panel->TimeScale()->Ruler()->Labels();
        const qint64 step = qint64(panel->TimeScale()->Ruler()->Spacing().major);
        const QString seen = QStringLiteral("range %1..%2, step %3, labels %4..%5")
                                 .arg(range.first)
                                 .arg(range.last)
                                 .arg(step)
                                 .arg(labels.value(0, -1))
                                 .arg(labels.value(labels.size() - 1, -1));
        if (labels.size() < 2 || step <= 0)
            return seen;
        const qint64 first = qint64(range.first), last = qint64(range.last);
        if (labels.first() < first || labels.first() >= first + step)
            return seen;
        if (labels.last() > last || labels.last() <= last - step)
            return seen;
        return QString();
    }

private Q_SLOTS:
    void init()
    {
        settings = std::make_unique<SyrinthPersistentSettings>(FreshPath("timescale-%1.ini"));
        window = std::make_unique<Syrinth>(nullptr, settings.get());
        window->resize(1000, 500);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        panel = window->findChild<WavePanel*>("wavePanel");
        const QString database = FreshPath("timescale-%1.sdf");
        using namespace SdfProducerTestUtil;
        QCOMPARE(EncodeSamples(database, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(9000)), 0);
        window->QueueLoadSdfFile(database);
        QVERIFY(ZarTest::WaitFor([&] { return !window->LoadPending() && panel->DataBaseState().IsOpen(); }));
        QVERIFY(ZarTest::WaitFor([&] { return panel->VisibleRange().last == 8999; }));
    }
    void cleanup()
    {
        window.reset();
        settings.reset();
    }

    void followsZoomScrollAndResize()
    {
        QVERIFY2(LabelsOffRange().isEmpty(), qPrintable(LabelsOffRange()));
        for (int zoom = 0; zoom < 2; ++zoom) {
            const WaveSampleRange before = panel->VisibleRange();
            MenuEntry(window->menuBar(), {"&Tools", "&Zoom", "Zoom &In"})->trigger();
            QVERIFY(ZarTest::WaitFor([&] { return !(panel->VisibleRange() == before); }));
            QVERIFY2(LabelsOffRange().isEmpty(), qPrintable(LabelsOffRange()));
        }
        QVERIFY(panel->VisibleRange().last - panel->VisibleRange().first < 3000);

        Scrollbar64* bar = nullptr;
        for (Scrollbar64* candidate : window->findChildren<Scrollbar64*>())
            if (candidate->orientation() == Qt::Horizontal)
                bar = candidate;
        QVERIFY(bar);
        const WaveSampleRange zoomed = panel->VisibleRange();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QVERIFY(ZarTest::WaitFor([&] { return panel->VisibleRange().first > zoomed.first; }));
        QVERIFY2(LabelsOffRange().isEmpty(), qPrintable(LabelsOffRange()));

        const QVector<qint64> wide = panel->TimeScale()->Ruler()->Labels();
        window->resize(500, 500);
        QVERIFY(ZarTest::WaitFor([&] { return panel->TimeScale()->Ruler()->Labels() != wide; }));
        QVERIFY2(LabelsOffRange().isEmpty(), qPrintable(LabelsOffRange()));
    }
};

// The capture bar over the waves of a database of two captures, as the
// window shows it.
class CaptureBarInTheWindowTest : public QObject
{
    Q_OBJECT

    // Reddish pixels of the window inside the widget's rectangle.
    static int RedPixels(QWidget& window, QWidget* widget)
    {
        const QImage shot = window.grab(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())).toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    }

private Q_SLOTS:
    // The dotted trigger lines run through the waves only: neither the
    // time scale below them nor the label of a marker next to a trigger is
    // crossed.
    void triggerLinesStopAtTheWaves()
    {
        SyrinthPersistentSettings settings(FreshPath("captures-%1.ini"));
        Syrinth window(nullptr, &settings);
        window.resize(900, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* panel = window.findChild<WavePanel*>("wavePanel");
        const QString database = FreshPath("captures-%1.sdf");
        using namespace SdfProducerTestUtil;
        SdfFileInfo info;
        info.nrOfCaptures = 2;
        info.triggerPosition = 30;
        info.unit = QStringLiteral("ns");
        QCOMPARE(EncodeSamples(database, BusFixtureSignals, BusFixtureSampleBytes, BusFixtureSamples(200), info), 0);

        window.QueueLoadSdfFile(database);
        QVERIFY(ZarTest::WaitFor([&] { return !window.LoadPending() && panel->DataBaseState().IsOpen(); }));
        panel->WaitIdle();
        // The marker two samples before the second capture's trigger: its
        // label spans the trigger's column.
        panel->Markers()->MoveCurrentToSample(128);
        panel->Refresh(7);
        panel->WaitIdle();
        QWidget* label = panel->Markers()->CurrentMarker()->Pointer();
        QVERIFY(ZarTest::WaitFor([&] { return label->isVisible() && label->width() > 0; }));
        QCoreApplication::processEvents();
        // The lines are there, over the waves.
        QVERIFY(RedPixels(window, panel->View()->Drawing()) > 0);
        QCOMPARE(RedPixels(window, label), 0);
        QCOMPARE(RedPixels(window, panel->TimeScale()->Ruler()), 0);
    }
};

ZAR_TEST(tst_WaveRulers)
ZAR_TEST(CaptureBarInTheWindowTest)
ZAR_TEST(TimeScaleInTheWindowTest)
#include "tst_waverulers.moc"
