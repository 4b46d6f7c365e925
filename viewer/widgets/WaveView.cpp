#include "WaveView.h"

#include "viewer/model/CfgObject.h"
#include "DrawingWidget.h"
#include "Scrollbar64.h"
#include "viewer/model/UserAction.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"
#include "sdf/SdfIntf.h"

#include <QGridLayout>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

WaveViewBase::WaveViewBase(QWidget* parent, WavesCfg* cfg) : QPaintingWidget(parent), owner(parent), cfg(cfg)
{
}

WaveView::WaveView(QWidget* parent, WavesCfg* configuration, QWidget* timeScale, QLayout* markerLayout,
                   QWidget* top)
    : WaveViewBase(parent, configuration), timeScaleWidget(timeScale), topWidget(top), painter(&labelLock)
{
    auto* drawing = new WaveViewDrawingWidget(&labelLock, this);
    drawing->SetViewKind(WaveViewKind);
    drawingWidget = drawing;
    connect(drawing, &WaveViewDrawingWidget::SizeChanged, this, &WaveView::AreaResized);

    hScrollbar = new Scrollbar64(Qt::Horizontal, this);
    {
        const QSignalBlocker blocker(hScrollbar);
        hScrollbar->SetRange64(0, 0);
        hScrollbar->setFixedHeight(18);
    }
    vScrollbar = new QScrollBar(Qt::Vertical, this);
    {
        const QSignalBlocker blocker(vScrollbar);
        vScrollbar->setRange(0, 0);
        vScrollbar->setFixedWidth(18);
    }

    layout = new QGridLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (topWidget)
        layout->addWidget(topWidget, 0, 0);
    layout->addWidget(drawing, 1, 0);
    layout->addWidget(vScrollbar, 0, 1, 4, 1);
    if (timeScaleWidget)
        layout->addWidget(timeScaleWidget, 2, 0);
    if (markerLayout) {
        layout->addLayout(markerLayout, 3, 0);
        markerRows = markerLayout;
    }
    layout->addWidget(hScrollbar, 4, 0);
    layout->setRowStretch(1, 1);

    connect(hScrollbar, &QScrollBar::valueChanged, this, &WaveView::HScrollBarValueChangedSlot);
    connect(vScrollbar, &QScrollBar::valueChanged, this, &WaveView::VScrollBarValueChangedSlot);
    connect(drawing, &DrawingWidget::UserActionEvent, this, &WaveView::UserActionEvent);
}

WaveView::~WaveView()
{
    drawingWidget->SetObjects(nullptr, 0);
    painter.Clear();
}

void WaveView::SetConfiguration(WavesCfg* configuration)
{
    cfg = configuration;
}

WaveViewDrawingWidget* WaveView::Drawing() const
{
    return static_cast<WaveViewDrawingWidget*>(drawingWidget);
}

QSize WaveView::AreaSize() const
{
    return QSize(areaWidth.load(), areaHeight.load());
}

void WaveView::AreaResized()
{
    areaWidth.store(drawingWidget->width());
    areaHeight.store(drawingWidget->height());
}

void WaveView::resizeEvent(QResizeEvent* event)
{
    QPaintingWidget::resizeEvent(event);
    viewWidth.store(event->size().width());
    // The panel answers with a refresh, which brings the vertical model
    // and the images up to the new size.
    Q_EMIT UserActionEvent(new UserAction(UserActionSource::Resize, UserActionType::Resized, UserActionThread::Any));
}

// ---------------------------------------------------------------------------
// Horizontal model

void WaveView::SetVisibleSamples(quint64 first, quint64 last, bool updateScrollbar)
{
    {
        QMutexLocker lock(&modelMutex);
        firstSample = first;
        lastSample = last;
    }
    if (updateScrollbar)
        UpdateHScrollModel();
}

quint64 WaveView::FirstSample() const
{
    QMutexLocker lock(&modelMutex);
    return firstSample;
}

quint64 WaveView::LastSample() const
{
    QMutexLocker lock(&modelMutex);
    return lastSample;
}

WaveHScrollModel WaveView::HScrollModel() const
{
    QMutexLocker lock(&modelMutex);
    return hModel;
}

