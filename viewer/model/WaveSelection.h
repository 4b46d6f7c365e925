// Which rows of the wave configuration are selected, and the search of a
// wave by name.
//
// Clicks in the columns change the selection: a plain click selects one
// row, Ctrl toggles one, Shift selects the range from the anchor. The
// marks are the rows' own selected flags; a row whose mark changes is
// flagged for redrawing.
//
// The anchor is the row that the last single selection chose, by a click
// or by a name search; a name search starts after it (or before it,
// backwards) in the display list, so members of collapsed groups are never
// found.
//
// The selected rows are also kept in a list, so that a click or a move key
// in a long list costs no walk of it: the list holds while neither the
// display list nor anyone else's selection changed (the tree counts every
// change of a selected flag), and is found again by one walk otherwise.
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class CfgObject;
class WavesCfg;

class WaveSelection
{
public:
    // Attaching a configuration drops the anchor: it belonged to the last.
    void SetWavesCfg(WavesCfg* configuration);
    WavesCfg* Cfg() const { return cfg; }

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

    // The row a move key goes to: the one after the last selected row of
    // the display list (forward) or the one before the first (backward);
    // the first row when that selected row is not displayed (inside a
    // collapsed group). -1 when nothing is selected or the selection
    // already reaches that end of the list.
    qint32 NextToSelection(bool forward) const;

    // The id of the anchor row, -1 when there is none.
    qint32 Anchor() const { return anchor; }
    void SetAnchor(qint32 objectId) { anchor = objectId; }

    // Clears every selection of the display list, then selects the next
    // (forward) or previous wave whose name matches text under the
    // find-signal flags of the configuration's search history. True, with
    // the anchor on the wave, when one was found; false leaves nothing
    // selected. Call with the configuration lock held or from the action
    // thread.
    bool FindName(const QString& text, bool forward);

    // Whether name matches text: lower-cased both unless matchCase; equal
    // with wholeWord, else name contains text.
    static bool NameMatches(const QString& name, const QString& text, bool wholeWord, bool matchCase);

    // The selected rows of the display list, in no particular order.
    QVector<CfgObject*> SelectedRows() const;

private:
    CfgObject* Row(qint32 objectId) const;
    // The row's flag set, the list kept in step.
    void SetRowSelected(CfgObject* row, bool value);
    // The list matches the flags as they are now.
    void Agree() const;
    bool Known() const;

    WavesCfg* cfg = nullptr;
    qint32 anchor = -1;
    mutable QVector<CfgObject*> selectedRows;
    mutable quint32 knownChanges = 0;
    mutable quint64 knownRevision = 0;
    mutable bool known = false;
};
