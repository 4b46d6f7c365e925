// The panel's input and view operations: keys, mouse and wheel of the
// three columns, the zoom rubber band, panning, the visible range and its
// zoom history.
#include "WavePanel.h"

#include "WavePanelSearch.h"
#include "viewer/model/WaveSearch.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/KeyMap.h"
#include "viewer/model/UserAction.h"
#include "WaveContextMenu.h"
#include "WaveEditor.h"
#include "WaveLabelView.h"
#include "WaveMarkers.h"
#include "WaveToolTip.h"
#include "viewer/model/WaveSelection.h"

#include <QCursor>

#include <QMetaObject>

namespace {

bool ExactlyControl(Qt::KeyboardModifiers modifiers)
{
    return modifiers == Qt::ControlModifier;
}

bool ExactlyShift(Qt::KeyboardModifiers modifiers)
{
    return modifiers == Qt::ShiftModifier;
}

}  // namespace

void WavePanel::SetModifierSource(std::function<Qt::KeyboardModifiers()> source)
{
    modifierSource = std::move(source);
}

Qt::KeyboardModifiers WavePanel::Modifiers() const
{
    return modifierSource ? modifierSource() : Qt::KeyboardModifiers();
}

int WavePanel::DrawingWidth() const
{
    return viewPort ? viewPort->DrawingWidth() : width();
}

quint64 WavePanel::SampleAtPointer() const
{
    const WaveSampleRange range = viewState->VisibleRange();
    int x = 0;
    if (viewPort && viewPort->PointerX(&x))
        return SampleAtPixel(range, DrawingWidth(), x);
    return range.first + (range.last - range.first) / 2;
}

void WavePanel::PostCursor(Qt::CursorShape shape)
{
    QMetaObject::invokeMethod(this, [this, shape] { setCursor(shape); });
}

// --- keys

bool WavePanel::WaveColumnKey(qint32 key, Qt::KeyboardModifiers modifiers)
{
    auto matches = [&](const char* id) {
        return activeShortcuts->Matches(QLatin1String(id), key, modifiers);
    };
    if (matches("SC_ZOOM_IN"))
        ZoomIn();
    else if (matches("SC_ZOOM_OUT"))
        ZoomOut();
    else if (matches("SC_ZOOM_FULL"))
        ZoomFull();
    else if (matches("SC_ZOOM_LAST"))
        ZoomLast();
    else if (matches("SC_FIND_MARKER_FORWARDS"))
        FindMarker(true);
    else if (matches("SC_FIND_MARKER_BACKWARDS"))
        FindMarker(false);
    else if (matches("SC_MOVE_LEFT") || matches("SC_MOVE_RIGHT")) {
        if (viewPort)
            viewPort->ScrollHorizontal(matches("SC_MOVE_LEFT"), 1);
    } else if (matches("SC_MOVE_UP") || matches("SC_MOVE_DOWN")) {
        if (WaveViewPort* rows = RowScroller())
            rows->ScrollVertical(matches("SC_MOVE_UP"), true, false);
    } else if (matches("SC_MOVE_PAGE_UP") || matches("SC_MOVE_PAGE_DOWN")) {
        if (WaveViewPort* rows = RowScroller())
            rows->ScrollVertical(matches("SC_MOVE_PAGE_UP"), false, true);
    } else if (matches("SC_MOVE_TOP")) {
        if (WaveViewPort* rows = RowScroller())
            rows->ScrollToTop();
    } else if (matches("SC_MOVE_BOTTOM")) {
        if (WaveViewPort* rows = RowScroller())
            rows->ScrollToBottom();
    } else {
        return SearchKey(matches);
    }
    return true;
}

WaveViewPort* WavePanel::RowScroller()
{
    // The rows' heights and places and the vertical model are what a
    // refresh makes of them: a scroll read from the model a load's or an
    // expanded group's refresh is still to replace would stop short of the
    // last row, or not move at all.
    if (viewPort)
        refresher->WaitIdle();
    return viewPort;
}

