// Edits the key combinations of one shortcut entry: the current ones in a
// list (several can be removed at once), new ones captured by a
// ShortcutLineEdit. The caller reads the list back when it was applied.
#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QStringList>

namespace Ui {
class ShortcutEditDialog;
}

class ShortcutEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShortcutEditDialog(QWidget* parent = nullptr);
    ~ShortcutEditDialog() override;

    // The combinations in portable text, in order.
    void SetSequences(const QStringList& sequences);
    // One key sequence per list row, in order.
    QList<QKeySequence> Sequences() const;
    // Whether Apply closed the dialog.
    bool IsApplied() const { return applied; }

public Q_SLOTS:
    // Appended unless the list holds it already.
    void NewShortcut(QKeySequence keySequence);

private Q_SLOTS:
    void on_removepushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_apply_pushButton_clicked();

private:
    Ui::ShortcutEditDialog* ui;
    bool applied = false;
};
