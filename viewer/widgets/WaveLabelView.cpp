#include "WaveLabelView.h"

#include "viewer/model/CfgObject.h"
#include "DrawingWidget.h"
#include "viewer/model/UserAction.h"
#include "viewer/painting/WaveLabel.h"
#include "viewer/model/WaveViewModel.h"
#include "viewer/model/WavesCfg.h"

#include "common/ZarGuiRequest.h"

#include <QGridLayout>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

// ---------------------------------------------------------------------------
// WaveLabelView

WaveLabelView::WaveLabelView(QWidget* parent, WavesCfg* configuration, QRecursiveMutex* lock,
                             QWidget* secondWidget, QLayout* layout, QWidget* topWidget, int viewKind)
    : WaveViewBase(parent, configuration), kind(viewKind), labelLock(lock)
{
    drawingWidget = new DrawingWidget(labelLock, this);
    drawingWidget->SetViewKind(kind);
    hScrollbar = new QScrollBar(Qt::Horizontal, this);
    {
        const QSignalBlocker blocker(hScrollbar);
        hScrollbar->setRange(0, 0);
        hScrollbar->setFixedHeight(18);
        // The column may be narrowed down to nothing in the splitter.
        hScrollbar->setMinimumWidth(1);
    }
    auto* grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    if (topWidget)
        grid->addWidget(topWidget, 0, 0);
    grid->addWidget(drawingWidget, 1, 0);
    if (secondWidget)
        grid->addWidget(secondWidget, 2, 0);
    if (layout)
        grid->addLayout(layout, 3, 0);
    grid->addWidget(hScrollbar, 4, 0);
    grid->setRowStretch(1, 1);
    connect(hScrollbar, &QScrollBar::valueChanged, this, [this](int value) { HScrollBarChangedSlot(value); });
    connect(drawingWidget, &DrawingWidget::UserActionEvent, this, &WaveLabelView::UserActionEvent);
}

WaveLabelView::~WaveLabelView()
{
    drawingWidget->SetObjects(nullptr, 0);
    Clear();
}

void WaveLabelView::resizeEvent(QResizeEvent* event)
{
    WaveViewBase::resizeEvent(event);
    viewWidth.store(event->size().width());
}

void WaveLabelView::HScrollBarChangedSlot(int value)
{
    hOffset.store(value);
}

void WaveLabelView::UpdateMaxTextWidth()
{
    // Room after the text, so that the end of the widest one scrolled into
    // sight stands clear of the column's edge.
    constexpr int Margin = 4;
    int widest = 0;
    for (const CfgObject* row : MeasuredRows()) {
        // A measured width tells a text is there, without a copy of it.
        const int textWidth = LabelTextWidth(row);
        if (textWidth > 0 || !LabelText(row).isEmpty())
            widest = std::max(widest, LabelTextX(row) + textWidth + Margin);
    }
    if (widest != widestText) {
        widestText = widest;
        // The scroll bar is defined again at the next refresh.
        lastWidth = 0;
    }
}

