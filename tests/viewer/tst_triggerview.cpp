#include "ZarTest.h"

#include "PanelFixture.h"

#include "viewer/widgets/EventsWidget.h"
#include "viewer/widgets/Scrollbar64.h"
#include "viewer/model/ShellActions.h"
#include "viewer/widgets/TriggerDialog.h"
#include "viewer/widgets/TriggerList.h"
#include "viewer/model/TriggerTimestamps.h"
#include "viewer/widgets/TriggerTimingTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <memory>

namespace {

const QColor Red(Qt::red);
const QColor Blue(Qt::blue);
const QColor DarkGreen(Qt::darkGreen);

void SendMove(QWidget* widget, const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void SendButton(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void SendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

void SendWheel(QWidget* widget, const QPoint& at, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

QString RangeOf(const TriggerRange& range)
{
    return QStringLiteral("%1..%2").arg(range.first).arg(range.last);
}

QString RangeOf(const EventsWidget* timeline)
{
    return QStringLiteral("%1..%2").arg(timeline->FirstVisible()).arg(timeline->LastVisible());
}

const EventBin* BinHolding(const EventsWidget* timeline, qint64 sample)
{
    for (const EventBin& bin : timeline->Bins()->bins)
        if (bin.Holds(sample))
            return &bin;
    return nullptr;
}

// The widget position of the middle of a bin's bar, one pixel above the
// plot's bottom.
QPoint BarPoint(const EventsWidget* timeline, const EventBin& bin)
{
    const QRect plot = timeline->PlotRect();
    return QPoint(plot.x() + int(bin.x - 2) + 1, plot.y() + plot.height() - 1);
}

QColor BarColour(EventsWidget* timeline, const EventBin& bin)
{
    return timeline->grab().toImage().pixelColor(BarPoint(timeline, bin));
}

// The timing test's list in a shown dialog of its own size.
struct DialogFixture
{
    DialogFixture()
    {
        TriggerTimingTest::FillTestList(list);
        dialog = std::make_unique<TriggerDialog>(&list);
        dialog->show();
        QApplication::processEvents();
    }

    EventsWidget* Triggers() const { return dialog->Timelines().at(0); }
    EventsWidget* Missed() const { return dialog->Timelines().at(1); }
    QString Range() const { return RangeOf(dialog->VisibleRange()); }
    // The dialog's range, as each timeline shows it too.
    bool InStep() const
    {
        return RangeOf(Triggers()) == Range() && RangeOf(Missed()) == Range() &&
               qint64(dialog->ScrollBar()->Value64()) == dialog->VisibleRange().first;
    }
    void Press(Qt::Key key, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(Triggers(), key, modifiers);
    }
    QPoint RowCentre(int row) const
    {
        return dialog->List()->visualRect(dialog->List()->model()->index(row, 0)).center();
    }

    TriggerTimestamps list;
    std::unique_ptr<TriggerDialog> dialog;
};

// Calls check once with each trigger dialog shown, then closes it with
// Escape as a user would (unless told not to).
class DialogCloser : public QObject
{
public:
    explicit DialogCloser(std::function<void(TriggerDialog*)> check, bool escape = true)
        : check(std::move(check)), escape(escape)
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            // One dialog per tick: the check or the Escape may close the
            // panel and delete other top-level widgets of the list.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<TriggerDialog*>(widget);
                if (!dialog || !dialog->isVisible())
                    continue;
                if (dialog == last)
                    continue;
                ++seen;
                last = dialog;
                this->check(dialog);
                if (this->escape && last)
                    QTest::keyClick(last.data(), Qt::Key_Escape);
                break;
            }
        });
        timer.start(10);
    }

    int seen = 0;
    QPointer<TriggerDialog> last;

private:
    std::function<void(TriggerDialog*)> check;
    bool escape;
    QTimer timer;
};

}  // namespace

class TriggerViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAtTheFullRange()
    {
        DialogFixture f;
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Trigger View"));
        QCOMPARE(f.dialog->size(), QSize(1400, 600));
        QCOMPARE(f.Range(), QStringLiteral("0..15599"));
        QVERIFY(f.InStep());
        QCOMPARE(f.Triggers()->Title(), QStringLiteral("Triggers"));
        QCOMPARE(f.Missed()->Title(), QStringLiteral("Missed Triggers"));
        // The page is the whole capture: nothing to scroll.
        QCOMPARE(f.dialog->ScrollBar()->Maximum64(), quint64(0));
        QCOMPARE(f.dialog->ScrollBar()->pageStep(), 15600);

        // Wide enough to part 310, 340 and 370, too narrow to part 9330 to
        // 9333: the value axes run to 4 triggers and to 100 missed ones.
        const int plotWidth = f.Triggers()->PlotRect().width();
        QVERIFY2(plotWidth > 520 && plotWidth < 5200, qPrintable(QString::number(plotWidth)));
        QCOMPARE(f.Triggers()->ValueMaximum(), qint64(4));
        QCOMPARE(f.Missed()->ValueMaximum(), qint64(100));

        const QStringList tips = {QStringLiteral("Zoom full"), QStringLiteral("Zoom in"), QStringLiteral("Zoom out")};
        QStringList shown;
        for (QToolButton* button : f.dialog->ZoomButtons())
            shown.append(button->toolTip());
        QCOMPARE(shown, tips);
        for (QToolButton* button : f.dialog->ZoomButtons())
            QVERIFY(!button->icon().isNull());

        auto* model = f.dialog->List()->model();
        QCOMPARE(model->rowCount(), 13);
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers.append(model->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers.join('|'), QStringLiteral("Trigger Nr|Sample Nr|Missed Triggers"));
        QCOMPARE(model->data(model->index(12, 0)).toInt(), 12);
        QCOMPARE(model->data(model->index(12, 1)).toLongLong(), qint64(11000));
        QCOMPARE(model->data(model->index(12, 2)).toInt(), 0);
        QCOMPARE(model->data(model->index(5, 2)).toInt(), 78);
        QVERIFY(f.dialog->List()->verticalHeader()->isHidden());
    }

    void screenshotOfTheDialog()
    {
        DialogFixture f;
        const QImage shot = f.dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString dir = qEnvironmentVariable("ZAR_SCREENSHOT_DIR", ZarTest::ScratchDir());
        shot.save(dir + QStringLiteral("/triggerview.png"));
        QCOMPARE(shot.size(), QSize(1400, 600));
        // Red trigger bars and blue missed-trigger bars on black plots.
        const EventBin* four = BinHolding(f.Triggers(), 9330);
        QVERIFY(four);
        QCOMPARE(BarColour(f.Triggers(), *four), Red);
        const EventBin* hundred = BinHolding(f.Missed(), 7320);
        QVERIFY(hundred);
        QCOMPARE(BarColour(f.Missed(), *hundred), Blue);
        const QRect plot = f.Triggers()->PlotRect();
        QCOMPARE(f.Triggers()->grab().toImage().pixelColor(plot.x() + plot.width() - 2, plot.y() + 1),
                 QColor(Qt::black));
        // The title shows on the black background.
        const QImage triggers = f.Triggers()->grab().toImage();
        bool titleShown = false;
        for (int x = 0; x < triggers.width() && !titleShown; ++x)
            for (int y = 0; y < plot.y() - 20 && !titleShown; ++y)
                titleShown = triggers.pixelColor(x, y).lightness() > 100;
        QVERIFY(titleShown);
    }

    void hoveringTheFourTriggerBar()
    {
        DialogFixture f;
        QSignalSpy hovered(f.Triggers(), &EventsWidget::HoverIndices);
        const EventBin* bin = BinHolding(f.Triggers(), 9330);
        QVERIFY(bin);
        QCOMPARE(bin->count, qint64(4));
        SendMove(f.Triggers(), BarPoint(f.Triggers(), *bin) + QPoint(1, -5));
        QCOMPARE(f.Triggers()->TipLabel()->text(), QStringLiteral("Timestamp count : 4\nMissed triggers : 6"));
        QVERIFY(f.Triggers()->TipLabel()->isVisible());
        QCOMPARE(hovered.count(), 1);
        QCOMPARE(hovered.at(0).at(0).value<QList<qint64>>(), (QList<qint64>{8, 9, 10, 11}));
        // The other timeline and the table follow.
        const EventBin* missedBin = BinHolding(f.Missed(), 9333);
        QVERIFY(missedBin && f.Missed()->IsHighlighted(*missedBin));
        QCOMPARE(BarColour(f.Missed(), *missedBin), DarkGreen);
        QCOMPARE(f.dialog->List()->Delegate()->highlightedRows, (QList<qint64>{8, 9, 10, 11}));
        QCOMPARE(BarColour(f.Triggers(), *bin), DarkGreen);

        // The same bar in the missed-trigger timeline gives the same tip.
        SendMove(f.Missed(), BarPoint(f.Missed(), *missedBin) + QPoint(1, -1));
        QCOMPARE(f.Missed()->TipLabel()->text(), QStringLiteral("Timestamp count : 4\nMissed triggers : 6"));

        // Where no bar is, the highlights go everywhere.
        SendLeave(f.Missed());
        hovered.clear();
        SendMove(f.Triggers(), f.Triggers()->PlotRect().topRight() + QPoint(-3, 5));
        QCOMPARE(hovered.count(), 1);
        QVERIFY(hovered.at(0).at(0).value<QList<qint64>>().isEmpty());
        QVERIFY(!f.Triggers()->TipLabel()->isVisible());
        QVERIFY(f.dialog->List()->Delegate()->highlightedRows.isEmpty());
        QVERIFY(!f.Missed()->IsHighlighted(*missedBin));
    }

    void missedTimelineHasNoTipWithoutMissedTriggers()
    {
        DialogFixture f;
        QSignalSpy hovered(f.Missed(), &EventsWidget::HoverIndices);
        // Sample 11000 has no missed triggers: its bar has no height and no
        // tip, and hovering it reports nothing.
        const EventBin* bin = BinHolding(f.Missed(), 11000);
        QVERIFY(bin);
        QCOMPARE(bin->missed, qint64(0));
        SendMove(f.Missed(), BarPoint(f.Missed(), *bin) + QPoint(1, -1));
        QVERIFY(!f.Missed()->TipLabel()->isVisible());
        QCOMPARE(hovered.count(), 1);
        QVERIFY(hovered.at(0).at(0).value<QList<qint64>>().isEmpty());
        // In the trigger timeline the same bar has its tip.
        SendMove(f.Triggers(), BarPoint(f.Triggers(), *BinHolding(f.Triggers(), 11000)) + QPoint(1, -1));
        QCOMPARE(f.Triggers()->TipLabel()->text(), QStringLiteral("Timestamp count : 1\nMissed triggers : 0"));
        // Leaving hides the tip and keeps the other views' highlights.
        SendLeave(f.Triggers());
        QVERIFY(!f.Triggers()->TipLabel()->isVisible());
        QCOMPARE(f.dialog->List()->Delegate()->highlightedRows, (QList<qint64>{12}));
    }

    void hoveringRowTwoHighlightsSample340()
    {
        DialogFixture f;
        auto* model = f.dialog->List()->model();
        QCOMPARE(model->data(model->index(2, 1)).toLongLong(), qint64(340));
        QCOMPARE(model->data(model->index(2, 2)).toInt(), 100);

        QSignalSpy rows(f.dialog->List(), &TriggerList::HoverIndexChanged);
        SendMove(f.dialog->List()->viewport(), f.RowCentre(2));
        QCOMPARE(rows.count(), 1);
        QCOMPARE(rows.at(0).at(0).toLongLong(), 2LL);
        for (EventsWidget* timeline : f.dialog->Timelines()) {
            const EventBin* bin = BinHolding(timeline, 340);
            QVERIFY(bin);
            QVERIFY(timeline->IsHighlighted(*bin));
            QCOMPARE(BarColour(timeline, *bin), DarkGreen);
            // Only that bar.
            for (const EventBin& other : timeline->Bins()->bins)
                if (&other != bin)
                    QVERIFY(!timeline->IsHighlighted(other));
        }
        // (310 and 370 lie under two pixels away: their bars touch 340's.)
        QCOMPARE(BarColour(f.Triggers(), *BinHolding(f.Triggers(), 1000)), Red);
        QCOMPARE(BarColour(f.Missed(), *BinHolding(f.Missed(), 1000)), Blue);
        // Already in view: the range stays.
        QCOMPARE(f.Range(), QStringLiteral("0..15599"));

        // Below the last row, and out of the view: no row.
        const QPoint belowLast = f.RowCentre(12) + QPoint(0, 40);
        QVERIFY(!f.dialog->List()->indexAt(belowLast).isValid());
        SendMove(f.dialog->List()->viewport(), belowLast);
        QCOMPARE(rows.last().at(0).toLongLong(), -1LL);
        QVERIFY(!f.Triggers()->IsHighlighted(*BinHolding(f.Triggers(), 340)));
        SendMove(f.dialog->List()->viewport(), f.RowCentre(2));
        SendLeave(f.dialog->List());
        QCOMPARE(rows.last().at(0).toLongLong(), -1LL);
        QVERIFY(!f.Missed()->IsHighlighted(*BinHolding(f.Missed(), 340)));
    }

    void hoveredRowOutOfViewIsCentred()
    {
        DialogFixture f;
        f.Press(Qt::Key_I, 3);
        QCOMPARE(f.Range(), QStringLiteral("6825..8774"));
        SendMove(f.dialog->List()->viewport(), f.RowCentre(2));
        // Centred on 340, then moved to begin at sample 0 with its width.
        QCOMPARE(f.Range(), QStringLiteral("0..1949"));
        QVERIFY(f.InStep());
        QVERIFY(f.Missed()->IsHighlighted(*BinHolding(f.Missed(), 340)));
    }

    void rowsAreNotSelected()
    {
        DialogFixture f;
        QTest::mouseClick(f.dialog->List()->viewport(), Qt::LeftButton, Qt::NoModifier, f.RowCentre(4));
        QVERIFY(!f.dialog->List()->selectionModel()->hasSelection());
    }

    void highlightedRowsAreCentred()
    {
        DialogFixture f;
        f.dialog->resize(1400, 120);
        QApplication::processEvents();
        TriggerList* list = f.dialog->List();
        // The first row given is the one centred, wherever it is.
        list->HighlightRows({11, 0});
        const QRect row = list->visualRect(list->model()->index(11, 0));
        QVERIFY2(qAbs(row.center().y() - list->viewport()->height() / 2) <= row.height(),
                 qPrintable(QStringLiteral("%1 of %2").arg(row.center().y()).arg(list->viewport()->height())));
        const int scrolled = list->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        QVERIFY(list->Delegate()->InHoverLook(0) && list->Delegate()->InHoverLook(11));
        // No rows: no hover look and no scrolling.
        list->HighlightRows({});
        QCOMPARE(list->verticalScrollBar()->value(), scrolled);
        QVERIFY(!list->Delegate()->InHoverLook(0) && !list->Delegate()->InHoverLook(11));
    }

    void zoomInStopsAtFourSamples()
    {
        DialogFixture f;
        f.Press(Qt::Key_I);
        QCOMPARE(f.Range(), QStringLiteral("3900..11699"));
        f.Press(Qt::Key_I, 11);
        QCOMPARE(f.Range(), QStringLiteral("7798..7801"));
        QVERIFY(f.InStep());
        f.Press(Qt::Key_I);
        QCOMPARE(f.Range(), QStringLiteral("7798..7801"));
        QTest::mouseClick(f.dialog->ZoomButtons().at(1), Qt::LeftButton);
        QCOMPARE(f.Range(), QStringLiteral("7798..7801"));
        // The page stays at its minimum, 15599 / 25 samples.
        QCOMPARE(f.dialog->ScrollBar()->pageStep(), 623);
        QCOMPARE(f.dialog->ScrollBar()->Maximum64(), quint64(14977));

        f.Press(Qt::Key_O);
        QCOMPARE(f.Range(), QStringLiteral("7796..7803"));
        QTest::mouseClick(f.dialog->ZoomButtons().at(0), Qt::LeftButton);
        QCOMPARE(f.Range(), QStringLiteral("0..15599"));
        QTest::mouseClick(f.dialog->ZoomButtons().at(1), Qt::LeftButton);
        QCOMPARE(f.Range(), QStringLiteral("3900..11699"));
        QTest::mouseClick(f.dialog->ZoomButtons().at(2), Qt::LeftButton);
        QCOMPARE(f.Range(), QStringLiteral("0..15599"));
        f.Press(Qt::Key_I, 2);
        f.Press(Qt::Key_F);
        QCOMPARE(f.Range(), QStringLiteral("0..15599"));
        QVERIFY(f.InStep());
    }

    void keysWithModifiersDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const auto& key : {std::make_pair(Qt::Key_F, "F"), std::make_pair(Qt::Key_I, "I"),
                                std::make_pair(Qt::Key_O, "O")}) {
            QTest::addRow("%s with shift", key.second) << int(key.first) << int(Qt::ShiftModifier);
            QTest::addRow("%s with control", key.second) << int(key.first) << int(Qt::ControlModifier);
            QTest::addRow("%s with alt", key.second) << int(key.first) << int(Qt::AltModifier);
        }
    }

    void keysWithModifiersDoNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        DialogFixture f;
        f.Press(Qt::Key_I, 2);
        QCOMPARE(f.Range(), QStringLiteral("5850..9749"));
        f.Press(Qt::Key(key), 1, Qt::KeyboardModifiers(modifiers));
        f.Press(Qt::Key(key), 1, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.Range(), QStringLiteral("5850..9749"));
        QCOMPARE(RangeOf(f.Missed()), QStringLiteral("5850..9749"));
    }

    void escapeInATimelineKeepsTheDialog()
    {
        DialogFixture f;
        QTest::keyClick(f.Triggers(), Qt::Key_Escape);
        QVERIFY(f.dialog->isVisible());
        QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        QVERIFY(!f.dialog->isVisible());
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    }

    void controlWheel()
    {
        DialogFixture f;
        Q_EMIT f.Triggers()->ZoomRangeReq(100, 1099);
        QCOMPARE(f.Range(), QStringLiteral("100..1099"));
        QVERIFY(f.InStep());
        const QRect plot = f.Triggers()->PlotRect();
        // Backward at the plot's right edge near the start: half the span
        // more on the left, then moved to begin at 0 with its width.
        SendWheel(f.Missed(), QPoint(plot.x() + plot.width(), plot.center().y()), -120, Qt::ControlModifier);
        QCOMPARE(f.Range(), QStringLiteral("0..1499"));
        QVERIFY(f.InStep());
        // Forward at the left edge keeps sample 0 in place.
        SendWheel(f.Triggers(), QPoint(plot.x(), plot.center().y()), 120, Qt::ControlModifier);
        QCOMPARE(f.Range(), QStringLiteral("0..749"));
        // With another modifier nothing happens.
        SendWheel(f.Triggers(), plot.center(), 120, Qt::ControlModifier | Qt::ShiftModifier);
        SendWheel(f.Triggers(), plot.center(), 120, Qt::AltModifier);
        QCOMPARE(f.Range(), QStringLiteral("0..749"));
    }

    void plainWheelPans()
    {
        DialogFixture f;
        f.Press(Qt::Key_I, 2);
        QCOMPARE(f.Range(), QStringLiteral("5850..9749"));
        const QPoint centre = f.Triggers()->PlotRect().center();
        // An eighth of 3900 samples back, then forward again.
        SendWheel(f.Triggers(), centre, 120, Qt::NoModifier);
        QCOMPARE(f.Range(), QStringLiteral("5363..9262"));
        QVERIFY(f.InStep());
        SendWheel(f.Missed(), centre, -120, Qt::NoModifier);
        QCOMPARE(f.Range(), QStringLiteral("5850..9749"));
        QVERIFY(f.InStep());
    }

    void draggingMovesTheOtherTimeline()
    {
        DialogFixture f;
        f.Press(Qt::Key_I, 2);
        const QPoint start = f.Triggers()->PlotRect().center();
        SendButton(f.Triggers(), QEvent::MouseButtonPress, start);
        SendMove(f.Triggers(), start + QPoint(100, 0), Qt::LeftButton);
        // Dragged right: earlier samples come into view, the width stays,
        // and the missed-trigger timeline and the scroll bar follow.
        const TriggerRange moved = f.dialog->VisibleRange();
        QVERIFY2(moved.first < 5850, qPrintable(f.Range()));
        QCOMPARE(moved.Span(), qint64(3900));
        QVERIFY(f.InStep());
        // Past the plot's left edge the drag goes on, back to the start.
        SendMove(f.Triggers(), QPoint(0, start.y()), Qt::LeftButton);
        const TriggerRange back = f.dialog->VisibleRange();
        QVERIFY2(back.first > 5850, qPrintable(f.Range()));
        QVERIFY(f.InStep());
        SendButton(f.Triggers(), QEvent::MouseButtonRelease, QPoint(0, start.y()));
        SendMove(f.Triggers(), start + QPoint(300, 0));
        QCOMPARE(RangeOf(back), f.Range());
    }

    void panningPastTheScrollBarsEndKeepsBothInStep()
    {
        DialogFixture f;
        // Ten samples at the end: the bar stops a minimum page (623) before
        // the last sample, at 14977.
        Q_EMIT f.Triggers()->ZoomRangeReq(15590, 15599);
        QCOMPARE(f.dialog->ScrollBar()->Value64(), quint64(14977));
        // One sample back, then a drag: neither pulls the view back to the
        // bar's end, and the other timeline follows both.
        SendWheel(f.Triggers(), f.Triggers()->PlotRect().center(), 120, Qt::NoModifier);
        QCOMPARE(f.Range(), QStringLiteral("15589..15598"));
        QCOMPARE(RangeOf(f.Triggers()), f.Range());
        QCOMPARE(RangeOf(f.Missed()), f.Range());
        const QPoint start = f.Missed()->PlotRect().center();
        SendButton(f.Missed(), QEvent::MouseButtonPress, start);
        SendMove(f.Missed(), start + QPoint(-200, 0), Qt::LeftButton);
        SendButton(f.Missed(), QEvent::MouseButtonRelease, start + QPoint(-200, 0));
        QCOMPARE(f.Range(), QStringLiteral("15590..15599"));
        QCOMPARE(RangeOf(f.Triggers()), f.Range());
        QCOMPARE(RangeOf(f.Missed()), f.Range());
        QCOMPARE(f.dialog->ScrollBar()->Value64(), quint64(14977));
    }

    void scrollBarMovesBothTimelines()
    {
        DialogFixture f;
        f.Press(Qt::Key_I, 2);
        f.dialog->ScrollBar()->setValue(1000);
        QCOMPARE(f.Range(), QStringLiteral("1000..4899"));
        QVERIFY(f.InStep());
    }

    void emptyListDoesNothing()
    {
        TriggerTimestamps list;
        TriggerDialog dialog(&list);
        dialog.show();
        QApplication::processEvents();
        QCOMPARE(RangeOf(dialog.VisibleRange()), QStringLiteral("0..-1"));
        EventsWidget* triggers = dialog.Timelines().at(0);
        QTest::keyClick(triggers, Qt::Key_I);
        QTest::keyClick(triggers, Qt::Key_O);
        QTest::keyClick(triggers, Qt::Key_F);
        for (QToolButton* button : dialog.ZoomButtons())
            QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(RangeOf(dialog.VisibleRange()), QStringLiteral("0..-1"));
        QVERIFY(triggers->Bins()->bins.empty());
        QSignalSpy hovered(triggers, &EventsWidget::HoverIndices);
        SendMove(triggers, triggers->PlotRect().center());
        QCOMPARE(hovered.count(), 1);
        QVERIFY(hovered.at(0).at(0).value<QList<qint64>>().isEmpty());
        QVERIFY(!triggers->TipLabel()->isVisible());
        QCOMPARE(dialog.List()->model()->rowCount(), 0);
        QCOMPARE(dialog.List()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Sample Nr"));
    }

    void shortCaptureHasNothingToScroll()
    {
        // 3 samples, under the minimum page of 50.
        TriggerTimestamps list;
        list.Reserve(1);
        list.Append(1, 2);
        list.SetSamplesPerTrigger(3);
        TriggerDialog dialog(&list);
        dialog.show();
        QCOMPARE(RangeOf(dialog.VisibleRange()), QStringLiteral("0..2"));
        QCOMPARE(dialog.ScrollBar()->Maximum64(), quint64(0));
        QCOMPARE(dialog.ScrollBar()->pageStep(), 50);
    }

    void doneFollowsTheClose()
    {
        TriggerTimingTest test;
        QSignalSpy done(&test, &TriggerTimingTest::Done);
        int doneWhileOpen = -1;
        QString range;
        DialogCloser closer([&](TriggerDialog* dialog) {
            doneWhileOpen = done.count();
            range = RangeOf(dialog->VisibleRange());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Trigger View"));
            QVERIFY(dialog->isModal());
        });
        test.Run();
        QCOMPARE(closer.seen, 1);
        QCOMPARE(doneWhileOpen, 0);
        QCOMPARE(range, QStringLiteral("0..15599"));
        QCOMPARE(done.count(), 1);
        QVERIFY2(!closer.last, "the dialog is deleted after it closed");
    }

    void toolbarActionRunsTheTimingTest()
    {
        PanelFixture f;
        QString range;
        DialogCloser closer([&](TriggerDialog* dialog) { range = RangeOf(dialog->VisibleRange()); });
        // Without its run flag the action opens nothing.
        f.Act(new UserActionTimeStamps);
        QCOMPARE(closer.seen, 0);

        QVERIFY(f.Act(ShellActions::RunTriggerTimingTest()));
        QVERIFY(ZarTest::WaitFor([&] { return closer.seen == 1 && !closer.last; }));
        QCOMPARE(range, QStringLiteral("0..15599"));
        // Again: the earlier test object is gone, a new one runs.
        QVERIFY(f.Act(ShellActions::RunTriggerTimingTest()));
        QVERIFY(ZarTest::WaitFor([&] { return closer.seen == 2 && !closer.last; }));
    }

    void closingThePanelClosesTheDialog()
    {
        auto f = std::make_unique<PanelFixture>();
        DialogCloser closer([&](TriggerDialog*) { f.reset(); }, false);
        f->queue->Add(ShellActions::RunTriggerTimingTest());
        QVERIFY(ZarTest::WaitFor([&] { return closer.seen == 1 && !closer.last; }));
        QVERIFY(!f);
    }
};

ZAR_TEST(TriggerViewTest)
#include "tst_triggerview.moc"
