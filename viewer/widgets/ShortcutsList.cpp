#include "ShortcutsList.h"

#include "viewer/model/KeyMap.h"
#include "ShortcutEditDialog.h"
#include "common/ZarMsgBox.h"

namespace {

// The position of a row's entry in the shown set: with a filter, row and
// entry positions differ.
constexpr int EntryIndexRole = Qt::UserRole;

}  // namespace

ShortcutsList::ShortcutsList(QWidget* parent) : QTreeWidget(parent) {}

QTreeWidgetItem* ShortcutsList::AddEntryRow(int entryIndex)
{
    auto* item = new QTreeWidgetItem(this);
    item->setData(0, EntryIndexRole, entryIndex);
    return item;
}

ShortcutEntry* ShortcutsList::EntryOf(QTreeWidgetItem* item) const
{
    if (!item || !shownSet)
        return nullptr;
    return shownSet->EntryAt(item->data(0, EntryIndexRole).toInt());
}

void ShortcutsList::EditCurrent()
{
    if (!shownSet || !currentItem())
        return;
    if (shownSet->IsBuiltIn()) {
        ZarMsgBox::information(this, QStringLiteral("Default Shortcut Set"),
                               QStringLiteral("The current shortcut set is the default one and can not be "
                                              "changed.\nTo create a new set, click on the 'Clone' button."),
                               QMessageBox::Ok);
        return;
    }
    ShortcutEntry* entry = EntryOf(currentItem());
    if (!entry)
        return;
    QStringList texts;
    for (const QKeySequence& sequence : entry->Sequences())
        texts << sequence.toString(QKeySequence::PortableText);
    ShortcutEditDialog dialog;
    dialog.SetSequences(texts);
    dialog.exec();
    if (!dialog.IsApplied())
        return;
    entry->ClearSequences();
    entry->SetSequences(dialog.Sequences());
    Q_EMIT ListChanged();
}

void ShortcutsList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    EditCurrent();
}

void ShortcutsList::keyPressEvent(QKeyEvent*)
{
    EditCurrent();
}
