// A timeline of the trigger view: a bar chart over the visible sample range
// in which the triggers of one pixel column form one bar, with a title, a
// value axis and a sample axis. Hovering a bar shows its sums in a tip and
// reports its triggers (HoverIndices) so that the other timeline and the
// table can highlight them; the table's hovered row comes back through
// HighLightEvent and is brought into view.
//
// The widget asks for zooms (the dialog owns the common range and hands it
// back through SetRange) but pans by itself (drag, plain wheel, centring on
// a highlighted trigger) and then reports its range (VisibleRangeChanged).
// Bars are rebuilt only when the range or the size changes, never on a
// paint.
#pragma once

#include "viewer/model/TriggerTimestamps.h"
#include "viewer/model/TriggerViewRange.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

class EventsWidget : public QWidget
{
    Q_OBJECT
public:
    EventsWidget(const QString& title, TriggerTimestamps* data, QWidget* parent = nullptr);
    ~EventsWidget() override;

    // Sets the visible range, rebuilds the bars and repaints; emits nothing.
    void SetRange(qint64 first, qint64 last);
    // The value axis is made as wide as "XXX" followed by text.
    void SetValueAxisWidth(const QString& text);

    qint64 FirstVisible() const { return range.first; }
    qint64 LastVisible() const { return range.last; }
    qint64 ValueMaximum() const { return valueMaximum; }
    const EventBinList* Bins() const { return bins.get(); }
    QRect PlotRect() const { return plotRect; }
    QString Title() const { return title; }
    QLabel* TipLabel() const { return tip; }
    // Whether the bin is drawn in the highlight colour.
    bool IsHighlighted(const EventBin& bin) const;
    // The bar height of the bin in this timeline.
    virtual int BarHeight(const EventBin& bin) const = 0;

Q_SIGNALS:
    void HoverIndices(QList<qint64> indices);
    void VisibleRangeChanged(qulonglong firstSample, qulonglong lastSample);
    void ZoomInReq();
    void ZoomOutReq();
    void ZoomRangeReq(qulonglong firstSample, qulonglong lastSample);
    void ZoomFullReq();

public Q_SLOTS:
    // The entry hovered in the table, -1 for none.
    void HighLightEvent(qlonglong index);
    // The entries hovered in the other timeline.
    void HighlightEvents(QList<qint64> indices);

protected:
    virtual void RebuildEvents() = 0;
    virtual void DrawEvent(QPainter& painter, const EventBin& bin, bool highlighted) = 0;
    // The x of the bins with a value in from .. to, ascending.
    virtual QList<double> HoveredPositions(double from, double to) const = 0;
    // The timestamps of every bin in from .. to, ascending.
    QList<qint64> HoveredTimestamps(double from, double to) const;

    // For the subclasses: a bar of the given height and colour at the bin.
    void DrawBar(QPainter& painter, const EventBin& bin, int height, const QColor& colour, bool highlighted);

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

    QString title;
    TriggerTimestamps* data;
    std::unique_ptr<EventBinList> bins;
    QList<double> hoveredPositions;
    QRect titleRect;
    QRect valueAxisRect;
    QRect sampleAxisRect;
    QRect plotRect;
    qint64 valueMinimum = 0;
    qint64 valueMaximum = 0;
    TriggerRange range;
    int valueAxisWidth = 25;
    int sampleAxisHeight = 25;
    double hoverFrom = -1;
    double hoverTo = -1;
    qint64 highlightedIndex = -1;
    QList<qint64> highlightedIndices;
    // Their timestamps, ascending: a paint tests each bar against them by
    // one search instead of a walk over every index.
    std::vector<qint64> highlightedTimestamps;
    QLabel* tip = nullptr;
    qint64 dragAnchor = -1;
    QPoint pressPosition;

private:
    static QFont TitleFont();
    bool ValidIndex(qint64 index, qint64& timestamp) const;
    void Hover(const QPoint& position);
    void ShowTip(const QPoint& position);
    void CenterOn(qint64 sample, bool onlyIfOutside);
};

class TriggerEventsWidget : public EventsWidget
{
    Q_OBJECT
public:
    TriggerEventsWidget(TriggerTimestamps* data, QWidget* parent = nullptr);
    int BarHeight(const EventBin& bin) const override { return bin.triggerBarHeight; }

protected:
    void RebuildEvents() override;
    void DrawEvent(QPainter& painter, const EventBin& bin, bool highlighted) override;
    QList<double> HoveredPositions(double from, double to) const override;
};

class MissedTriggersEventsWidget : public EventsWidget
{
    Q_OBJECT
public:
    MissedTriggersEventsWidget(TriggerTimestamps* data, QWidget* parent = nullptr);
    int BarHeight(const EventBin& bin) const override { return bin.missedBarHeight; }

protected:
    void RebuildEvents() override;
    void DrawEvent(QPainter& painter, const EventBin& bin, bool highlighted) override;
    QList<double> HoveredPositions(double from, double to) const override;
};