void WaveView::GetVisibleSamples(quint64& first, quint64& last)
{
    QMutexLocker lock(&modelMutex);
    first = firstSample;
    last = lastSample;
}

void WaveView::UpdateHScrollModel()
{
    WaveHScrollModel model;
    {
        QMutexLocker lock(&modelMutex);
        // The file's size is taken here, on the worker that owns the
        // database, and kept for the bar's slot on the GUI thread.
        nrOfSamples = cfg && cfg->Sdf() ? cfg->Sdf()->NrOfSamples() : 0;
        hModel = WaveHScrollModel::For(firstSample, lastSample, nrOfSamples);
        model = hModel;
    }
    ZarGuiRequest::Run(hScrollbar, [this, model] { ApplyHScrollbar(model); });
}

void WaveView::ApplyHScrollbar(const WaveHScrollModel& model)
{
    {
        const QSignalBlocker blocker(hScrollbar);
        if (hScrollbar->Minimum64() != model.halfSpan || hScrollbar->Maximum64() != model.scrollMax)
            hScrollbar->SetRange64(model.halfSpan, model.scrollMax);
        hScrollbar->SetPageStep64(model.pageStep);
        hScrollbar->SetSingleStep64(model.singleStep);
        if (hScrollbar->Value64() != model.centerSample)
            hScrollbar->SetValue64(model.centerSample);
    }
    hScrollbar->repaint();
}

void WaveView::HScrollBarValueChangedSlot(int)
{
    WaveSampleRange range;
    {
        QMutexLocker lock(&modelMutex);
        range = hModel.RangeAt(hScrollbar->Value64(), nrOfSamples);
    }
    // The bar already stands where the user put it.
    EmitZoom(range, false);
}

void WaveView::ScrollHorizontal(bool left, int steps)
{
    WaveSampleRange range;
    {
        QMutexLocker lock(&modelMutex);
        if (!hModel.Scroll(left, steps, &range))
            return;
        firstSample = range.first;
        lastSample = range.last;
    }
    UpdateHScrollModel();
    EmitZoom(range, true);
}

void WaveView::Pan(const QPoint& delta)
{
    bool rangeChanged = false;
    WaveSampleRange range;
    {
        QMutexLocker lock(&modelMutex);
        dragAccumX += delta.x();
        const double pixelsPerSample = painter.PixelsPerSample();
        const qint64 samples = pixelsPerSample > 0 ? qint64(double(dragAccumX) / pixelsPerSample) : 0;
        if (hModel.Pan(samples, &range)) {
            dragAccumX = 0;
            firstSample = range.first;
            lastSample = range.last;
            rangeChanged = true;
        }
    }
    bool offsetChanged = false;
    if (delta.y() > 0) {
        vOffset.store(delta.y() > vOffset.load() ? 0 : vOffset.load() - delta.y());
        offsetChanged = true;
    } else if (delta.y() < 0) {
        vOffset.store(std::min(vOffset.load() - delta.y(), VModel().maximum));
        offsetChanged = true;
    }
    ApplyVScrollbar();
    if (offsetChanged)
        EmitScrollVertical(vOffset.load());
    if (rangeChanged)
        EmitZoom(range, true);
}

void WaveView::EmitZoom(const WaveSampleRange& range, bool notFromScrollBar)
{
    auto* action = new UserActionZoom(UserActionSource::WaveArea, UserActionType::VisibleRange);
    action->firstSample = range.first;
    action->lastSample = range.last;
    action->notFromScrollBar = notFromScrollBar;
    Q_EMIT UserActionEvent(action);
}

// ---------------------------------------------------------------------------
// Vertical model

void WaveView::EmitScrollVertical(int position)
{
    auto* action = new UserActionScrollVertical(UserActionSource::WaveArea, UserActionType::ScrollVertical);
    action->position = position;
    Q_EMIT UserActionEvent(action);
}

void WaveView::VScrollBarValueChangedSlot(int value)
{
    EmitScrollVertical(value);
}

void WaveView::SetVerticalOffset(int offset)
{
    vOffset.store(offset);
}

WaveVScrollModel WaveView::VModel() const
{
    QMutexLocker lock(&modelMutex);
    return vModel;
}