bool WavePanel::SearchKey(const std::function<bool(const char*)>& matches)
{
    // Key, forward, event kind (-1: the trigger search).
    struct Entry
    {
        const char* id;
        bool forward;
        qint32 kind;
    };
    static const Entry entries[] = {
        {"SC_FIND_TRIGGER_FORWARDS", true, -1},
        {"SC_FIND_TRIGGER_BACKWARDS", false, -1},
        {"SC_FIND_TRANSITION_ANY_EDGE_FORWARDS", true, WaveSearch::AnyChange},
        {"SC_FIND_TRANSITION_ANY_EDGE_BACKWARDS", false, WaveSearch::AnyChange},
        {"SC_FIND_TRANSITION_RISING_EDGE_FORWARDS", true, WaveSearch::RisingEdge},
        {"SC_FIND_TRANSITION_RISING_EDGE_BACKWARDS", false, WaveSearch::RisingEdge},
        {"SC_FIND_TRANSITION_FALLING_EDGE_FORWARDS", true, WaveSearch::FallingEdge},
        {"SC_FIND_TRANSITION_FALLING_EDGE_BACKWARDS", false, WaveSearch::FallingEdge},
    };
    for (const Entry& entry : entries) {
        if (!matches(entry.id))
            continue;
        // The same search as the Find menu's, on the database open now.
        UserActionFind find(UserActionSource::WaveArea, UserActionType::Find, UserActionThread::Worker);
        find.forward = entry.forward;
        find.trigger = entry.kind < 0;
        find.anyTransition = entry.kind == WaveSearch::AnyChange;
        find.risingEdge = entry.kind == WaveSearch::RisingEdge;
        find.fallingEdge = entry.kind == WaveSearch::FallingEdge;
        searches->Dispatch(&find);
        return true;
    }
    return false;
}

void WavePanel::KeyPressed(qint32 source, qint32 key)
{
    if (!activeShortcuts)
        return;
    const Qt::KeyboardModifiers modifiers = Modifiers();
    if (source == UserActionSource::WaveArea && WaveColumnKey(key, modifiers))
        return;
    const bool labelColumn = source == UserActionSource::NameColumn || source == UserActionSource::ValueColumn;
    if (labelColumn && SelectionKey(key, modifiers))
        return;
    editor->ShortcutKey(key, modifiers);
}

bool WavePanel::SelectionKey(qint32 key, Qt::KeyboardModifiers modifiers)
{
    auto matches = [&](const char* id) {
        return activeShortcuts->Matches(QLatin1String(id), key, modifiers);
    };
    // The key only chooses the direction; the modifiers held decide
    // whether the selection moves or grows.
    if (matches("SC_MOVE_UP") || matches("SC_MOVE_UP_AND_SELECT"))
        SelectNextTo(false, modifiers);
    else if (matches("SC_MOVE_DOWN") || matches("SC_MOVE_DOWN_AND_SELECT"))
        SelectNextTo(true, modifiers);
    else
        return false;
    return true;
}

void WavePanel::SelectNext()
{
    SelectNextTo(true, Modifiers());
}

void WavePanel::SelectPrevious()
{
    SelectNextTo(false, Modifiers());
}

void WavePanel::SelectNextTo(bool forward, Qt::KeyboardModifiers modifiers)
{
    bool changed = false;
    qint32 top = 0;
    qint32 height = 0;
    {
        WaveRefreshLocker lock(*refresher);
        const qint32 next = selection->NextToSelection(forward);
        if (next < 0)
            return;
        changed = selection->Click(next, modifiers, true);
        if (const CfgObject* row = database->Cfg().FindDisplayedObject(quint32(next))) {
            top = row->VerticalOffset();
            height = qint32(row->Height());
        }
    }
    if (changed)
        searches->SelectionChanged();
    // The row moved to comes into view, as in any list the keys walk; the
    // scrolled rows are drawn anew with the selection.
    if (height <= 0 || !ScrollRowIntoView(top, height, false))
        Refresh(8);
}

void WavePanel::KeyReleased(qint32 source, qint32 key)
{
    if (source != UserActionSource::WaveArea)
        return;
    if (key == Qt::Key_Control) {
        int x = 0;
        const QPoint start = viewState->ZoomDragStart();
        EndZoomDrag(viewPort && viewPort->PointerX(&x) ? QPoint(x, start.y()) : start);
    } else if (key == Qt::Key_Shift) {
        if (viewState->StopPanning())
            PostCursor(Qt::ArrowCursor);
    }
}

// --- mouse and wheel

void WavePanel::MousePressed(qint32 button, const QPoint& position, qint32 source)
{
    viewState->SetPressedButton(button);
    viewState->SetPressPosition(position);
    const Qt::KeyboardModifiers modifiers = Modifiers();
    if (button == Qt::LeftButton && source == UserActionSource::NameColumn) {
        const Qt::KeyboardModifiers selecting = Qt::ShiftModifier | Qt::ControlModifier;
        if ((modifiers & ~selecting) || modifiers == selecting)
            return;
        // A press on an expander opens or closes the row and nothing more.
        if (editor->NamePressed(position))
            return;
        Refresh(8);
    } else if (button == Qt::LeftButton && source == UserActionSource::WaveArea) {
        if (ExactlyControl(modifiers)) {
            StartZoomDrag(position);
        } else if (modifiers & Qt::ShiftModifier) {
            PostCursor(Qt::SizeAllCursor);
            viewState->StartPanning(position);
        } else if (modifiers == Qt::NoModifier) {
            markers->MoveCurrentToPos(position.x());
            SnapMarkerToTransition();
            Refresh(7);
        }
    } else if (button == Qt::MiddleButton && modifiers == Qt::NoModifier) {
        StartZoomDrag(position);
    }
}

