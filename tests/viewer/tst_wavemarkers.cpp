// Markers, the capture bar and the row selection as a user meets them: the
// marker entries and keys, clicks and drags in the wave column, the marker
// menu, snapping to the transitions of the selected wave, markers kept over
// a close and brought back with the next database, the time unit chosen on
// the time scale; the capture ruler and its trigger overlay painted into
// images; and the rules behind them as tables.
#include "ZarTest.h"

#include "PanelFixture.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/Splitter.h"
#include "viewer/widgets/WaveCaptures.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/model/WaveMarkerRules.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WaveRuler.h"
#include "viewer/model/WaveSelection.h"
#include "viewer/widgets/WaveView.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

using namespace SdfProducerTestUtil;

// clk toggles every sample; en is 0 up to sample 499 and 1 from 500 on;
// data (8 bits) counts every 100 samples. Times in ps.
QString MarkerSdf(int samples, quint64 captures = 1)
{
    const QString path = FreshPath(QStringLiteral("markers%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    const QVector<FixtureSignal> layout = {{1, 1, "clk", 1, 0}, {2, 1, "en", 1, 1}, {3, 2, "data", 8, 8}};
    QByteArray bytes(2 * samples, '\0');
    for (int t = 0; t < samples; ++t) {
        bytes[2 * t] = char((t % 2) | (t >= 500 ? 2 : 0));
        bytes[2 * t + 1] = char(t / 100);
    }
    if (EncodeSamples(path, layout, 2, bytes, captures, QStringLiteral("ps")) != 0)
        return QString();
    return path;
}

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers, const QPoint& at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

UserActionKeyboard* Key(int key)
{
    auto* action = new UserActionKeyboard(UserActionSource::WaveArea, UserActionType::Keyboard);
    action->key = key;
    action->pressed = true;
    return action;
}

UserActionZoom* VisibleRange(quint64 first, quint64 last)
{
    auto* action = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
    action->firstSample = first;
    action->lastSample = last;
    return action;
}

// A shown panel with a database of 1000 samples open.
struct MarkerPanel : PanelFixture
{
    explicit MarkerPanel(int samples = 1000, quint64 captures = 1)
    {
        panel.SetModifierSource([this] { return modifiers; });
        panel.resize(900, 400);
        panel.show();
        ZarTest::WaitFor([this] { return panel.View()->Drawing()->width() > 0; });
        path = MarkerSdf(samples, captures);
        opened = panel.OpenFile(path) == 0;
        Settle();
    }

    WaveMarkers* Bar() { return panel.Markers(); }
    QVector<quint64> Samples()
    {
        QVector<quint64> samples;
        for (WaveMarker* marker : Bar()->Markers())
            samples.append(marker->Sample());
        return samples;
    }
    int CurrentIndex() { return Bar()->Markers().indexOf(Bar()->CurrentMarker()); }
    // Markers on these samples, in this order; the last one is current.
    bool PlaceMarkers(const QVector<quint64>& samples)
    {
        for (int i = 0; i < samples.size(); ++i) {
            if (i > 0 && !Act(ShellActions::AddMarker()))
                return false;
            Bar()->MoveCurrentToSample(samples.at(i));
        }
        return Settle();
    }
    // The wave view as the screen shows it, bars included.
    QImage WaveViewImage() { return panel.View()->grab().toImage(); }

    QString path;
    bool opened = false;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

bool HasColour(const QImage& image, int x0, int x1, int y, const QColor& colour)
{
    for (int x = x0; x <= x1; ++x)
        if (x >= 0 && x < image.width() && image.pixelColor(x, y) == colour)
            return true;
    return false;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(int* paints) : paints(paints) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++*paints;
        return false;
    }

private:
    int* paints;
};

// Where sub lies inside image with its top on row 0; -1 when nowhere.
int FindTopRow(const QImage& image, const QImage& sub)
{
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    const QImage b = sub.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x + b.width() <= a.width(); ++x) {
        bool same = true;
        for (int dy = 0; dy < b.height() && same; ++dy)
            for (int dx = 0; dx < b.width() && same; ++dx)
                same = a.pixel(x + dx, dy) == b.pixel(dx, dy);
        if (same)
            return x;
    }
    return -1;
}

// A capture bar on its own, its ruler and overlay of the given width.
struct CaptureBar
{
    CaptureBar(int width, quint64 perCapture, quint64 trigger) : cfg(nullptr)
    {
        cfg.SetSdfUnit(QStringLiteral("ps"));
        cfg.SetViewerUnit(QStringLiteral("ns"));
        cfg.SetSamplesPerCapture(perCapture);
        cfg.SetTriggerPosition(trigger);
        bar.SetWavesCfg(&cfg);
        // The ruler learns its height when it is laid out.
        bar.Ruler()->resize(width, 20);
        bar.Ruler()->show();
        bar.SetDrawingRect(QRect(0, 20, width, 100));
    }
    // The overlay painted over black.
    QImage Overlay()
    {
        QImage image(bar.TriggerMarker()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        bar.TriggerMarker()->render(&image);
        return image;
    }

    WavesCfg cfg;
    WaveCaptures bar;
};

// The pixels of the colour in the image, cut to where they lie: the ink of
// a text, to compare with the same text drawn freely.
QImage Ink(const QImage& image, const QColor& colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QRect bounds;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixelColor(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    QImage ink(bounds.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = 0; y < bounds.height(); ++y)
        for (int x = 0; x < bounds.width(); ++x)
            if (rgb.pixelColor(bounds.left() + x, bounds.top() + y) == colour)
                ink.setPixel(x, y, 1);
    return ink;
}

bool AllBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black))
                return false;
    return true;
}

}  // namespace