void WaveView::UpdateVScrollbar()
{
    qint64 total = 0;
    if (cfg) {
        for (const CfgObject* row : cfg->DisplayList())
            total += row->Height();
    }
    const WaveVScrollModel model = WaveVScrollModel::For(total, areaHeight.load());
    {
        QMutexLocker lock(&modelMutex);
        vModel = model;
    }
    if (model.maximum == 0) {
        vOffset.store(0);
        EmitScrollVertical(0);
    }
    ApplyVScrollbar();
}

void WaveView::ApplyVScrollbar()
{
    const WaveVScrollModel model = VModel();
    const int offset = vOffset.load();
    ZarGuiRequest::Run(vScrollbar, [this, model, offset] {
        {
            const QSignalBlocker blocker(vScrollbar);
            if (vScrollbar->maximum() != model.maximum) {
                vScrollbar->setRange(0, model.maximum);
                vScrollbar->setSingleStep(model.singleStep);
                vScrollbar->setPageStep(model.pageStep);
            }
            if (vScrollbar->value() != offset)
                vScrollbar->setValue(offset);
        }
        update();
    });
}

void WaveView::ScrollVertical(bool up, bool singleStep, bool pageStep)
{
    const WaveVScrollModel model = VModel();
    const int step = pageStep ? model.pageStep : (singleStep ? model.singleStep : 0);
    vOffset.store(model.Clamp(qint64(vOffset.load()) + (up ? -step : step)));
    ApplyVScrollbar();
    EmitScrollVertical(vOffset.load());
}

bool WaveView::ScrollToShowRow(qint32 top, qint32 height, bool toTop, qint32* offset)
{
    const qint32 now = vOffset.load();
    const qint32 wanted = WaveOffsetShowingRow(now, areaHeight.load(), top, height, VModel(), toTop);
    if (wanted == now)
        return false;
    vOffset.store(wanted);
    ApplyVScrollbar();
    *offset = wanted;
    return true;
}

void WaveView::ScrollToTop()
{
    vOffset.store(0);
    EmitScrollVertical(0);
}

void WaveView::ScrollToBottom()
{
    const qint32 maximum = VModel().maximum;
    vOffset.store(maximum);
    EmitScrollVertical(maximum);
}

void WaveView::ScrollToSelectedWave()
{
    const qint32 maximum = VModel().maximum;
    if (maximum == 0 || !cfg)
        return;
    const QVector<WaveCfg*> selected = cfg->SelectedWaves();
    if (selected.isEmpty())
        return;
    CfgObject* row = cfg->FindDisplayedObject(selected.first()->Id());
    if (row && !row->Visible()) {
        qint64 y = 0;
        for (const CfgObject* other : cfg->DisplayList()) {
            if (other == row)
                break;
            y += other->Height();
        }
        vOffset.store(y > maximum ? maximum : int(std::max<qint64>(y - 1, 0)));
    }
    EmitScrollVertical(vOffset.load());
}

void WaveView::UpdateVisibleObjects()
{
    if (!cfg)
        return;
    const QVector<CfgObject*>& rows = cfg->DisplayList();
    {
        // The flags of the rows as they are now: while the display list is
        // the one of the last pass, the rows that were in sight then are
        // all that carry the flag (a scroll costs no walk of a long list);
        // after a change of the list, or a load, whose earlier rows may be
        // gone, every row is cleared.
        QMutexLocker lock(&labelLock);
        if (cfg->DisplayRevision() == visibleRevision && visibleList == cfg) {
            for (CfgObject* row : cfg->DisplayedWaves())
                row->SetVisible(false);
        } else {
            for (CfgObject* row : rows)
                row->SetVisible(false);
        }
    }
    const QVector<CfgObject*> visible = WaveVisibleRows(rows, vOffset.load(), areaHeight.load());
    for (CfgObject* row : visible)
        row->SetVisible(true);
    cfg->SetVisibleObjects(visible);
    visibleRevision = cfg->DisplayRevision();
    visibleList = cfg;
}

// ---------------------------------------------------------------------------
// Areas and zoom

void WaveView::SetZoomArea(const QRect& area)
{
    Drawing()->SetArea(area);
}

void WaveView::Zoom(const QPoint& pos, quint32 state)
{
    Drawing()->Set(pos.x(), int(state));
}

void WaveView::GetZoomRange(quint32& pixel1, quint32& pixel2)
{
    GetZoomRange(&pixel1, &pixel2);
}

