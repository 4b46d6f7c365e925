#include "TriggerDialog.h"

#include "EventsWidget.h"
#include "Scrollbar64.h"
#include "TriggerList.h"
#include "viewer/model/TriggerTimestamps.h"

#include <QBoxLayout>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

TriggerDialog::TriggerDialog(TriggerTimestamps* data, QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(1400, 600);
    setWindowTitle(QStringLiteral("Trigger View"));

    minimumSample = 0;
    maximumSample = data->LastSample();
    sampleCount = std::max<qint64>(maximumSample - minimumSample + 1, 0);
    minimumPage = std::max<qint64>(50, (maximumSample - minimumSample) / 25);

    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    const auto addButton = [&](const QString& icon, const QString& tip, void (TriggerDialog::*slot)()) {
        auto* button = new QToolButton(toolBar);
        button->setIcon(QIcon(icon));
        button->setToolTip(tip);
        toolBar->addWidget(button);
        connect(button, &QToolButton::clicked, this, slot);
        zoomButtons.append(button);
    };
    addButton(QStringLiteral(":/images/icons/ZoomFull.png"), QStringLiteral("Zoom full"), &TriggerDialog::ZoomFull);
    addButton(QStringLiteral(":/images/icons/ZoomIn.png"), QStringLiteral("Zoom in"), &TriggerDialog::ZoomIn);
    addButton(QStringLiteral(":/images/icons/ZoomOut.png"), QStringLiteral("Zoom out"), &TriggerDialog::ZoomOut);
    layout->addWidget(toolBar);

    auto* columns = new QHBoxLayout;
    auto* timelineColumn = new QVBoxLayout;
    auto* triggers = new TriggerEventsWidget(data, this);
    auto* missed = new MissedTriggersEventsWidget(data, this);
    scrollBar = new Scrollbar64(Qt::Horizontal, this);
    list = new TriggerList(data, this);
    timelineColumn->addWidget(triggers);
    timelineColumn->addWidget(missed);
    timelineColumn->addWidget(scrollBar);
    columns->addLayout(timelineColumn, 3);
    columns->addWidget(list, 1);
    layout->addLayout(columns);

    for (EventsWidget* timeline : {static_cast<EventsWidget*>(triggers), static_cast<EventsWidget*>(missed)}) {
        connect(timeline, &EventsWidget::ZoomInReq, this, &TriggerDialog::ZoomIn);
        connect(timeline, &EventsWidget::ZoomOutReq, this, &TriggerDialog::ZoomOut);
        connect(timeline, &EventsWidget::ZoomRangeReq, this, &TriggerDialog::ZoomRange);
        connect(timeline, &EventsWidget::ZoomFullReq, this, &TriggerDialog::ZoomFull);
        timelines.append(timeline);
    }
    for (EventsWidget* timeline : timelines)
        timeline->SetValueAxisWidth(QString::number(data->Count()));

    connect(scrollBar, &QScrollBar::valueChanged, this, &TriggerDialog::ScrollValueChanged);
    for (EventsWidget* timeline : timelines)
        connect(timeline, &EventsWidget::VisibleRangeChanged, this, &TriggerDialog::ScrollbarToRange);

    connect(list, &TriggerList::HoverIndexChanged, triggers, &EventsWidget::HighLightEvent);
    connect(list, &TriggerList::HoverIndexChanged, missed, &EventsWidget::HighLightEvent);
    connect(triggers, &EventsWidget::HoverIndices, missed, &EventsWidget::HighlightEvents);
    connect(triggers, &EventsWidget::HoverIndices, list, &TriggerList::HighlightRows);
    connect(missed, &EventsWidget::HoverIndices, triggers, &EventsWidget::HighlightEvents);
    connect(missed, &EventsWidget::HoverIndices, list, &TriggerList::HighlightRows);

    if (sampleCount != 0)
        ZoomFull();
}

void TriggerDialog::Apply()
{
    for (EventsWidget* timeline : timelines)
        timeline->SetRange(visible.first, visible.last);
    const QSignalBlocker blocker(scrollBar);
    scrollPosition = visible.first;
    const qint64 page = std::max(visible.Span(), minimumPage);
    // A capture shorter than the minimum page has nothing to scroll.
    scrollBar->SetRange64(0, quint64(std::max<qint64>(sampleCount - page, 0)));
    scrollBar->SetPageStep64(quint64(page));
    scrollBar->SetValue64(quint64(std::max<qint64>(scrollPosition, 0)));
}

void TriggerDialog::ZoomFull()
{
    if (sampleCount == 0)
        return;
    visible = {minimumSample, maximumSample};
    Apply();
}

void TriggerDialog::ZoomIn()
{
    if (sampleCount == 0)
        return;
    const TriggerRange zoomed = TriggerZoomIn(visible);
    if (zoomed == visible)
        return;
    visible = zoomed;
    Apply();
}

void TriggerDialog::ZoomOut()
{
    if (sampleCount == 0)
        return;
    visible = TriggerZoomOut(visible, minimumSample, maximumSample);
    Apply();
}

void TriggerDialog::ZoomRange(qulonglong firstSample, qulonglong lastSample)
{
    if (sampleCount == 0)
        return;
    visible = {qint64(firstSample), qint64(lastSample)};
    Apply();
}

void TriggerDialog::ScrollValueChanged(int)
{
    const qint64 start = qint64(scrollBar->Value64());
    const qint64 delta = start - scrollPosition;
    visible.first += delta;
    visible.last += delta;
    scrollPosition = start;
    for (EventsWidget* timeline : timelines)
        timeline->SetRange(visible.first, visible.last);
}

void TriggerDialog::ScrollbarToRange(qulonglong firstSample, qulonglong lastSample)
{
    if (qint64(firstSample) == visible.first) {
        visible.last = qint64(lastSample);
        return;
    }
    visible = {qint64(firstSample), qint64(lastSample)};
    scrollPosition = visible.first;
    // The bar ends a minimum page before the last sample, so it cannot
    // always take the start: left to follow through its valueChanged, a
    // clamped value would pull both timelines back by the difference, and
    // an unchanged one would leave the other timeline behind. The bar only
    // shows the start; the timelines get the range here.
    {
        const QSignalBlocker blocker(scrollBar);
        scrollBar->SetValue64(firstSample);
    }
    for (EventsWidget* timeline : timelines)
        timeline->SetRange(visible.first, visible.last);
}
