#include "WaveSelection.h"

#include "CfgObject.h"
#include "WavesCfg.h"

void WaveSelection::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    anchor = -1;
    known = false;
    selectedRows.clear();
}

bool WaveSelection::Known() const
{
    return known && cfg && cfg->Shared().selectionChanges.load() == knownChanges &&
           cfg->DisplayRevision() == knownRevision;
}

void WaveSelection::Agree() const
{
    knownChanges = cfg->Shared().selectionChanges.load();
    knownRevision = cfg->DisplayRevision();
    known = true;
}

QVector<CfgObject*> WaveSelection::SelectedRows() const
{
    if (!cfg)
        return {};
    if (!Known()) {
        selectedRows.clear();
        for (CfgObject* row : cfg->DisplayList())
            if (row->Selected())
                selectedRows.append(row);
        Agree();
    }
    return selectedRows;
}

void WaveSelection::SetRowSelected(CfgObject* row, bool value)
{
    if (row->Selected() == value)
        return;
    const bool wasKnown = Known();
    row->SetSelected(value);
    if (!wasKnown)
        return;
    if (value)
        selectedRows.append(row);
    else
        selectedRows.removeOne(row);
    Agree();
}

CfgObject* WaveSelection::Row(qint32 objectId) const
{
    if (!cfg || objectId < 0)
        return nullptr;
    return cfg->FindDisplayedObject(quint32(objectId));
}

bool WaveSelection::Click(qint32 objectId, Qt::KeyboardModifiers modifiers, bool release)
{
    if (!cfg)
        return false;
    CfgObject* row = Row(objectId);
    if (modifiers == Qt::ControlModifier) {
        Toggle(objectId);
        return true;
    }
    if (modifiers == Qt::ShiftModifier) {
        if (anchor != -1) {
            ClearAll();
            SelectRange(anchor, objectId);
        } else if (row) {
            const bool wasSelected = row->Selected();
            ClearAll();
            if (!wasSelected)
                Toggle(objectId);
        }
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    if (objectId == -1) {
        ClearAll();
        return true;
    }
    if (!release && (!row || row->Selected()))
        return false;
    ClearAll();
    SelectOnly(objectId);
    return true;
}

void WaveSelection::Select(qint32 objectId)
{
    if (CfgObject* row = Row(objectId))
        SetRowSelected(row, true);
}

bool WaveSelection::IsSelected(qint32 objectId) const
{
    const CfgObject* row = Row(objectId);
    return row && row->Selected();
}

QVector<qint32> WaveSelection::SelectedIds() const
{
    QVector<qint32> ids;
    if (!cfg)
        return ids;
    for (const CfgObject* row : cfg->DisplayList())
        if (row->Selected())
            ids.append(qint32(row->Id()));
    return ids;
}

void WaveSelection::ClearAll()
{
    if (!cfg)
        return;
    for (CfgObject* row : SelectedRows()) {
        row->SetSelected(false);
        row->SetRedraw(true);
    }
    selectedRows.clear();
    Agree();
}

void WaveSelection::SelectOnly(qint32 objectId)
{
    CfgObject* row = Row(objectId);
    if (!row)
        return;
    SetRowSelected(row, true);
    row->SetRedraw(true);
    anchor = objectId;
}

void WaveSelection::Toggle(qint32 objectId)
{
    CfgObject* row = Row(objectId);
    if (!row)
        return;
    SetRowSelected(row, !row->Selected());
    row->SetRedraw(true);
    anchor = row->Selected() ? objectId : -1;
}

void WaveSelection::SelectRange(qint32 a, qint32 b)
{
    if (!cfg)
        return;
    bool inside = false;
    qint32 end = b;
    for (CfgObject* row : cfg->DisplayList()) {
        const qint32 id = qint32(row->Id());
        if (!inside && (id == a || id == b)) {
            inside = true;
            end = id == a ? b : a;
        }
        row->SetSelected(inside);
        row->SetRedraw(true);
        if (inside && id == end)
            break;
    }
}

qint32 WaveSelection::NextToSelection(bool forward) const
{
    if (!cfg)
        return -1;
    const QVector<CfgObject*>& list = cfg->DisplayList();
    const QVector<CfgObject*> selected = SelectedRows();
    if (selected.isEmpty() || list.isEmpty())
        return -1;
    // The last (or first) selected row in display order.
    int index = -1;
    for (const CfgObject* row : selected) {
        const int at = cfg->DisplayIndexOf(row->Id());
        if (at < 0 || list.at(at) != row)
            continue;
        if (index < 0 || (forward ? at > index : at < index))
            index = at;
    }
    if (index < 0)
        return qint32(list.first()->Id());
    const int next = forward ? index + 1 : index - 1;
    if (next < 0 || next >= list.size())
        return -1;
    return qint32(list[next]->Id());
}

bool WaveSelection::NameMatches(const QString& name, const QString& text, bool wholeWord, bool matchCase)
{
    const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (wholeWord)
        return name.compare(text, sensitivity) == 0;
    return name.contains(text, sensitivity);
}

bool WaveSelection::FindName(const QString& text, bool forward)
{
    if (!cfg)
        return false;
    const QVector<CfgObject*>& list = cfg->DisplayList();
    ClearAll();
    const int count = list.size();
    if (count == 0)
        return false;

    const FindSignalState flags = cfg->SearchHistory().FindSignal();
    int position = -1;
    for (int i = 0; i < count && anchor >= 0; ++i) {
        if (qint32(list[i]->Id()) == anchor) {
            position = i;
            break;
        }
    }
    const bool anchorShown = position >= 0;

    // The order in which the rows are examined, at most one round.
    QVector<int> order;
    order.reserve(count);
    if (forward) {
        // Without an anchor the first object is the position; once the
        // anchor has left the display the search starts at the top.
        if (!anchorShown)
            position = anchor < 0 ? 0 : -1;
        for (int i = position + 1; i < count; ++i)
            order.append(i);
        if (flags.wrapAround)
            for (int i = 0; i < count && order.size() < count; ++i)
                order.append(i);
    } else {
        if (!anchorShown)
            position = anchor < 0 ? 0 : count;
        if (position == 0 && flags.wrapAround)
            position = count;
        for (int i = position - 1; i >= 0; --i)
            order.append(i);
        if (flags.wrapAround && position != count)
            for (int i = count - 1; i >= 0 && order.size() < count; --i)
                order.append(i);
    }

    for (int index : qAsConst(order)) {
        CfgObject* object = list[index];
        if (object->Type() != CfgObject::Wave)
            continue;
        if (NameMatches(object->Name(), text, flags.matchWholeWord, flags.matchCase)) {
            SelectOnly(qint32(object->Id()));
            return true;
        }
    }
    return false;
}
