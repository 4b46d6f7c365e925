#include "EventsWidget.h"

#include "viewer/painting/EventsAxisPainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

EventsWidget::EventsWidget(const QString& title, TriggerTimestamps* data, QWidget* parent)
    : QWidget(parent), title(title), data(data), range{0, data ? data->LastSample() : -1}
{
    setMouseTracking(true);
    setFocusPolicy(Qt::FocusPolicy(focusPolicy() | Qt::ClickFocus));
    // The title is drawn in the widget's text colour on the black
    // background: the default dark text would not show.
    QPalette titlePalette = palette();
    titlePalette.setColor(QPalette::WindowText, Qt::lightGray);
    setPalette(titlePalette);
    tip = new QLabel(this);
    tip->setStyleSheet(QStringLiteral("QLabel { background-color : darkGrey; color : green; }"));
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setFocusPolicy(Qt::NoFocus);
    tip->hide();
}

EventsWidget::~EventsWidget() = default;

QFont EventsWidget::TitleFont()
{
    QFont font;
    font.setPixelSize(10);
    font.setFamily(QStringLiteral("Arial"));
    font.setStyleStrategy(QFont::PreferQuality);
    font.setItalic(true);
    font.setPixelSize(font.pixelSize() * 3 / 2);
    return font;
}

void EventsWidget::SetRange(qint64 first, qint64 last)
{
    range = {first, last};
    RebuildEvents();
    update();
}

void EventsWidget::SetValueAxisWidth(const QString& text)
{
    valueAxisWidth = QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("XXX%1").arg(text));
}

bool EventsWidget::ValidIndex(qint64 index, qint64& timestamp) const
{
    quint64 stamp = 0;
    qint32 missed = 0;
    if (!data || !data->GetTimestamp(index, stamp, missed))
        return false;
    timestamp = qint64(stamp);
    return true;
}

bool EventsWidget::IsHighlighted(const EventBin& bin) const
{
    if (bin.x >= hoverFrom && bin.x <= hoverTo)
        return true;
    qint64 timestamp = 0;
    if (ValidIndex(highlightedIndex, timestamp) && bin.Holds(timestamp))
        return true;
    if (highlightedTimestamps.empty() || bin.timestamps.empty())
        return false;
    // A bar holds a run of neighbouring entries: every entry timestamp
    // between its first and its last is one of its own.
    const auto found = std::lower_bound(highlightedTimestamps.cbegin(), highlightedTimestamps.cend(),
                                        bin.timestamps.front());
    return found != highlightedTimestamps.cend() && *found <= bin.timestamps.back();
}

QList<qint64> EventsWidget::HoveredTimestamps(double from, double to) const
{
    QList<qint64> timestamps;
    if (!bins)
        return timestamps;
    for (const EventBin& bin : bins->bins)
        if (bin.x >= from && bin.x <= to)
            for (qint64 timestamp : bin.timestamps)
                timestamps.append(timestamp);
    return timestamps;
}

void EventsWidget::DrawBar(QPainter& painter, const EventBin& bin, int height, const QColor& colour,
                           bool highlighted)
{
    const QBrush brush(highlighted ? QColor(Qt::darkGreen) : colour);
    painter.setBrush(brush);
    painter.setPen(QPen(brush, 1));
    painter.drawRect(int(bin.x - 2), plotRect.height() - height, 3, height);
}

void EventsWidget::resizeEvent(QResizeEvent* event)
{
    const int w = width();
    const int h = height();
    const int titleHeight = int(1.2 * QFontMetrics(TitleFont()).height());
    titleRect = QRect(0, 0, w, titleHeight);
    const int valueAxisHeight = h - sampleAxisHeight - titleHeight - 20;
    valueAxisRect = QRect(0, titleHeight + 20, valueAxisWidth, valueAxisHeight);
    sampleAxisRect =
        QRect(valueAxisWidth, titleHeight + 20 + valueAxisHeight, w - valueAxisWidth - 20, sampleAxisHeight);
    plotRect = QRect(valueAxisWidth, titleHeight + 20, w - valueAxisWidth - 20, h - titleHeight - sampleAxisHeight - 20);
    RebuildEvents();
    QWidget::resizeEvent(event);
}

void EventsWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setFont(TitleFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(titleRect, Qt::AlignCenter, title);

    EventsAxisPainter(&painter, valueAxisRect, EventsAxisPainter::Axis::Values, valueMinimum, valueMaximum).Paint();
    EventsAxisPainter(&painter, sampleAxisRect, EventsAxisPainter::Axis::Samples, range.first, range.last).Paint();

    if (plotRect.width() > 0 && plotRect.height() > 0) {
        QImage plot(plotRect.size(), QImage::Format_RGB32);
        plot.fill(Qt::black);
        {
            QPainter plotPainter(&plot);
            plotPainter.setRenderHint(QPainter::Antialiasing);
            if (bins) {
                // Highlighted bars last, so that they lie on top.
                for (const EventBin& bin : bins->bins)
                    if (!IsHighlighted(bin))
                        DrawEvent(plotPainter, bin, false);
                for (const EventBin& bin : bins->bins)
                    if (IsHighlighted(bin))
                        DrawEvent(plotPainter, bin, true);
            }
        }
        painter.drawImage(plotRect.topLeft(), plot);
    }
    QWidget::paintEvent(event);
}

void EventsWidget::Hover(const QPoint& position)
{
    const double x = position.x() - plotRect.x();
    const double from = std::max(x - 1, 0.0);
    const double to = std::min(x + 1, double(width() - 1));
    const QList<double> positions = HoveredPositions(from, to);
    if (positions != hoveredPositions)
        hoveredPositions = positions;
    QList<qint64> indices;
    if (hoveredPositions.isEmpty()) {
        hoverFrom = -1;
        hoverTo = -1;
    } else {
        hoverFrom = from;
        hoverTo = to;
        indices = data->IndicesOf(HoveredTimestamps(from, to));
    }
    Q_EMIT HoverIndices(indices);
    update();
    ShowTip(position);
}

void EventsWidget::ShowTip(const QPoint& position)
{
    if (hoveredPositions.isEmpty() || !bins) {
        tip->hide();
        return;
    }
    qint64 count = 0;
    qint64 missed = 0;
    for (const EventBin& bin : bins->bins) {
        const bool near = std::any_of(hoveredPositions.cbegin(), hoveredPositions.cend(),
                                      [&](double hovered) { return std::abs(bin.x - hovered) < 1.0; });
        if (near) {
            count += bin.count;
            missed += bin.missed;
        }
    }
    tip->setText(QStringLiteral("Timestamp count : %1\nMissed triggers : %2").arg(count).arg(missed));
    tip->adjustSize();
    const QPoint inPlot = position - plotRect.topLeft();
    int left = inPlot.x() + 16;
    if (inPlot.x() + tip->width() + 16 > width())
        left = inPlot.x() - 16 - tip->width();
    tip->move(left, inPlot.y());
    tip->show();
}

void EventsWidget::CenterOn(qint64 sample, bool onlyIfOutside)
{
    if (onlyIfOutside && range.first <= sample && sample < range.last)
        return;
    range = TriggerCenterOn(range, sample, data ? data->LastSample() : -1);
    RebuildEvents();
    update();
    Q_EMIT VisibleRangeChanged(qulonglong(range.first), qulonglong(range.last));
}

void EventsWidget::HighLightEvent(qlonglong index)
{
    highlightedIndex = index;
    qint64 timestamp = 0;
    if (index != -1 && ValidIndex(index, timestamp))
        CenterOn(timestamp, true);
    update();
}

void EventsWidget::HighlightEvents(QList<qint64> indices)
{
    highlightedIndices = indices;
    highlightedTimestamps.clear();
    qint64 timestamp = 0;
    for (qint64 index : highlightedIndices)
        if (ValidIndex(index, timestamp))
            highlightedTimestamps.push_back(timestamp);
    std::sort(highlightedTimestamps.begin(), highlightedTimestamps.end());
    update();
}

void EventsWidget::mousePressEvent(QMouseEvent* event)
{
    if (plotRect.contains(event->pos())) {
        dragAnchor = (range.first + range.last) / 2;
        pressPosition = event->pos() - plotRect.topLeft();
    }
    QWidget::mousePressEvent(event);
}

