#include "WaveSelection.h"

#include "CfgObject.h"
#include "WavesCfg.h"

void WaveSelection::SetWavesCfg(WavesCfg* configuration)
{
    cfg = configuration;
    anchor = -1;
}

CfgObject* WaveSelection::Row(qint32 objectId) const
{
    if (!cfg || objectId < 0)
        return nullptr;
    for (CfgObject* row : cfg->DisplayList())
        if (qint32(row->Id()) == objectId)
            return row;
    return nullptr;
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
        row->SetSelected(true);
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
    for (CfgObject* row : cfg->DisplayList()) {
        if (!row->Selected())
            continue;
        row->SetSelected(false);
        row->SetRedraw(true);
    }
}

void WaveSelection::SelectOnly(qint32 objectId)
{
    CfgObject* row = Row(objectId);
    if (!row)
        return;
    row->SetSelected(true);
    row->SetRedraw(true);
    anchor = objectId;
}

void WaveSelection::Toggle(qint32 objectId)
{
    CfgObject* row = Row(objectId);
    if (!row)
        return;
    row->SetSelected(!row->Selected());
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