void WavePanel::MouseMoved(const QPoint& position, qint32 source)
{
    // Rows of the name column are dragged by the drag and drop itself.
    if (source == UserActionSource::NameColumn || source == UserActionSource::ValueColumn) {
        if (viewState->PressedButton() == 0) {
            if (source == UserActionSource::NameColumn)
                ShowNameToolTip(position);
            else
                ShowValueToolTip(position);
        }
        return;
    }
    if (source != UserActionSource::WaveArea)
        return;
    const qint32 button = viewState->PressedButton();
    const Qt::KeyboardModifiers modifiers = Modifiers();
    if (button == Qt::LeftButton && ExactlyShift(modifiers) && viewState->Panning()) {
        const QPoint delta = viewState->PanTo(position);
        if (viewPort)
            viewPort->Pan(delta);
    } else if ((button == Qt::LeftButton && ExactlyControl(modifiers)) ||
               (button == Qt::MiddleButton && modifiers == Qt::NoModifier)) {
        if (viewState->ZoomDragActive()) {
            if (viewPort)
                viewPort->Zoom(position, WaveZoomBand::Move);
            Refresh(5);
        }
    } else if (button == Qt::LeftButton && modifiers == Qt::NoModifier) {
        markers->MoveCurrentToPos(position.x());
        Refresh(7);
    }
}

void WavePanel::ShowNameToolTip(const QPoint& position)
{
    QString text;
    {
        WaveRefreshLocker lock(*refresher);
        if (const CfgObject* row = nameView->ObjectAt(position))
            text = WaveContextMenu::DisplaySignalName(row->Name(), database->Cfg().ShortSignalNames());
    }
    PostToolTip(nameView->Drawing(), position, text, false);
}

void WavePanel::ShowValueToolTip(const QPoint& position)
{
    QString text;
    {
        WaveRefreshLocker lock(*refresher);
        const CfgObject* row = nameView->ObjectAt(position);
        if (row && row->Type() == CfgObject::Wave)
            text = static_cast<const WaveCfg*>(row)->ValueText();
    }
    PostToolTip(valueView->Drawing(), position, text, true);
}

void WavePanel::PostToolTip(DrawingWidget* column, const QPoint& position, const QString& text, bool valueColumn)
{
    QMetaObject::invokeMethod(toolTip.get(), [this, column, position, text, valueColumn] {
        // Placed from the panel's corner, just above the pointer; the
        // value column lies right of the name column.
        const int right = valueColumn ? valueView->x() : 0;
        toolTip->Request(column, mapToGlobal(QPoint(position.x() + right, position.y() - 10)), text);
    });
}

void WavePanel::MouseReleased(qint32 button, const QPoint& position, qint32 source)
{
    if (button == Qt::LeftButton) {
        bool zoomEnded = false;
        if (source == UserActionSource::WaveArea) {
            zoomEnded = EndZoomDrag(position);
            if (viewState->StopPanning())
                PostCursor(Qt::ArrowCursor);
        }
        if (!zoomEnded) {
            const CfgObject* row = nameView->ObjectAt(position);
            bool changed = false;
            {
                WaveRefreshLocker lock(*refresher);
                changed = selection->Click(row ? qint32(row->Id()) : -1, Modifiers(), true);
            }
            // Find Value searches the selected wave: its dialog names it.
            if (changed)
                searches->SelectionChanged();
            Refresh(8);
        }
    } else if (button == Qt::RightButton) {
        editor->ShowContextMenu(position, source, QCursor::pos());
    } else if (button == Qt::MiddleButton) {
        EndZoomDrag(position);
    }
    viewState->SetPressedButton(0);
}

void WavePanel::WheelTurned(const QPoint& angleDelta, qint32 source)
{
    const int horizontalSteps = viewState->HorizontalWheel().Add(angleDelta.x());
    const int verticalSteps = viewState->VerticalWheel().Add(angleDelta.y());
    if (horizontalSteps == 0 && verticalSteps == 0)
        return;
    const bool up = angleDelta.y() > 0;
    if (source == UserActionSource::WaveArea && verticalSteps != 0) {
        const Qt::KeyboardModifiers modifiers = Modifiers();
        if (ExactlyControl(modifiers)) {
            if (up)
                ZoomIn();
            else
                ZoomOut();
            return;
        }
        if (ExactlyShift(modifiers)) {
            if (viewPort)
                viewPort->ScrollHorizontal(up, 1);
            return;
        }
    }
    // One single step per event, whatever the number of notches.
    if (WaveViewPort* rows = RowScroller())
        rows->ScrollVertical(up, true, false);
}

