#include "ShortcutsWidget.h"

#include "ui_ShortcutsWidget.h"

#include "viewer/model/KeyMap.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "common/KeptChars.h"
#include "common/ZarLineEdits.h"

#include <QIcon>
#include <QInputDialog>

ShortcutsWidget::ShortcutsWidget(SyrinthPersistentSettings* settings, QWidget* parent, const QString& userFile)
    : QWidget(parent), ui(new Ui::ShortcutsWidget), settings(settings)
{
    ui->setupUi(this);
    setStyleSheet(QStringLiteral("QTreeWidget::item:pressed,QTreeWidget::item:selected{background-color:rgba(205,"
                                 "239,205,255);color:rgba(0,0,0,255);}"));
    connect(ui->treeWidget, &ShortcutsList::ListChanged, this, &ShortcutsWidget::ListChanged);
    keyMap = std::make_unique<KeyMap>(userFile.isEmpty() ? KeyMap::UserFilePath() : userFile);
    FillSets();
}

ShortcutsWidget::~ShortcutsWidget()
{
    delete ui;
}

ShortcutSet* ShortcutsWidget::CurrentSet() const
{
    // By position, not by name: set names need not be unique, and the set the
    // user picked is the one to show and edit.
    return keyMap->SetAt(ui->sets_comboBox->currentIndex());
}

void ShortcutsWidget::EnableSetButtons(const ShortcutSet* set)
{
    const bool editable = set && !set->IsBuiltIn();
    ui->rename_pushButton->setEnabled(editable);
    ui->remove_pushButton->setEnabled(editable);
}

void ShortcutsWidget::FillSets()
{
    const int remembered = ui->sets_comboBox->currentIndex();
    ui->sets_comboBox->blockSignals(true);
    ui->sets_comboBox->clear();
    for (int i = 0; i < keyMap->Count(); ++i)
        ui->sets_comboBox->addItem(keyMap->SetAt(i)->Name());
    SelectActiveSet();
    FillList();
    ui->sets_comboBox->blockSignals(false);
    if (remembered >= 0 && remembered < ui->sets_comboBox->count())
        ui->sets_comboBox->setCurrentIndex(remembered);
    EnableSetButtons(CurrentSet());
}

void ShortcutsWidget::SelectActiveSet()
{
    const QString active = settings->ShortcutSetName();
    if (active.isEmpty())
        return;
    const int index = ui->sets_comboBox->findText(active, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->sets_comboBox->setCurrentIndex(index);
}

void ShortcutsWidget::FillList()
{
    ui->treeWidget->clear();
    const QString filter =
        ui->showFiltered_radioButton->isChecked() ? ui->filter_lineEdit->text().toLower() : QString();
    ShortcutSet* set = CurrentSet();
    ui->treeWidget->SetShownSet(set);
    if (!set)
        return;
    set->CheckConflicts();
    for (int i = 0; i < set->Count(); ++i) {
        if (!filter.isEmpty() && !set->EntryAt(i)->Description().toLower().contains(filter))
            continue;
        AddItem(i);
    }
}

void ShortcutsWidget::AddItem(int entryIndex)
{
    const ShortcutEntry* entry = ui->treeWidget->ShownSet()->EntryAt(entryIndex);
    QTreeWidgetItem* item = ui->treeWidget->AddEntryRow(entryIndex);
    item->setText(0, entry->Description());
    item->setText(1, entry->KeysText());
    if (entry->ConflictText().isEmpty()) {
        item->setIcon(1, QIcon());
        item->setToolTip(1, QString());
    } else {
        item->setIcon(1, QIcon(QIcon(QStringLiteral(":/images/icons/Error.png")).pixmap(16, 16)));
        item->setToolTip(1, entry->ConflictText());
    }
}

int ShortcutsWidget::Save()
{
    // The name as the Latin-1 file will give it back, so that the chosen
    // set is found again after a restart whatever its name held.
    settings->SetShortcutSetName(QString::fromLatin1(ui->sets_comboBox->currentText().toLatin1()));
    return keyMap->Save();
}

QString ShortcutsWidget::AskSetName(const QString& title, const QString& label, const QString& preset)
{
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(preset);
    ZarRefuseText(dialog.findChild<QLineEdit*>(),
                  [](const QString& text) { return Latin1UnwritableReason(text, QStringLiteral("The name")); });
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void ShortcutsWidget::ListChanged()
{
    FillList();
}

void ShortcutsWidget::on_cloneSet_pushButton_clicked()
{
    const ShortcutSet* current = CurrentSet();
    if (!current)
        return;
    const QString name = AskSetName(QStringLiteral("Clone Shortcut Set"), QStringLiteral("Shortcut set name:"),
                                    QStringLiteral("%1 (Clone)").arg(current->Name()));
    if (name.isEmpty())
        return;
    auto clone = std::make_unique<ShortcutSet>(*current);
    clone->SetName(name);
    clone->SetBuiltIn(false);
    keyMap->Append(std::move(clone));
    FillSets();
    ui->sets_comboBox->setCurrentIndex(ui->sets_comboBox->count() - 1);
}

void ShortcutsWidget::on_rename_pushButton_clicked()
{
    ShortcutSet* current = CurrentSet();
    if (!current)
        return;
    const QString name =
        AskSetName(QStringLiteral("Rename Shortcut Set"), QStringLiteral("New shortcut set name:"), current->Name());
    if (name.isEmpty())
        return;
    current->SetName(name);
    FillSets();
}

void ShortcutsWidget::on_remove_pushButton_clicked()
{
    keyMap->RemoveAt(ui->sets_comboBox->currentIndex());
    FillSets();
}

void ShortcutsWidget::on_showAll_radioButton_toggled(bool checked)
{
    ui->filter_lineEdit->setEnabled(!checked);
    if (!checked)
        ui->filter_lineEdit->setFocus();
    FillList();
}

void ShortcutsWidget::on_filter_lineEdit_textChanged(const QString&)
{
    FillList();
}

void ShortcutsWidget::on_sets_comboBox_currentIndexChanged(int index)
{
    EnableSetButtons(keyMap->SetAt(index));
    FillList();
}

void ShortcutsWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->treeWidget->setColumnWidth(0, ui->treeWidget->width() / 2);
}