void WaveLabelView::Refresh(bool recomputeWidths, bool forceRedraw)
{
    if (!cfg)
        return;
    if (recomputeWidths)
        UpdateMaxTextWidth();
    const int width = std::max(viewWidth.load(), 1);
    const bool widthChanged = width != lastWidth;
    lastWidth = width;
    const bool shortNames = ShortNames();
    const int offset = hOffset.load();
    {
        QMutexLocker lock(labelLock);
        for (WaveObject* label : qAsConst(current))
            spare.append(static_cast<WaveLabel*>(label));
        current.clear();
    }
    const QVector<CfgObject*> rows = cfg->DisplayedWaves();
    auto spareFor = [this](const CfgObject* row) {
        return std::find_if(spare.begin(), spare.end(),
                            [row](const WaveLabel* label) { return label->ObjectId() == row->Id(); });
    };
    QVector<WaveLabel*> created;
    for (CfgObject* row : rows) {
        if (spareFor(row) != spare.end())
            continue;
        WaveLabel* label = CreateLabel(row);
        if (label)
            label->SetColourSource(cfg->Shared().settings);
        created.append(label);
    }
    int next = 0;
    QVector<WaveObject*> labels;
    for (CfgObject* row : rows) {
        const int height = std::max<int>(int(row->Height()), 1);
        WaveLabel* label = nullptr;
        auto found = spareFor(row);
        if (found != spare.end()) {
            label = *found;
            {
                QMutexLocker lock(labelLock);
                spare.erase(found);
            }
            label->SetObject(row);
            label->SetWidth(width);
            // Moved in or out of a group since it was drawn.
            if (kind == NameView)
                label->SetIndent(std::max(row->Level(), 0) * 20);
            if (!widthChanged && label->ImageHeight() == height && !row->Redraw())
                label->Repaint(offset, shortNames);
            else
                label->Draw(offset, width, height, shortNames);
        } else {
            label = created.value(next++);
            if (!label)
                continue;
            label->SetWidth(width);
            if (kind == NameView)
                label->SetIndent(std::max(row->Level(), 0) * 20);
            label->Draw(offset, width, height, shortNames);
        }
        if (forceRedraw)
            label->SetDirty(true);
        label->SetTop(row->VerticalOffset());
        labels.append(label);
    }
    {
        QMutexLocker lock(labelLock);
        current = labels;
        while (!spare.isEmpty())
            delete spare.takeLast();
    }
    if (widthChanged)
        ZarGuiRequest::Run(this, [this] { DefineHScrollbar(); });
    QMutexLocker lock(labelLock);
    drawingWidget->SetObjects(&current, -SharedVerticalOffset());
}

void WaveLabelView::DefineHScrollbar()
{
    QMutexLocker lock(labelLock);
    const int width = viewWidth.load();
    const QSignalBlocker blocker(hScrollbar);
    hScrollbar->setRange(0, std::max(0, widestText - width));
    hScrollbar->setPageStep(int(width * 0.8));
    hOffset.store(hScrollbar->value());
}

void WaveLabelView::MarkAllRedraw(bool mark)
{
    if (!mark)
        return;
    QMutexLocker lock(labelLock);
    for (WaveObject* label : qAsConst(current))
        label->SetDirty(true);
}

void WaveLabelView::Clear()
{
    widestText = 0;
    QMutexLocker lock(labelLock);
    drawingWidget->SetObjects(nullptr, 0);
    qDeleteAll(current);
    current.clear();
    qDeleteAll(spare);
    spare.clear();
}

QVector<QImage> WaveLabelView::LabelImages(const QVector<CfgObject*>& rows)
{
    QVector<QImage> images;
    QMutexLocker lock(labelLock);
    for (const CfgObject* row : rows) {
        const WaveObject* found = nullptr;
        for (const WaveObject* label : qAsConst(current))
            if (label->ObjectId() == row->Id())
                found = label;
        if (!found)
            for (const WaveLabel* label : qAsConst(spare))
                if (label->ObjectId() == row->Id())
                    found = label;
        if (found && found->Image())
            images.append(*found->Image());
    }
    return images;
}

// ---------------------------------------------------------------------------
// WaveNameView

WaveNameView::WaveNameView(QWidget* parent, WavesCfg* cfg, QRecursiveMutex* labelLock, QWidget* secondWidget,
                           QLayout* layout, QWidget* topWidget)
    : WaveLabelView(parent, cfg, labelLock, secondWidget, layout, topWidget, NameView)
{
}

WaveLabel* WaveNameView::CreateLabel(CfgObject* row)
{
    switch (row->Type()) {
    case CfgObject::Wave:
        if (static_cast<WaveCfg*>(row)->Width() > 1)
            return new WaveNameExpandable(row, LabelLock());
        return new WaveName(row, LabelLock());
    case CfgObject::Separator:
        return new WaveSeparator(row, LabelLock());
    case CfgObject::Group:
        return new WaveGroup(row, LabelLock());
    default:
        return nullptr;
    }
}

QString WaveNameView::LabelText(const CfgObject* row) const
{
    return row->Name();
}

int WaveNameView::LabelTextWidth(const CfgObject* row) const
{
    return row->NameWidth();
}

int WaveNameView::LabelTextX(const CfgObject* row) const
{
    // As the labels lay themselves out: a separator's text at 20, every
    // other text 20 pixels right of its icon, which stands at the indent.
    if (row->Type() == CfgObject::Separator)
        return 20;
    return std::max(row->Level(), 0) * 20 + 20;
}

