// The tooltips of the name and value columns as a user meets them: the
// pointer moved over the rows of a shown panel, the text Qt's tooltip then
// shows, where, and when it comes and goes.
#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/model/CfgObject.h"
#include "viewer/widgets/DrawingWidget.h"
#include "viewer/widgets/WaveLabelView.h"
#include "viewer/widgets/WaveMarkers.h"
#include "viewer/widgets/WaveRuler.h"
#include "viewer/widgets/WaveToolTip.h"
#include "viewer/widgets/WaveView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QToolTip>

namespace {

using namespace SdfProducerTestUtil;

// top/clk toggles every sample, top/en is 1 from sample 500 on, data (8
// bits) counts every 100 samples; 1000 samples.
QString ToolTipSdf()
{
    const QString path = FreshPath(QStringLiteral("tooltips%1.sdf"));
    QFile::remove(SdfIntf::WaveConfigPath(path));
    const QVector<FixtureSignal> layout = {{1, 1, "top/clk", 1, 0}, {2, 1, "top/en", 1, 1}, {3, 2, "data", 8, 8}};
    QByteArray bytes(2 * 1000, '\0');
    for (int t = 0; t < 1000; ++t) {
        bytes[2 * t] = char((t % 2) | (t >= 500 ? 2 : 0));
        bytes[2 * t + 1] = char(t / 100);
    }
    return EncodeSamples(path, layout, 2, bytes) == 0 ? path : QString();
}

// A shown panel with the database open and its current marker on 512.
struct ToolTipPanel : PanelFixture
{
    ToolTipPanel()
    {
        panel.resize(900, 400);
        panel.show();
        ZarTest::WaitFor([this] { return panel.View()->Drawing()->width() > 0; });
        opened = panel.OpenFile(ToolTipSdf()) == 0 && Settle();
        panel.Markers()->MoveCurrentToSample(512);
        panel.Refresh(7);
        opened = opened && Settle();
    }
    ~ToolTipPanel()
    {
        // No tooltip of this panel is left for the next case.
        QToolTip::hideText();
        ZarTest::WaitFor([] { return !QToolTip::isVisible(); });
    }

    DrawingWidget* Names() { return panel.NameView()->Drawing(); }
    DrawingWidget* Values() { return panel.ValueView()->Drawing(); }
    DrawingWidget* Column(bool values) { return values ? Values() : Names(); }
    // A point in the middle of the row at that place of the display list,
    // x pixels from the column's left edge.
    QPoint RowPoint(int row, int x = 30)
    {
        const CfgObject* object = panel.DataBaseState().Cfg().DisplayList().at(row);
        return QPoint(x, object->VerticalOffset() + int(object->Height()) / 2);
    }
    // The pointer moved to at over the column, and the move handled.
    bool MoveTo(DrawingWidget* column, const QPoint& at)
    {
        SendMouse(column, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
        return Settle();
    }
    // The pointer rests: the tooltip comes up.
    bool Shown() { return ZarTest::WaitFor([] { return QToolTip::isVisible(); }); }
    bool Pending() { return panel.ToolTip().Pending(); }

    bool opened = false;
};

}  // namespace

class WaveToolTipsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Over the name column the tooltip names the row in full, or as the
    // column shows it with short names; over the value column it gives the
    // value at the current marker. It comes once the pointer has rested a
    // second, just above it (the value column's moved right by where that
    // column starts in the panel), and goes three seconds later.
    void aRestingPointerShowsTheRowsText_data()
    {
        QTest::addColumn<bool>("valueColumn");
        QTest::addColumn<bool>("shortNames");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("a name in full") << false << false << 1 << "top/en";
        QTest::newRow("a name with short names on") << false << true << 1 << "en";
        QTest::newRow("a name without levels, short names on") << false << true << 2 << "data";
        QTest::newRow("a one-bit value") << true << false << 1 << "1";
        QTest::newRow("a bus value") << true << false << 2 << "05";
        QTest::newRow("a value with short names on") << true << true << 0 << "0";
    }
    void aRestingPointerShowsTheRowsText()
    {
        QFETCH(bool, valueColumn);
        QFETCH(bool, shortNames);
        QFETCH(int, row);
        QFETCH(QString, text);
        ToolTipPanel f;
        QVERIFY(f.opened);
        if (shortNames) {
            // The button on the time scale below the names.
            WaveTimeScaleButtons* buttons = f.panel.TimeScale()->Buttons();
            QVERIFY(ZarTest::WaitFor([&] { return buttons->Button()->isVisible(); }));
            QTest::mouseClick(buttons, Qt::LeftButton, Qt::NoModifier, buttons->Button()->geometry().center());
            QVERIFY(f.Settle());
            QVERIFY(f.panel.DataBaseState().Cfg().ShortSignalNames());
        }
        DrawingWidget* column = f.Column(valueColumn);
        const QPoint at = f.RowPoint(row);
        QElapsedTimer rest;
        rest.start();
        QVERIFY(f.MoveTo(column, at));
        QVERIFY(ZarTest::WaitFor([&] { return f.Pending(); }));
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(f.Shown());
        QVERIFY2(rest.elapsed() >= WaveToolTip::ShowDelayMs, qPrintable(QString::number(rest.elapsed())));
        QCOMPARE(QToolTip::text(), text);
        const int right = valueColumn ? f.panel.ValueView()->x() : 0;
        QVERIFY(right > 0 || !valueColumn);
        QCOMPARE(f.panel.ToolTip().Position(), f.panel.mapToGlobal(QPoint(at.x() + right, at.y() - 10)));
        // Taken down by the panel, well before Qt's own tooltip would go
        // (ten seconds).
        QVERIFY(ZarTest::WaitFor([] { return !QToolTip::isVisible(); }, WaveToolTip::ShowForMs + 4000));
        QVERIFY2(rest.elapsed() >= WaveToolTip::ShowDelayMs + WaveToolTip::ShowForMs,
                 qPrintable(QString::number(rest.elapsed())));
        QVERIFY(!f.Pending());
    }

