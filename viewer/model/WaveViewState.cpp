#include "WaveViewState.h"

WaveViewPort::~WaveViewPort() = default;

WaveViewState::WaveViewState(QObject* parent) : QObject(parent) {}

quint64 WaveViewState::NrOfSamples() const
{
    QMutexLocker lock(&mutex);
    return nrOfSamples;
}

void WaveViewState::SetNrOfSamples(quint64 samples)
{
    QMutexLocker lock(&mutex);
    nrOfSamples = samples;
}

WaveSampleRange WaveViewState::VisibleRange() const
{
    QMutexLocker lock(&mutex);
    return visible;
}

void WaveViewState::ShowRange(const WaveSampleRange& range, bool updateScrollbar)
{
    {
        QMutexLocker lock(&mutex);
        visible = range;
    }
    Q_EMIT VisibleRangeChanged(range.first, range.last, updateScrollbar);
}

WaveSampleRange WaveViewState::SetRange(quint64 first, quint64 last, bool updateScrollbar)
{
    // WidenToThreeSamples orders the ends and leaves them alone without samples.
    const WaveSampleRange range = WidenToThreeSamples({first, last}, NrOfSamples());
    ShowRange(range, updateScrollbar);
    return range;
}

int WaveViewState::VerticalOffset() const
{
    QMutexLocker lock(&mutex);
    return verticalOffset;
}

void WaveViewState::SetVerticalOffset(int offset)
{
    {
        QMutexLocker lock(&mutex);
        verticalOffset = offset;
    }
    Q_EMIT VerticalOffsetChanged(offset);
}

void WaveViewState::PushZoomHistory()
{
    QMutexLocker lock(&mutex);
    history.Push(visible);
}

bool WaveViewState::TakeZoomHistory(WaveSampleRange* range)
{
    QMutexLocker lock(&mutex);
    return history.TakeLast(range);
}

int WaveViewState::ZoomHistorySize() const
{
    QMutexLocker lock(&mutex);
    return history.Entries().size();
}

QVector<WaveSampleRange> WaveViewState::ZoomHistory() const
{
    QMutexLocker lock(&mutex);
    return history.Entries();
}

bool WaveViewState::ZoomDragActive() const
{
    QMutexLocker lock(&mutex);
    return zoomDrag;
}

QPoint WaveViewState::ZoomDragStart() const
{
    QMutexLocker lock(&mutex);
    return zoomDragStart;
}

void WaveViewState::StartZoomDrag(const QPoint& position)
{
    QMutexLocker lock(&mutex);
    zoomDrag = true;
    zoomDragStart = position;
}

bool WaveViewState::StopZoomDrag()
{
    QMutexLocker lock(&mutex);
    const bool wasActive = zoomDrag;
    zoomDrag = false;
    return wasActive;
}

bool WaveViewState::Panning() const
{
    QMutexLocker lock(&mutex);
    return panning;
}

void WaveViewState::StartPanning(const QPoint& position)
{
    QMutexLocker lock(&mutex);
    panning = true;
    lastPanPoint = position;
}

QPoint WaveViewState::PanTo(const QPoint& position)
{
    QMutexLocker lock(&mutex);
    const QPoint delta = position - lastPanPoint;
    lastPanPoint = position;
    return delta;
}

bool WaveViewState::StopPanning()
{
    QMutexLocker lock(&mutex);
    const bool was = panning;
    panning = false;
    return was;
}

qint32 WaveViewState::PressedButton() const
{
    QMutexLocker lock(&mutex);
    return pressedButton;
}

void WaveViewState::SetPressedButton(qint32 button)
{
    QMutexLocker lock(&mutex);
    pressedButton = button;
}

QPoint WaveViewState::PressPosition() const
{
    QMutexLocker lock(&mutex);
    return pressPosition;
}

void WaveViewState::SetPressPosition(const QPoint& position)
{
    QMutexLocker lock(&mutex);
    pressPosition = position;
}