class tst_WaveMarkers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // --- the rules

    void snapping_data()
    {
        QTest::addColumn<qint64>("previous");
        QTest::addColumn<qint64>("next");
        QTest::addColumn<quint64>("expected");
        // 1000 samples on 1000 pixels: a sample is a pixel. The pointer is
        // at 500, the marker on sample 500.
        QTest::newRow("10 left, 10 right: the next one") << qint64(490) << qint64(510) << quint64(510);
        QTest::newRow("9 left, 10 right: the previous one") << qint64(491) << qint64(510) << quint64(491);
        QTest::newRow("11 left, 12 right: stays") << qint64(489) << qint64(512) << quint64(500);
        QTest::newRow("only the left within reach") << qint64(495) << qint64(-1) << quint64(495);
        QTest::newRow("only the right within reach") << qint64(-1) << qint64(503) << quint64(503);
        QTest::newRow("neither") << qint64(-1) << qint64(-1) << quint64(500);
        QTest::newRow("next after the range") << qint64(-1) << qint64(1001) << quint64(500);
        QTest::newRow("previous right of the pointer") << qint64(505) << qint64(-1) << quint64(500);
    }
    void snapping()
    {
        QFETCH(qint64, previous);
        QFETCH(qint64, next);
        QFETCH(quint64, expected);
        QCOMPARE(WaveMarkerRules::SnapTarget(previous, next, 500, 1000, 0, 1000, 500), expected);
    }

    void snappingNeverTakesATransitionBeforeTheRange()
    {
        // The view shows 100..1100: the previous transition at 95 is out of
        // view although 5 pixels away.
        QCOMPARE(WaveMarkerRules::SnapTarget(95, -1, 0, 1000, 100, 1100, 100), quint64(100));
    }

    void pixelsAndSamples_data()
    {
        QTest::addColumn<qint32>("pos");
        QTest::addColumn<quint64>("barSample");
        QTest::addColumn<bool>("markerMoves");
        // 100..201 on 101 pixels: one sample a pixel.
        QTest::newRow("left of the bar") << -5 << quint64(100) << false;
        QTest::newRow("left edge") << 0 << quint64(100) << true;
        QTest::newRow("inside") << 50 << quint64(150) << true;
        QTest::newRow("right edge") << 101 << quint64(201) << true;
        QTest::newRow("beyond") << 102 << quint64(201) << false;
    }
    void pixelsAndSamples()
    {
        QFETCH(qint32, pos);
        QFETCH(quint64, barSample);
        QFETCH(bool, markerMoves);
        QCOMPARE(WaveMarkerRules::BarSampleAtPixel(pos, 101, 100, 201), barSample);
        quint64 sample = 7;
        QCOMPARE(WaveMarkerRules::MarkerSampleAtPixel(pos, 101, 100, 201, &sample), markerMoves);
        QCOMPARE(sample, markerMoves ? barSample : quint64(7));
    }

    void neighbours_data()
    {
        QTest::addColumn<QVector<quint64>>("samples");
        QTest::addColumn<quint64>("from");
        QTest::addColumn<int>("nearest");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        QTest::newRow("in between") << QVector<quint64>{100, 300, 200} << quint64(240) << 2 << 1 << 2;
        QTest::newRow("a tie goes to the earlier") << QVector<quint64>{300, 100} << quint64(200) << 0 << 0 << 1;
        QTest::newRow("same sample never qualifies") << QVector<quint64>{200, 200, 400} << quint64(200) << 0 << 2 << -1;
        QTest::newRow("none") << QVector<quint64>{} << quint64(5) << -1 << -1 << -1;
    }
    void neighbours()
    {
        QFETCH(QVector<quint64>, samples);
        QFETCH(quint64, from);
        QFETCH(int, nearest);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(WaveMarkerRules::Nearest(samples, from), nearest);
        QCOMPARE(WaveMarkerRules::Neighbour(samples, from, true), next);
        QCOMPARE(WaveMarkerRules::Neighbour(samples, from, false), previous);
    }

    // --- markers through the panel

    void aLoadLeavesOneMarkerInTheMiddle()
    {
        MarkerPanel f;
        QVERIFY(f.opened);
        QCOMPARE(f.Samples(), QVector<quint64>({499}));
        QVERIFY(!f.Bar()->Hidden());
        // Each column got the marker's row.
        QCOMPARE(f.Bar()->WaveLayout()->count(), 1);
        QCOMPARE(f.Bar()->NameLayout()->count(), 1);
        QCOMPARE(f.Bar()->ValueLayout()->count(), 1);
    }

    void newMarkerGoesToTheMiddleOfTheRange()
    {
        MarkerPanel f;
        QVERIFY(f.Act(VisibleRange(100, 201)));
        QVERIFY(f.Act(ShellActions::AddMarker()));
        QCOMPARE(f.Samples().size(), 2);
        QCOMPARE(f.Bar()->CurrentSample(), quint64(150));
    }

    void theSeventeenthMarkerIsRefused()
    {
        MarkerPanel f;
        for (int i = 1; i < 16; ++i)
            QVERIFY(f.Act(ShellActions::AddMarker()));
        QCOMPARE(f.Samples().size(), 16);
        QVERIFY(f.messages.isEmpty());
        WaveMarker* current = f.Bar()->CurrentMarker();
        QVERIFY(f.Act(ShellActions::AddMarker()));
        QCOMPARE(f.Samples().size(), 16);
        QCOMPARE(f.Bar()->CurrentMarker(), current);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().contains("The maximum number of 16 markers has been reached."),
                 qPrintable(f.messages.first()));
    }

    void aClickPlacesTheMarkerWhereItWasClicked()
    {
        MarkerPanel f;
        DrawingWidget* waves = f.panel.View()->Drawing();
        SendMouse(waves, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        SendMouse(waves, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(200, 10));
        QVERIFY(f.Settle());
        WaveMarkerPointer* pointer = f.Bar()->CurrentMarker()->Pointer();
        QCOMPARE(pointer->X(), 200);
        QVERIFY2(qAbs(pointer->SampleX() - 200) <= 1, qPrintable(QString::number(pointer->SampleX())));
        // The current marker's yellow line crosses the waves there.
        const QImage view = f.WaveViewImage();
        const int y = f.panel.View()->Drawing()->geometry().top() + 30;
        QVERIFY(HasColour(view, 199, 202, y, Qt::yellow));
        QVERIFY(!HasColour(view, 0, 150, y, Qt::yellow));
        // A drag takes it along.
        SendMouse(waves, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
        SendMouse(waves, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        SendMouse(waves, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(300, 10));
        QVERIFY(f.Settle());
        QCOMPARE(pointer->X(), 300);
    }

    void dragOnAMarkerRowMovesThatMarker()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({100, 600}));
        WaveMarker* first = f.Bar()->Markers().at(0);
        QVERIFY(f.Bar()->CurrentMarker() != first);
        WaveMarkerPointer* row = first->Pointer();
        SendMouse(row, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
        SendMouse(row, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, Qt::NoModifier, QPoint(320, 10));
        SendMouse(row, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(320, 10));
        QVERIFY(f.Settle());
        QCOMPARE(f.Bar()->CurrentMarker(), first);
        QCOMPARE(row->X(), 320);
        QCOMPARE(f.Samples().at(1), quint64(600));
    }

    void theRowsShowTheTimeAndTheDistance()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({200, 600}));
        f.panel.RepaintAll();
        WaveMarkerPointer* top = f.Bar()->Markers().at(0)->Pointer();
        WaveMarkerPointer* below = f.Bar()->Markers().at(1)->Pointer();
        // The bar hands each row the markers below it when it paints.
        QVERIFY(ZarTest::WaitFor([&] {
            QApplication::processEvents();
            return !top->BoxRect().isEmpty() && !below->BoxRect().isEmpty();
        }));
        const QImage image = top->grab().toImage();
        // The box of the (not current) first marker, centred on its pixel,
        // in dark yellow.
        const QRect box = top->BoxRect();
        QVERIFY(qAbs(box.center().x() - top->SampleX()) <= 1);
        QVERIFY(HasColour(image, box.left(), box.left(), box.center().y(), Qt::darkYellow));
        // The line of the current marker below crosses this row in yellow.
        QVERIFY(HasColour(image, below->SampleX() - 1, below->SampleX() + 1, 2, Qt::yellow));
        // Between the two boxes a light grey distance line at half height.
        bool grey = false;
        for (int y = 0; y < image.height(); ++y)
            grey = grey || HasColour(image, box.right() + 5, box.right() + 15, y, Qt::lightGray);
        QVERIFY(grey);
        QCOMPARE(top->TimeText(), QString("0.200 ns"));
    }

    // Each box holds its whole time, the letters as the bar's font lays them
    // out from a whole pixel (drawn into a box a few pixels short of it, or
    // centred on a fraction of a pixel, "0.585 ns" read "0.333 ns" or
    // "0 .585 ns"), and the box stays inside the bar at either end.
    void theMarkerBoxesShowTheirWholeTime()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({585, 0, 999}));
        f.panel.RepaintAll();
        const QVector<WaveMarker*> markers = f.Bar()->Markers();
        QVERIFY(ZarTest::WaitFor([&] {
            QApplication::processEvents();
            return std::all_of(markers.begin(), markers.end(),
                               [](WaveMarker* m) { return !m->Pointer()->BoxRect().isEmpty(); });
        }));
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(11);
        font.setStyleStrategy(QFont::NoAntialias);
        for (WaveMarker* marker : markers) {
            WaveMarkerPointer* pointer = marker->Pointer();
            const QString text = pointer->TimeText();
            const QRect box = pointer->BoxRect();
            QVERIFY2(box.left() >= 0 && box.right() < pointer->width(), qPrintable(text));
            const bool current = marker == f.Bar()->CurrentMarker();
            const QColor colour = current ? QColor(Qt::yellow) : QColor(Qt::darkYellow);
            // Inside the frame only the text is drawn.
            const QImage inside = pointer->grab().toImage().copy(box.adjusted(1, 1, 0, 0));
            QImage free(200, 30, QImage::Format_RGB32);
            free.fill(Qt::black);
            {
                QPainter painter(&free);
                painter.setFont(font);
                painter.setPen(colour);
                painter.drawText(QPoint(10, 20), text);
            }
            QCOMPARE(Ink(inside, colour), Ink(free, colour));
        }
        QCOMPARE(markers.at(1)->Pointer()->BoxRect().left(), 0);
        // The frame, one pixel right of the rectangle, on the bar's last.
        QCOMPARE(markers.at(2)->Pointer()->BoxRect().right() + 1, markers.at(2)->Pointer()->width() - 1);
    }

    void keysWalkFromMarkerToMarker()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({100, 600, 300}));
        QCOMPARE(f.CurrentIndex(), 2);
        // "M" and "Shift+M" of the default shortcuts.
        QVERIFY(f.Act(Key(Qt::Key_M)));
        QCOMPARE(f.CurrentIndex(), 1);
        QVERIFY(f.Act(Key(Qt::Key_M)));
        QCOMPARE(f.CurrentIndex(), 1);
        f.modifiers = Qt::ShiftModifier;
        QVERIFY(f.Act(Key(Qt::Key_M)));
        QCOMPARE(f.CurrentIndex(), 2);
        QVERIFY(f.Act(Key(Qt::Key_M)));
        QCOMPARE(f.CurrentIndex(), 0);
    }

    void theMarkerMenuAddsLocksAndRemoves()
    {
        MarkerPanel f;
        QStringList entries;
        QString choose;
        f.Bar()->SetMenuRunner([&](WaveMarkerContextMenu& menu) -> QAction* {
            entries.clear();
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                entries.append(action->text() + (action->isEnabled() ? "" : " (disabled)"));
                if (action->text() == choose)
                    chosen = action;
            }
            return chosen;
        });
        auto rightClick = [&](const QString& entry) {
            choose = entry;
            SendMouse(f.Bar()->CurrentMarker()->Pointer(), QEvent::MouseButtonPress, Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
            return f.Settle();
        };
        // One marker: it cannot be removed.
        QVERIFY(rightClick("Remove"));
        QCOMPARE(entries, QStringList({"Add New", "Lock", "Remove (disabled)"}));
        QCOMPARE(f.Samples().size(), 1);
        QVERIFY(rightClick("Add New"));
        QCOMPARE(f.Samples().size(), 2);
        QVERIFY(rightClick("Lock"));
        QVERIFY(f.Bar()->CurrentMarker()->IsLocked());
        QVERIFY(rightClick(""));
        QCOMPARE(entries, QStringList({"Add New", "Unlock", "Remove"}));
        QVERIFY(rightClick("Remove"));
        QCOMPARE(f.Samples().size(), 1);
    }

    void aLockedMarkerKeepsItsPixel()
    {
        MarkerPanel f;
        WaveMarker* marker = f.Bar()->CurrentMarker();
        QVERIFY(f.Act(ShellActions::LockUnlockCurrentMarker()));
        QVERIFY(marker->IsLocked());
        const qint32 x = marker->Pointer()->X();
        DrawingWidget* waves = f.panel.View()->Drawing();
        SendMouse(waves, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        SendMouse(waves, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(100, 10));
        QVERIFY(f.Settle());
        QCOMPARE(marker->Pointer()->X(), x);
        // By sample it moves all the same.
        f.Bar()->MoveCurrentToSample(42);
        QCOMPARE(marker->Sample(), quint64(42));
        // Removing the only marker does nothing.
        QVERIFY(f.Act(ShellActions::RemoveCurrentMarker()));
        QCOMPARE(f.Samples(), QVector<quint64>({42}));
    }

    void aClickSnapsToATransitionOfTheSelectedWave()
    {
        MarkerPanel f;
        // Select "en" (row 1) by a click in the name column.
        const QPoint enRow(40, 18 + 5);
        DrawingWidget* names = f.panel.NameView()->Drawing();
        SendMouse(names, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, enRow);
        SendMouse(names, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, enRow);
        QVERIFY(f.Settle());
        QCOMPARE(f.panel.Selection().SelectedIds().size(), 1);
        QCOMPARE(f.panel.DataBaseState().Cfg().SelectedWaves().first()->Name(), QString("en"));
        f.panel.DataBaseState().Cfg().SetSnapTransition(true);
        // en changes at sample 500: a click a few pixels left of it lands on it.
        DrawingWidget* waves = f.panel.View()->Drawing();
        const int width = f.panel.View()->DrawingWidth();
        const int at500 = int(500.0 * width / 999);
        auto click = [&](int x) {
            SendMouse(waves, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier, QPoint(x, 10));
            SendMouse(waves, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, 10));
            SendMouse(waves, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                      QPoint(x, 10));
            return f.Settle();
        };
        QVERIFY(click(at500 - 6));
        QCOMPARE(f.Bar()->CurrentSample(), quint64(500));
        // Far from it the marker stays where it was clicked.
        QVERIFY(click(at500 / 2));
        QVERIFY2(f.Bar()->CurrentSample() < 300 && f.Bar()->CurrentSample() > 200, qPrintable(QString::number(f.Bar()->CurrentSample())));
    }

    void markersComeBackAfterAClose()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({100, 700, 900, 300}));
        // The third one is current when the file closes.
        f.Bar()->SetCurrent(f.Bar()->Markers().at(1));
        f.panel.CloseFile(true);
        f.panel.WaitIdle();
        QCOMPARE(f.Bar()->StoredCount(), 4);
        // A shorter database: the marker after its last sample is dropped.
        QCOMPARE(f.panel.OpenFile(MarkerSdf(800)), 0);
        QVERIFY(f.Settle());
        QCOMPARE(f.Samples(), QVector<quint64>({100, 700, 300}));
        QCOMPARE(f.CurrentIndex(), 1);
        QCOMPARE(f.Bar()->StoredCount(), 0);
        QCOMPARE(f.Bar()->WaveLayout()->count(), 3);
    }

    void theRememberedMarkerDroppedMakesTheFirstCurrent()
    {
        MarkerPanel f;
        QVERIFY(f.PlaceMarkers({100, 900, 300}));
        f.Bar()->SetCurrent(f.Bar()->Markers().at(1));
        f.panel.CloseFile(true);
        f.panel.WaitIdle();
        QCOMPARE(f.panel.OpenFile(MarkerSdf(800)), 0);
        QVERIFY(f.Settle());
        QCOMPARE(f.Samples(), QVector<quint64>({100, 300}));
        QCOMPARE(f.CurrentIndex(), 0);
    }

    void valuesAreReadAtTheCurrentMarker()
    {
        MarkerPanel f;
        f.Bar()->MoveCurrentToSample(512);
        f.panel.Refresh(7);
        QVERIFY(f.Settle());
        QVector<WaveCfg*> waves;
        for (CfgObject* row : f.panel.DataBaseState().Cfg().DisplayList())
            if (row->Type() == CfgObject::Wave)
                waves.append(static_cast<WaveCfg*>(row));
        QCOMPARE(waves.size(), 3);
        QCOMPARE(waves.at(0)->ValueText(), QString("0"));
        QCOMPARE(waves.at(1)->ValueText(), QString("1"));
        QCOMPARE(waves.at(2)->ValueText(), QString("05"));
    }

    // The value column reads the values at the current marker of the rows
    // in sight, also once End has scrolled to the end of a long list; a
    // copy of the names and values of every row reads all of them, more
    // than go through the block cache (they are read in one pass in file
    // order): each row gets its own value.
    void valuesOfManyWavesAreReadAtTheCurrentMarker()
    {
        constexpr int Count = 1500;
        const QString path = FreshPath(QStringLiteral("manywaves%1.sdf"));
        QList<QByteArray> names;
        QVector<FixtureSignal> layout;
        for (int id = 1; id <= Count; ++id)
            names.append("w" + QByteArray::number(id));
        for (int id = 1; id <= Count; ++id)
            layout.append({id, 1, names[id - 1].constData(), 1, id - 1});
        // At sample t, signal id is 1 when (id + t) is a multiple of 3.
        const int sampleBytes = (Count + 7) / 8;
        QByteArray bytes(4 * sampleBytes, '\0');
        for (int t = 0; t < 4; ++t)
            for (int id = 1; id <= Count; ++id)
                if ((id + t) % 3 == 0)
                    bytes.data()[t * sampleBytes + (id - 1) / 8] |= char(1 << ((id - 1) % 8));
        QCOMPARE(EncodeSamples(path, layout, sampleBytes, bytes), 0);
        auto expected = [](const WaveCfg* wave) {
            return QString(wave->Name() + QLatin1String(", ") +
                           ((wave->SignalId() + 2) % 3 == 0 ? QLatin1String("1") : QLatin1String("0")));
        };
        auto shown = [](const QVector<WaveCfg*>& waves) {
            QStringList lines;
            for (const WaveCfg* wave : waves)
                lines << wave->Name() + QLatin1String(", ") + wave->ValueText();
            return lines;
        };
        auto wanted = [&expected](const QVector<WaveCfg*>& waves) {
            QStringList lines;
            for (const WaveCfg* wave : waves)
                lines << expected(wave);
            return lines;
        };

        MarkerPanel f;
        QCOMPARE(f.panel.OpenFile(path), 0);
        QVERIFY(f.Settle());
        f.Bar()->MoveCurrentToSample(2);
        f.panel.Refresh(7);
        QVERIFY(f.Settle());
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        QVector<WaveCfg*> inSight = cfg.VisibleWaves();
        QVERIFY(inSight.size() > 5);
        QCOMPARE(inSight.first()->Name(), QString("w1"));
        QCOMPARE(shown(inSight), wanted(inSight));

        auto* end = new UserActionKeyboard(UserActionSource::WaveArea, UserActionType::Keyboard);
        end->key = Qt::Key_End;
        end->pressed = true;
        // The key scrolls through an action of its own.
        QVERIFY(f.Act(end) && f.Settle());
        inSight = cfg.VisibleWaves();
        QVERIFY(inSight.size() > 5);
        QCOMPARE(inSight.last()->Name(), QString("w1500"));
        QCOMPARE(shown(inSight), wanted(inSight));

        f.modifiers = Qt::ControlModifier;
        auto* all = new UserActionKeyboard(UserActionSource::NameColumn, UserActionType::Keyboard);
        all->key = Qt::Key_A;
        all->pressed = true;
        QVERIFY(f.Act(all));
        f.modifiers = Qt::NoModifier;
        QCOMPARE(cfg.SelectedWaves().size(), Count);
        auto* copy =
            new UserActionCopyNameValue(UserActionSource::WaveArea, UserActionType::CopyNameValue, UserActionThread::Gui);
        copy->name = true;
        copy->value = true;
        QVERIFY(f.Act(copy));
        const QStringList copied = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), Count);
        QCOMPARE(copied, wanted(cfg.SelectedWaves()));
    }

    void theMarkerBoxReadsTheTimeInTheChosenUnit()
    {
        MarkerPanel f;
        WaveMarker* marker = f.Bar()->CurrentMarker();
        f.Bar()->MoveCurrentToSample(123);
        QCOMPARE(marker->Pointer()->TimeText(), QString("0.123 ns"));
        auto* unit = new UserActionTimeUnit;
        unit->unit = QStringLiteral("ps");
        unit->apply = true;
        QVERIFY(f.Act(unit));
        QCOMPARE(f.panel.DataBaseState().Cfg().ViewerUnit(), QString("ps"));
        QCOMPARE(marker->Pointer()->TimeText(), QString("123 ps"));
        // Without the apply flag nothing changes.
        auto* ignored = new UserActionTimeUnit;
        ignored->unit = QStringLiteral("us");
        QVERIFY(f.Act(ignored));
        QCOMPARE(f.panel.DataBaseState().Cfg().ViewerUnit(), QString("ps"));
    }

    // --- the name column

    void theShortNamesButtonTogglesTheNames()
    {
        MarkerPanel f;
        QVERIFY(!f.panel.DataBaseState().Cfg().ShortSignalNames());
        auto* button = new UserAction(UserActionSource::NameColumn, UserActionType::TimeScaleButton,
                                      UserActionThread::Gui);
        QVERIFY(f.Act(button));
        QVERIFY(f.panel.DataBaseState().Cfg().ShortSignalNames());
    }

    // The columns of the panel itself, right after the names went short:
    // each handle drags the column it stands beside.
    void splitterDragsMoveTheColumns_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("namesGrow");
        QTest::addColumn<int>("valuesGrow");
        // In steps of the distance the handle went.
        QTest::newRow("names|values: the values move") << 1 << int(Qt::NoModifier) << 1 << 0;
        QTest::newRow("shift names|values: the names grow into the values")
            << 1 << int(Qt::ShiftModifier) << 1 << -1;
        QTest::newRow("values|waves: the values grow") << 2 << int(Qt::NoModifier) << 0 << 1;
        QTest::newRow("shift values|waves: the values move") << 2 << int(Qt::ShiftModifier) << 1 << 0;
    }
    void splitterDragsMoveTheColumns()
    {
        QFETCH(int, handle);
        QFETCH(int, modifiers);
        QFETCH(int, namesGrow);
        QFETCH(int, valuesGrow);
        MarkerPanel f;
        QVERIFY(f.Act(new UserAction(UserActionSource::NameColumn, UserActionType::TimeScaleButton,
                                     UserActionThread::Gui)));
        QVERIFY(f.panel.DataBaseState().Cfg().ShortSignalNames());
        Splitter* splitter = f.panel.ColumnSplitter();
        const QList<int> before = splitter->sizes();
        SplitterHandle* h = splitter->Handles().at(handle);
        // The handle stands between the column before it and its own.
        QVERIFY(h->x() > splitter->widget(handle - 1)->x());
        QVERIFY(h->x() <= splitter->widget(handle)->x());
        const int handleX = h->x();
        const auto mods = Qt::KeyboardModifiers(modifiers);
        f.modifiers = mods;
        // Two steps of 10 pixels: the handle follows the pointer, so each
        // step is 10 pixels right of where the handle is.
        SendMouse(h, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, mods, QPoint(1, 5));
        SendMouse(h, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, mods, QPoint(11, 5));
        SendMouse(h, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, mods, QPoint(11, 5));
        SendMouse(h, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, mods, QPoint(1, 5));
        QVERIFY(f.Settle());
        const QList<int> after = splitter->sizes();
        const int moved = h->x() - handleX;
        QVERIFY2(moved >= 15 && moved <= 20, qPrintable(QString::number(moved)));
        QCOMPARE(after.at(0) - before.at(0), namesGrow * moved);
        QCOMPARE(after.at(1) - before.at(1), valuesGrow * moved);
        QCOMPARE(after.at(0) + after.at(1) + after.at(2), before.at(0) + before.at(1) + before.at(2));
    }

    void aClickOnAnExpanderOpensTheGroup()
    {
        MarkerPanel f;
        WavesCfg& cfg = f.panel.DataBaseState().Cfg();
        // A group of clk and en at the top.
        {
            WaveRefreshLocker lock(f.panel.RefreshEngine());
            auto* group = new GroupCfg(&cfg.Shared());
            group->SetType(CfgObject::Group);
            group->SetId(cfg.Shared().nextId++);
            group->SetName(QStringLiteral("bundle"));
            cfg.InsertChild(0, group);
            cfg.UpdateDisplayList();
        }
        f.panel.Refresh(25);
        QVERIFY(f.Settle());
        const CfgObject* group = cfg.DisplayList().first();
        QVERIFY(!group->Expanded());
        DrawingWidget* names = f.panel.NameView()->Drawing();
        SendMouse(names, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        SendMouse(names, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(f.Settle());
        QVERIFY(group->Expanded());
        // The text of the row is no expander: that click selects.
        SendMouse(names, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, QPoint(60, 5));
        SendMouse(names, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, QPoint(60, 5));
        QVERIFY(f.Settle());
        QVERIFY(group->Expanded());
        QVERIFY(group->Selected());
    }

    // --- the row selection

    void selectionByClicks()
    {
        WavesCfg cfg(nullptr);
        for (const char* name : {"a", "b", "c", "d"})
            AddWave(cfg, &cfg, 1, QString::fromLatin1(name));
        QVector<qint32> ids;
        for (CfgObject* row : cfg.DisplayList())
            ids.append(qint32(row->Id()));
        WaveSelection selection;
        selection.SetWavesCfg(&cfg);
        QVERIFY(selection.Click(ids[1], Qt::NoModifier, false));
        QCOMPARE(selection.SelectedIds(), QVector<qint32>({ids[1]}));
        // A press on a selected row keeps the selection for a drag.
        QVERIFY(!selection.Click(ids[1], Qt::NoModifier, false));
        QVERIFY(selection.Click(ids[3], Qt::ShiftModifier, true));
        QCOMPARE(selection.SelectedIds(), QVector<qint32>({ids[1], ids[2], ids[3]}));
        QVERIFY(selection.Click(ids[2], Qt::ControlModifier, true));
        QCOMPARE(selection.SelectedIds(), QVector<qint32>({ids[1], ids[3]}));
        QVERIFY(!selection.Click(ids[0], Qt::AltModifier, true));
        QVERIFY(selection.Click(-1, Qt::NoModifier, true));
        QVERIFY(selection.SelectedIds().isEmpty());
        // Shift without an anchor selects the row alone.
        QVERIFY(selection.Click(ids[0], Qt::ShiftModifier, true));
        QCOMPARE(selection.SelectedIds(), QVector<qint32>({ids[0]}));
    }

    // --- the capture bar

    void thePanelShowsEveryTriggerOfItsCaptures()
    {
        MarkerPanel f(3000, 3);
        QCOMPARE(f.panel.DataBaseState().Cfg().SamplesPerCapture(), quint64(1000));
        WaveCapturesRuler* ruler = f.panel.Captures()->Ruler();
        QCOMPARE(ruler->Summary(), QString());
        const QImage image = ruler->Image();
        QCOMPARE(image.width(), f.panel.View()->Drawing()->width());
        // A red flag at the start of each capture (the trigger at 0).
        const int w = image.width();
        for (int capture = 0; capture < 3; ++capture) {
            const int x = capture * w / 3;
            QVERIFY2(HasColour(image, x - 1, x + 1, image.height() - 3, Qt::red), qPrintable(QString::number(x)));
        }
        // Over the waves the dotted trigger lines.
        const QImage view = f.WaveViewImage();
        const int y = f.panel.View()->Drawing()->geometry().top() + 40;
        bool red = false;
        for (int dy = 0; dy < 4; ++dy)
            red = red || HasColour(view, w / 3 - 1, w / 3 + 1, y + dy, Qt::red);
        QVERIFY(red);
    }

    void manyCapturesShowTheirNumber()
    {
        CaptureBar c(500, 1000, 500);
        c.bar.SetRange(0, 99999);
        QCOMPARE(c.bar.Ruler()->Summary(), QString("Number of captures displayed : 100"));
        QVERIFY(AllBlack(c.Overlay()));
    }

    void fewCapturesAreDrawnEach()
    {
        CaptureBar c(20, 1000, 500);
        c.bar.SetRange(0, 2999);
        QCOMPARE(c.bar.Ruler()->Summary(), QString());
        // The trigger lines of the three captures, in red dots.
        const QImage overlay = c.Overlay();
        QVERIFY(!AllBlack(overlay));
        bool red = false;
        for (int y = 0; y < overlay.height(); ++y)
            red = red || HasColour(overlay, 0, 19, y, Qt::red);
        QVERIFY(red);
    }

    void ticksReadTheTimeFromTheTrigger()
    {
        CaptureBar c(1000, 10000, 2000);
        c.bar.SetRange(0, 4999);
        WaveRulerImage& formatter = c.bar.Ruler()->Formatter();
        QCOMPARE(formatter.FormatText(1500), QString("1.500 ns"));
        // Room for ten labels with a gap of one label between them: a
        // labelled tick every 500 samples.
        const int width = formatter.CollectGlyphs(4999) * 20;
        QVERIFY(width > 0);
        c.bar.Ruler()->resize(width, 20);
        c.bar.SetRange(0, 4999);
        QCOMPARE(c.bar.Ruler()->Spacing().major, quint64(500));
        // 1 500 samples before the trigger: "-1.500 ns", centred on sample
        // 500, a tenth of the way.
        const QImage ruler = c.bar.Ruler()->Image();
        const QImage label = formatter.RenderValue(-1500);
        QVERIFY(!label.isNull());
        const int x = FindTopRow(ruler, label);
        QVERIFY2(x >= 0, "no label -1.500 ns");
        QVERIFY2(qAbs(x + label.width() / 2 - width / 10) <= 1, qPrintable(QString::number(x)));
        // After the trigger the times count up again.
        QVERIFY(FindTopRow(ruler, formatter.RenderValue(500)) > x);
    }

    // A paint of the marker bar must not ask for another one: once the bar
    // and its rows are painted they rest (the bar once kept asking its rows
    // for a paint, which painted the bar again, a core busy for good).
    void paintedMarkersRest()
    {
        MarkerPanel f;
        QVERIFY(f.opened);
        QVERIFY(f.PlaceMarkers({100, 300, 600}));
        int paints = 0;
        PaintCounter counter(&paints);
        f.Bar()->installEventFilter(&counter);
        for (WaveMarker* marker : f.Bar()->Markers()) {
            if (marker->Pointer())
                marker->Pointer()->installEventFilter(&counter);
        }
        f.Bar()->update();
        // Turns of the event loop, each taking the paints asked for so far.
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY2(paints > 0, "the bar was not painted");
        const int settled = paints;
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(paints, settled);
    }
};

ZAR_TEST(tst_WaveMarkers)
#include "tst_wavemarkers.moc"