// --- zoom and range

void WavePanel::StartZoomDrag(const QPoint& position)
{
    viewState->StartZoomDrag(position);
    if (viewPort)
        viewPort->Zoom(position, WaveZoomBand::Start);
    Refresh(5);
}

bool WavePanel::EndZoomDrag(const QPoint& position)
{
    if (!viewState->ZoomDragActive())
        return false;
    PushZoomHistory();
    const QPoint start = viewState->ZoomDragStart();
    viewState->StopZoomDrag();
    if (viewPort)
        viewPort->Zoom(position, WaveZoomBand::End);
    if (position == start) {
        Refresh(4);
        return true;
    }
    quint32 pixel1 = quint32(qMax(0, start.x()));
    quint32 pixel2 = quint32(qMax(0, position.x()));
    if (viewPort)
        viewPort->GetZoomRange(&pixel1, &pixel2);
    const WaveSampleRange range = viewState->VisibleRange();
    const int width = DrawingWidth();
    SetRange(SampleAtPixel(range, width, int(pixel1)), SampleAtPixel(range, width, int(pixel2)), true, true);
    return true;
}

void WavePanel::SetRange(quint64 first, quint64 last, bool refresh, bool updateScrollbar)
{
    {
        WaveRefreshLocker lock(*refresher);
        const WaveSampleRange range = viewState->SetRange(first, last, updateScrollbar);
        if (database->IsOpen()) {
            database->Cfg().SetFirstSample(range.first);
            database->Cfg().SetLastSample(range.last);
            // Only the range changed: the rows need no new copy.
            database->Cfg().StoreCfgGlobals();
        }
    }
    if (refresh)
        Refresh(4);
}

void WavePanel::PushZoomHistory()
{
    viewState->PushZoomHistory();
}

void WavePanel::ZoomFull()
{
    PushZoomHistory();
    const quint64 samples = viewState->NrOfSamples();
    if (samples >= 1)
        SetRange(0, samples - 1, true, true);
}

void WavePanel::ZoomIn()
{
    PushZoomHistory();
    const WaveSampleRange range = viewState->VisibleRange();
    if (range.first == range.last)
        return;
    const WaveSampleRange zoomed = ZoomInRange(range, SampleAtPointer(), viewState->NrOfSamples());
    SetRange(zoomed.first, zoomed.last, true, true);
}

void WavePanel::ZoomOut()
{
    const quint64 samples = viewState->NrOfSamples();
    if (samples == 0)
        return;
    PushZoomHistory();
    const WaveSampleRange range = viewState->VisibleRange();
    if (range.first == 0 && range.last == samples - 1)
        return;
    const WaveSampleRange zoomed = ZoomOutRange(range, samples);
    SetRange(zoomed.first, zoomed.last, true, true);
}

void WavePanel::ZoomLast()
{
    WaveSampleRange previous;
    if (!viewState->TakeZoomHistory(&previous))
        return;
    SetRange(previous.first, previous.last, true, true);
}

void WavePanel::CenterOnSample(quint64 sample)
{
    const WaveSampleRange range = viewState->VisibleRange();
    const WaveSampleRange centred = CenterOnSampleRange(range, sample, viewState->NrOfSamples());
    if (!(centred == range))
        SetRange(centred.first, centred.last, true, true);
}

void WavePanel::SetVerticalOffset(int offset, bool refresh)
{
    viewState->SetVerticalOffset(offset);
    if (refresh)
        Refresh(9);
}

bool WavePanel::ScrollRowIntoView(qint32 top, qint32 height, bool toTop)
{
    qint32 offset = 0;
    if (!viewPort || !viewPort->ScrollToShowRow(top, height, toTop, &offset))
        return false;
    SetVerticalOffset(offset, true);
    return true;
}

void WavePanel::ApplyVisibleRange(bool rowsChanged)
{
    WaveRefreshLocker lock(*refresher);
    if (!database->IsOpen())
        return;
    const WaveSampleRange range = WidenToThreeSamples(viewState->VisibleRange(), database->Sdf().NrOfSamples());
    viewState->ShowRange(range, true);
    WavesCfg& cfg = database->Cfg();
    // A resize that keeps the range the configuration gives (the whole file
    // when it holds none) changes nothing the file holds: a database is
    // given no new file for it, nor a million rows written again.
    const bool rangeChanged = !(database->SampleRange() == range);
    cfg.SetFirstSample(range.first);
    cfg.SetLastSample(range.last);
    if (rowsChanged)
        cfg.StoreCfgFile(false);
    else if (rangeChanged)
        cfg.StoreCfgGlobals();
}
