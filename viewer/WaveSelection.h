// Which rows of the wave configuration are selected, as clicks in the
// columns change it: a plain click selects one row, Ctrl toggles one, Shift
// selects the range from the anchor (the row the last single selection
// chose). The marks are the rows' own selected flags; a row whose mark
// changes is flagged for redrawing.
#pragma once

#include <QVector>
#include <QtGlobal>

class CfgObject;
class WavesCfg;

class WaveSelection
{
public:
    void SetWavesCfg(WavesCfg* configuration);

    // A click on the row with this id (-1: below the last row) with these
    // modifiers; release tells a release from a press. Whether the click
    // was taken: a press on a row already selected is not (so that a
    // selection of several rows can still be dragged), nor a click with
    // modifiers other than exactly Ctrl or exactly Shift.
    bool Click(qint32 objectId, Qt::KeyboardModifiers modifiers, bool release);
    void Select(qint32 objectId);
    bool IsSelected(qint32 objectId) const;
    QVector<qint32> SelectedIds() const;
    void ClearAll();
    void SelectOnly(qint32 objectId);
    void Toggle(qint32 objectId);
    // Selects the rows from a to b (either order) and deselects the rows
    // above them; rows below are not touched.
    void SelectRange(qint32 a, qint32 b);
    qint32 Anchor() const { return anchor; }

private:
    CfgObject* Row(qint32 objectId) const;

    WavesCfg* cfg = nullptr;
    qint32 anchor = -1;
};
