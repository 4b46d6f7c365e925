#include "ShortcutEditDialog.h"

#include "ui_ShortcutEditDialog.h"

ShortcutEditDialog::ShortcutEditDialog(QWidget* parent) : QDialog(parent), ui(new Ui::ShortcutEditDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->newShortcut_lineEdit->setFocus();
    connect(ui->newShortcut_lineEdit, &ShortcutLineEdit::NewShortcut, this, &ShortcutEditDialog::NewShortcut);
}

ShortcutEditDialog::~ShortcutEditDialog()
{
    delete ui;
}

void ShortcutEditDialog::SetSequences(const QStringList& sequences)
{
    ui->currentShortcuts_listWidget->clear();
    ui->currentShortcuts_listWidget->addItems(sequences);
}

QList<QKeySequence> ShortcutEditDialog::Sequences() const
{
    QList<QKeySequence> sequences;
    for (int row = 0; row < ui->currentShortcuts_listWidget->count(); ++row)
        sequences << QKeySequence::fromString(ui->currentShortcuts_listWidget->item(row)->text(),
                                              QKeySequence::NativeText);
    return sequences;
}

void ShortcutEditDialog::NewShortcut(QKeySequence keySequence)
{
    const QString text = keySequence.toString(QKeySequence::PortableText);
    if (ui->currentShortcuts_listWidget->findItems(text, Qt::MatchExactly).isEmpty())
        ui->currentShortcuts_listWidget->addItem(text);
}

void ShortcutEditDialog::on_removepushButton_clicked()
{
    qDeleteAll(ui->currentShortcuts_listWidget->selectedItems());
}

void ShortcutEditDialog::on_cancel_pushButton_clicked()
{
    close();
}

void ShortcutEditDialog::on_apply_pushButton_clicked()
{
    applied = true;
    close();
}