void EventsWidget::mouseReleaseEvent(QMouseEvent* event)
{
    dragAnchor = -1;
    pressPosition = QPoint(0, 0);
    QWidget::mouseReleaseEvent(event);
}

void EventsWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (plotRect.contains(event->pos()))
        Hover(event->pos());
    // A drag follows the pointer past the plot's edges too, until release.
    if (dragAnchor != -1 && plotRect.width() > 0) {
        const int x = event->pos().x() - plotRect.x();
        const double samplesPerPixel = double(range.last - range.first + 1) / plotRect.width();
        CenterOn(dragAnchor - qint64(samplesPerPixel * (x - pressPosition.x())), false);
    }
    QWidget::mouseMoveEvent(event);
}

void EventsWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0 || !data)
        return;
    const bool forward = delta > 0;
    if (event->modifiers() == Qt::ControlModifier) {
        const double fraction =
            plotRect.width() > 0 ? (event->position().x() - plotRect.x()) / double(plotRect.width()) : 0.5;
        const qint64 total = qint64(data->Count()) * data->SamplesPerTrigger();
        const TriggerRange zoomed = TriggerWheelZoom(range, forward, fraction, total);
        Q_EMIT ZoomRangeReq(qulonglong(zoomed.first), qulonglong(zoomed.last));
        return;
    }
    if (event->modifiers() != Qt::NoModifier)
        return;
    const qint64 step = range.Span() / 8;
    const qint64 centre = (range.first + range.last) / 2 + (forward ? -step : step);
    CenterOn(centre, false);
}

void EventsWidget::keyPressEvent(QKeyEvent* event)
{
    // Every key stops here, Escape included: the dialog must not close
    // under a timeline that has the focus.
    event->accept();
    if (event->modifiers() != Qt::NoModifier)
        return;
    switch (event->key()) {
    case Qt::Key_F:
        Q_EMIT ZoomFullReq();
        break;
    case Qt::Key_I:
        Q_EMIT ZoomInReq();
        break;
    case Qt::Key_O:
        Q_EMIT ZoomOutReq();
        break;
    default:
        break;
    }
}

void EventsWidget::leaveEvent(QEvent* event)
{
    hoverFrom = -1;
    hoverTo = -1;
    hoveredPositions.clear();
    update();
    tip->hide();
    QWidget::leaveEvent(event);
}

TriggerEventsWidget::TriggerEventsWidget(TriggerTimestamps* data, QWidget* parent)
    : EventsWidget(QStringLiteral("Triggers"), data, parent)
{
}

void TriggerEventsWidget::RebuildEvents()
{
    bins = std::make_unique<EventBinList>(
        data ? data->BuildTriggerBins(plotRect.width(), plotRect.height(), range.first, range.last) : EventBinList());
    valueMaximum = bins->largestCount;
}

void TriggerEventsWidget::DrawEvent(QPainter& painter, const EventBin& bin, bool highlighted)
{
    DrawBar(painter, bin, BarHeight(bin), Qt::red, highlighted);
}

QList<double> TriggerEventsWidget::HoveredPositions(double from, double to) const
{
    QList<double> positions;
    if (bins)
        for (const EventBin& bin : bins->bins)
            if (bin.count != 0 && bin.x >= from && bin.x <= to)
                positions.append(bin.x);
    return positions;
}

MissedTriggersEventsWidget::MissedTriggersEventsWidget(TriggerTimestamps* data, QWidget* parent)
    : EventsWidget(QStringLiteral("Missed Triggers"), data, parent)
{
}

void MissedTriggersEventsWidget::RebuildEvents()
{
    bins = std::make_unique<EventBinList>(
        data ? data->BuildMissedBins(plotRect.width(), plotRect.height(), range.first, range.last) : EventBinList());
    valueMaximum = bins->largestMissed;
}

void MissedTriggersEventsWidget::DrawEvent(QPainter& painter, const EventBin& bin, bool highlighted)
{
    DrawBar(painter, bin, BarHeight(bin), Qt::blue, highlighted);
}

QList<double> MissedTriggersEventsWidget::HoveredPositions(double from, double to) const
{
    QList<double> positions;
    if (bins)
        for (const EventBin& bin : bins->bins)
            if (bin.missed != 0 && bin.x >= from && bin.x <= to)
                positions.append(bin.x);
    return positions;
}
