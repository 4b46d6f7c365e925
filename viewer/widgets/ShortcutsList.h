// The list of the shortcut editor: one row per entry of the shown set, the
// description and its keys. A double click, or any key pressed while the
// list has the focus, edits the keys of the current row's entry; the list
// does no keyboard navigation of its own.
#pragma once

#include <QTreeWidget>

class ShortcutEntry;
class ShortcutSet;

class ShortcutsList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit ShortcutsList(QWidget* parent = nullptr);

    // The set whose entries the rows show (not owned); null for none.
    void SetShownSet(ShortcutSet* set) { shownSet = set; }
    ShortcutSet* ShownSet() const { return shownSet; }
    // A row for the entry at that position of the shown set.
    QTreeWidgetItem* AddEntryRow(int entryIndex);
    // The entry that a row shows, or null.
    ShortcutEntry* EntryOf(QTreeWidgetItem* item) const;

    // Edits the current row's entry in a ShortcutEditDialog; a built-in set
    // is refused with a box.
    void EditCurrent();

Q_SIGNALS:
    // The keys of an entry changed.
    void ListChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ShortcutSet* shownSet = nullptr;
};
