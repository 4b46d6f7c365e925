// The "Keyboard" page of the viewer's settings dialog: pick a shortcut set,
// see its actions with their keys and conflicts, clone, rename and remove
// sets, and edit the keys of an action.
//
// The page works on a key map of its own; nothing reaches the viewer until
// Save (the settings dialog's Done) stores the chosen set's name and writes
// the user's shortcut file. Built-in sets can be cloned but not changed.
#pragma once

#include <QWidget>

#include <memory>

class KeyMap;
class ShortcutSet;
class SyrinthPersistentSettings;

namespace Ui {
class ShortcutsWidget;
}

class ShortcutsWidget : public QWidget
{
    Q_OBJECT
public:
    // settings is not owned; userFile is the shortcut file to work on (the
    // running program's own by default).
    explicit ShortcutsWidget(SyrinthPersistentSettings* settings, QWidget* parent = nullptr,
                             const QString& userFile = QString());
    ~ShortcutsWidget() override;

    // Refills the set box, keeping the selection when it still exists.
    void FillSets();
    // Refills the list from the set chosen in the set box.
    void FillList();
    // Selects the set named by "Keymap/Shortcuts" when there is one.
    void SelectActiveSet();
    // Stores the chosen set as the active one and writes the shortcut file:
    // 0, or -1 when the file cannot be written.
    int Save();

    const KeyMap& Map() const { return *keyMap; }

public Q_SLOTS:
    void ListChanged();

private Q_SLOTS:
    void on_cloneSet_pushButton_clicked();
    void on_rename_pushButton_clicked();
    void on_remove_pushButton_clicked();
    void on_showAll_radioButton_toggled(bool checked);
    void on_filter_lineEdit_textChanged(const QString& text);
    void on_sets_comboBox_currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddItem(int entryIndex);
    ShortcutSet* CurrentSet() const;
    void EnableSetButtons(const ShortcutSet* set);
    // A set's name from a text input box whose field refuses characters the
    // shortcut file cannot keep; empty when cancelled.
    QString AskSetName(const QString& title, const QString& label, const QString& preset);

    Ui::ShortcutsWidget* ui;
    SyrinthPersistentSettings* settings;
    std::unique_ptr<KeyMap> keyMap;
};