    // A move takes the tooltip down; the row moved to gets its own once the
    // pointer rests again.
    void movingOnTakesTheTooltipDown()
    {
        ToolTipPanel f;
        QVERIFY(f.opened);
        QVERIFY(f.MoveTo(f.Names(), f.RowPoint(0)));
        QVERIFY(f.Shown());
        QCOMPARE(QToolTip::text(), QStringLiteral("top/clk"));
        QVERIFY(f.MoveTo(f.Names(), f.RowPoint(2)));
        QVERIFY(ZarTest::WaitFor([] { return !QToolTip::isVisible(); }));
        QVERIFY(f.Pending());
        QVERIFY(f.Shown());
        QCOMPARE(QToolTip::text(), QStringLiteral("data"));
    }

    // Leaving the column takes down the tooltip shown or still to come,
    // also when the move before the leave is handled only after it.
    void leavingTakesTheTooltipDown_data()
    {
        QTest::addColumn<bool>("valueColumn");
        QTest::addColumn<bool>("shownFirst");
        QTest::newRow("names, shown") << false << true;
        QTest::newRow("names, still to come") << false << false;
        QTest::newRow("values, shown") << true << true;
        QTest::newRow("values, still to come") << true << false;
    }
    void leavingTakesTheTooltipDown()
    {
        QFETCH(bool, valueColumn);
        QFETCH(bool, shownFirst);
        ToolTipPanel f;
        QVERIFY(f.opened);
        DrawingWidget* column = f.Column(valueColumn);
        QVERIFY(f.MoveTo(column, f.RowPoint(1)));
        QVERIFY(ZarTest::WaitFor([&] { return f.Pending(); }));
        if (shownFirst)
            QVERIFY(f.Shown());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(column, &leave);
        QVERIFY(!f.Pending());
        QVERIFY(ZarTest::WaitFor([] { return !QToolTip::isVisible(); }));
        // The move's request arriving late brings nothing back.
        if (valueColumn)
            f.panel.ShowValueToolTip(f.RowPoint(1));
        else
            f.panel.ShowNameToolTip(f.RowPoint(1));
        QCoreApplication::processEvents();
        QVERIFY(!f.Pending());
        QVERIFY(!QToolTip::isVisible());
    }

    // While a button is held (a selection, a drag of rows), and below the
    // last row, no tooltip is asked for.
    void noTooltipWhileAButtonIsHeldOrBelowTheRows_data()
    {
        QTest::addColumn<bool>("valueColumn");
        QTest::newRow("names") << false;
        QTest::newRow("values") << true;
    }
    void noTooltipWhileAButtonIsHeldOrBelowTheRows()
    {
        QFETCH(bool, valueColumn);
        ToolTipPanel f;
        QVERIFY(f.opened);
        DrawingWidget* column = f.Column(valueColumn);
        const QPoint at = f.RowPoint(1);
        SendMouse(column, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        SendMouse(column, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(3, 0));
        QVERIFY(f.Settle());
        QCoreApplication::processEvents();
        QVERIFY(!f.Pending());
        SendMouse(column, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at + QPoint(3, 0));
        QVERIFY(f.Settle());

        const CfgObject* last = f.panel.DataBaseState().Cfg().DisplayList().last();
        QVERIFY(f.MoveTo(column, QPoint(30, last->VerticalOffset() + int(last->Height()) + 5)));
        QCoreApplication::processEvents();
        QVERIFY(!f.Pending());
        QVERIFY(!QToolTip::isVisible());
    }
};

ZAR_TEST(WaveToolTipsTest)
#include "tst_wavetooltips.moc"