QVector<CfgObject*> WaveNameView::MeasuredRows()
{
    cfg->UpdateTextWidths();
    return cfg->DisplayList();
}

void WaveNameView::HScrollBarChangedSlot(int value)
{
    WaveLabelView::HScrollBarChangedSlot(value);
    Q_EMIT UserActionEvent(
        new UserAction(UserActionSource::NameColumn, UserActionType::ScrollHorizontal, UserActionThread::Worker));
}

CfgObject* WaveNameView::ObjectAt(const QPoint& point) const
{
    if (!cfg)
        return nullptr;
    const int y = point.y() + SharedVerticalOffset();
    // The rows keep their places (the display list gives them): found by
    // halving, as the rows in sight are. Places not yet given to a row that
    // changed height are walked.
    const QVector<CfgObject*>& rows = cfg->DisplayList();
    const int index = WaveFirstVisibleIndex(rows, y);
    if (index >= 0) {
        CfgObject* row = rows.at(index);
        if (y >= row->VerticalOffset() && y < row->VerticalOffset() + int(row->Height()) &&
            (index + 1 == rows.size() || rows.at(index + 1)->VerticalOffset() > y))
            return row;
    }
    int top = 0;
    for (CfgObject* row : rows) {
        const int height = int(row->Height());
        if (y >= top && y < top + height)
            return row;
        top += height;
    }
    return nullptr;
}

bool WaveNameView::HitExpander(const QPoint& point, quint32* objectId) const
{
    const CfgObject* row = ObjectAt(point);
    if (!row)
        return false;
    if (row->Type() == CfgObject::Wave) {
        if (static_cast<const WaveCfg*>(row)->Width() <= 1)
            return false;
    } else if (row->Type() != CfgObject::Group) {
        return false;
    }
    QMutexLocker lock(LabelLock());
    for (const WaveObject* object : Labels()) {
        if (object->ObjectId() != row->Id())
            continue;
        const auto* label = static_cast<const WaveLabel*>(object);
        if (point.x() >= label->TextX())
            return false;
        if (objectId)
            *objectId = row->Id();
        return true;
    }
    return false;
}

bool WaveNameView::ToggleExpand(const QPoint& point, quint32* objectId, bool* newState)
{
    quint32 id = 0;
    if (!HitExpander(point, &id))
        return false;
    CfgObject* row = ObjectAt(point);
    row->SetExpanded(!row->Expanded());
    if (objectId)
        *objectId = id;
    if (newState)
        *newState = row->Expanded();
    cfg->UpdateDisplayList();
    return true;
}

bool WaveNameView::ShortSignalNames() const
{
    return cfg && cfg->ShortSignalNames();
}

bool WaveNameView::SetShortSignalNames(bool value)
{
    const bool previous = ShortSignalNames();
    if (cfg && previous != value)
        cfg->SetShortSignalNames(value);
    return previous;
}

// ---------------------------------------------------------------------------
// WaveValueView

WaveValueView::WaveValueView(QWidget* parent, WavesCfg* cfg, QRecursiveMutex* labelLock, QWidget* secondWidget,
                             QLayout* layout, QWidget* topWidget)
    : WaveLabelView(parent, cfg, labelLock, secondWidget, layout, topWidget, ValueView)
{
}

WaveLabel* WaveValueView::CreateLabel(CfgObject* row)
{
    return new WaveValue(row, LabelLock());
}

QString WaveValueView::LabelText(const CfgObject* row) const
{
    return row->Type() == CfgObject::Wave ? static_cast<const WaveCfg*>(row)->ValueText() : QString();
}

int WaveValueView::LabelTextWidth(const CfgObject* row) const
{
    return row->Type() == CfgObject::Wave ? static_cast<const WaveCfg*>(row)->ValueTextWidth() : 0;
}

QVector<CfgObject*> WaveValueView::MeasuredRows()
{
    const QVector<CfgObject*> rows = cfg->DisplayedWaves();
    cfg->UpdateTextWidths(rows);
    return rows;
}

void WaveValueView::HScrollBarChangedSlot(int value)
{
    WaveLabelView::HScrollBarChangedSlot(value);
    Q_EMIT UserActionEvent(
        new UserAction(UserActionSource::ValueColumn, UserActionType::ScrollHorizontal, UserActionThread::Worker));
}