void WaveView::GetZoomRange(quint32* pixel1, quint32* pixel2) const
{
    *pixel1 = quint32(Drawing()->Pixel1());
    *pixel2 = quint32(Drawing()->Pixel2());
}

bool WaveView::PointerX(int* x) const
{
    return drawingWidget->PointerX(x);
}

QRect WaveView::MarkersArea() const
{
    QRect area = contentsRect();
    area.setWidth(area.width() - vScrollbar->width());
    const int topHeight = topWidget ? topWidget->height() : 0;
    area.setTop(area.top() + topHeight);
    return area;
}

QRect WaveView::CapturesArea() const
{
    QRect area = MarkersArea();
    // The trigger lines and the shading cover the waves alone: they end
    // where the waves end, above the time scale and the marker rows, whose
    // labels they would otherwise cross.
    const QRect waves = drawingWidget ? drawingWidget->geometry() : QRect();
    if (waves.isValid() && waves.bottom() < area.bottom()) {
        area.setBottom(waves.bottom());
        return area;
    }
    // Not laid out yet: each marker row below the waves takes 20 pixels.
    const int rows = markerRows ? markerRows->count() : 0;
    area.setHeight(area.height() - 20 * rows);
    return area;
}

// ---------------------------------------------------------------------------
// Painting

void WaveView::Clear()
{
    painter.Clear();
}

int WaveView::RebuildWaveObjects()
{
    return cfg ? painter.RebuildWaveObjects(*cfg) : 0;
}

int WaveView::Refresh(bool all)
{
    if (!cfg)
        return 0;
    WaveViewPainter::Geometry geometry;
    {
        QMutexLocker lock(&modelMutex);
        geometry.firstSample = firstSample;
        geometry.lastSample = lastSample;
    }
    geometry.areaWidth = areaWidth.load();
    geometry.imageWidth = std::max(viewWidth.load(), geometry.areaWidth);
    if (geometry.firstSample != 0 || geometry.lastSample != 0) {
        if (geometry.areaWidth == 0 || !cfg->Sdf() || !cfg->Sdf()->IsOpen())
            return 0;
        const int result = painter.PaintAll(*cfg, geometry, all);
        if (result != 0)
            return result;
    }
    painter.UpdateTops();
    drawingWidget->SetBackground(WaveViewPainter::StyleOf(cfg->Shared().settings).background);
    drawingWidget->SetObjects(painter.Objects(), -vOffset.load());
    QMetaObject::invokeMethod(drawingWidget, "update", Qt::QueuedConnection);
    return 0;
}

int WaveView::MarkAllDirty(bool mark)
{
    painter.MarkAllDirty(mark);
    return 0;
}

void WaveView::SetRangeSource(std::function<WaveSampleRange()> source)
{
    rangeSource = std::move(source);
}

void WaveView::SetVisibleRange(quint64 first, quint64 last, bool updateScrollbar)
{
    SetVisibleSamples(first, last, updateScrollbar);
}

void WaveView::RunRefreshStep(const WaveRefreshStep& step)
{
    const WaveSampleRange range = rangeSource ? rangeSource() : WaveSampleRange{FirstSample(), LastSample()};
    switch (step.kind) {
    case WaveRefreshStep::ClearViews:
        Clear();
        break;
    case WaveRefreshStep::ApplyFullRange:
    case WaveRefreshStep::ApplyVisibleRange:
        SetVisibleSamples(range.first, range.last, true);
        break;
    case WaveRefreshStep::UpdateVScrollbar:
        UpdateVScrollbar();
        break;
    case WaveRefreshStep::ResetVerticalOffset:
        UpdateVScrollbar();
        vOffset.store(0);
        break;
    case WaveRefreshStep::UpdateVisibleObjects:
        UpdateVisibleObjects();
        break;
    case WaveRefreshStep::PaintWaves: {
        // The panel's range is the one to paint.
        const WaveSampleRange shown{FirstSample(), LastSample()};
        if (!(shown == range))
            SetVisibleSamples(range.first, range.last, true);
        if (RebuildWaveObjects() == 0 && Refresh(step.a) == 0)
            MarkAllDirty(step.b);
        break;
    }
    default:
        break;
    }
}
