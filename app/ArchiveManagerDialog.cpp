#include "ArchiveManagerDialog.h"

#include "ui_ArchiveManagerDialog.h"

#include "app/AppImages.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "common/ZarLineEdits.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Draws a cell's icon in the middle of the cell; a plain view puts an icon
// without text at the cell's left edge.
class CentredIconDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->decorationPosition = QStyleOptionViewItem::Top;
        option->decorationAlignment = Qt::AlignCenter;
    }
};

}  // namespace

ArchiveManagerDialog::ArchiveManagerDialog(CfgDB* project, QWidget* parent)
    : QDialog(parent), ui(new Ui::ArchiveManagerDialog), project(project)
{
    InitAppImages();
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(EditionIconPath()));
    ui->treeWidget->header()->setDefaultAlignment(Qt::AlignCenter);
    ui->treeWidget->setItemDelegateForColumn(InsertedColumn, new CentredIconDelegate(ui->treeWidget));

    // A value that is none of the items leaves "1" shown and the project's
    // value as it is; one of them is stored back unchanged.
    ui->maxArchives_comboBox->setCurrentText(QString::number(project->Archives()->MaxArchives()));

    connect(ui->treeWidget, &QTreeWidget::itemDoubleClicked, this, &ArchiveManagerDialog::ItemDoubleClicked);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ArchiveManagerDialog::ShowContextMenu);
}

ArchiveManagerDialog::~ArchiveManagerDialog()
{
    delete ui;
}

void ArchiveManagerDialog::Populate()
{
    RemoveNameEditor();
    ui->treeWidget->clear();
    for (int i = 0; i < project->Archives()->Count(); ++i)
        AddArchiveRow(i);
}

void ArchiveManagerDialog::AddArchiveRow(int index)
{
    const CfgDBArchive* archive = project->Archives()->At(index);
    if (!archive)
        return;
    auto* item = new QTreeWidgetItem;
    const quint16 ecoId = archive->CoreInsertion()->EcoId();
    item->setText(NrColumn, QString::number(ui->treeWidget->topLevelItemCount() + 1));
    item->setText(DateTimeColumn, QStringLiteral("%1 - %2").arg(archive->Date().toString(QStringLiteral("yyyy.MM.dd")),
                                                               archive->Time().toString(QStringLiteral("hh:mm:ss"))));
    item->setIcon(InsertedColumn, QIcon(archive->Implemented() ? QStringLiteral(":/images/Status/Good.png")
                                                               : QStringLiteral(":/images/Status/NotGood.png")));
    item->setText(UuidColumn, archive->CoreInsertion()->Uuid().toString());
    item->setText(EcoIdColumn, ecoId == 0 ? QStringLiteral("-") : QString::number(ecoId));
    item->setText(NameColumn, archive->Name());
    for (int column = NrColumn; column < NameColumn; ++column)
        item->setTextAlignment(column, Qt::AlignCenter);
    item->setTextAlignment(NameColumn, Qt::AlignLeft | Qt::AlignVCenter);
    ui->treeWidget->addTopLevelItem(item);
    for (int column = 0; column < ui->treeWidget->columnCount(); ++column)
        ui->treeWidget->resizeColumnToContents(column);
}

void ArchiveManagerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitWidthToList();
}

void ArchiveManagerDialog::FitWidthToList()
{
    QTreeWidget* tree = ui->treeWidget;
    const QAbstractItemView* view = tree;  // where the column size hint is public
    int needed = 2 * tree->frameWidth();
    for (int column = 0; column < tree->columnCount(); ++column)
        needed += qMax(view->sizeHintForColumn(column), tree->header()->sectionSizeHint(column));
    if (tree->verticalScrollBar()->isVisible())
        needed += tree->verticalScrollBar()->width();
    const int missing = needed - tree->width();
    if (missing <= 0)
        return;
    int wanted = width() + missing;
    if (QScreen* display = screen())
        wanted = qMin(wanted, display->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

void ArchiveManagerDialog::NumberRows()
{
    for (int row = 0; row < ui->treeWidget->topLevelItemCount(); ++row)
        ui->treeWidget->topLevelItem(row)->setText(NrColumn, QString::number(row + 1));
}

void ArchiveManagerDialog::LayOutList()
{
    ui->treeWidget->doItemsLayout();
    ui->treeWidget->updateGeometry();
}

void ArchiveManagerDialog::StartRename(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // At most one rename: a new one drops the editor of the last.
    RemoveNameEditor();
    renameItem = item;
    nameEditor = new QLineEdit(item->text(NameColumn));
    nameEditor->setObjectName(QStringLiteral("name_lineEdit"));
    ZarRefuseUnwritableText(nameEditor);
    ui->treeWidget->setItemWidget(item, NameColumn, nameEditor);
    ui->treeWidget->scrollToItem(item);
    nameEditor->selectAll();
    nameEditor->setFocus();
    connect(nameEditor, &QLineEdit::editingFinished, this, &ArchiveManagerDialog::LineEditingFinished);
}

void ArchiveManagerDialog::RemoveNameEditor()
{
    if (!nameEditor)
        return;
    // Hiding the editor takes its focus away, which must not count as the
    // end of an edit.
    disconnect(nameEditor, nullptr, this, nullptr);
    const bool hadFocus = nameEditor->hasFocus();
    nameEditor->hide();
    ui->treeWidget->removeItemWidget(renameItem, NameColumn);
    nameEditor = nullptr;
    renameItem = nullptr;
    if (hadFocus)
        ui->treeWidget->setFocus();
}

void ArchiveManagerDialog::FinishOpenRename()
{
    if (nameEditor)
        LineEditingFinished();
}

void ArchiveManagerDialog::ItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    if (column == NameColumn)
        StartRename(item);
}

void ArchiveManagerDialog::LineEditingFinished()
{
    if (!nameEditor)
        return;
    QTreeWidgetItem* item = renameItem;
    const QString name = nameEditor->text();
    item->setText(NameColumn, name);
    RemoveNameEditor();
    LayOutList();
    project->Archives()->SetName(ui->treeWidget->indexOfTopLevelItem(item), name);
}

void ArchiveManagerDialog::LineEditingCancelled()
{
    RemoveNameEditor();
}

void ArchiveManagerDialog::HandleF2()
{
    const QList<QTreeWidgetItem*> selected = ui->treeWidget->selectedItems();
    if (selected.size() == 1)
        StartRename(selected.first());
}

void ArchiveManagerDialog::ShowContextMenu(const QPoint& position)
{
    const QList<QTreeWidgetItem*> selected = ui->treeWidget->selectedItems();
    if (selected.size() != 1)
        return;
    QTreeWidgetItem* item = selected.first();
    QMenu menu(this);
    QAction* edit = menu.addAction(QStringLiteral("Edit Name"));
    connect(edit, &QAction::triggered, this, [this, item] { StartRename(item); });
    menu.exec(mapToGlobal(position));
}

void ArchiveManagerDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        HandleF2();
        break;
    case Qt::Key_Escape:
        if (nameEditor)
            LineEditingCancelled();
        else
            reject();
        break;
    default:
        // Return must not press a button.
        event->ignore();
        break;
    }
}

void ArchiveManagerDialog::on_maxArchives_comboBox_currentTextChanged(const QString& text)
{
    project->Archives()->SetMaxArchives(text.toInt());
}

QString ArchiveManagerDialog::RestoreRefusal(const CfgDB& project)
{
    const QString work = project.WorkInProgress();
    if (work.isEmpty())
        return QString();
    return QStringLiteral("An archive cannot be restored while the %1 is running: the run works on the current "
                          "configuration. Restore the archive once the run has ended.")
        .arg(work);
}

bool ArchiveManagerDialog::ListChangeRefused()
{
    // A run or the ECO flow archives the configuration from its own thread:
    // the list takes no other change meanwhile.
    const QString refusal = project->WorkRefusal(QStringLiteral("The list of archives cannot be changed"));
    if (refusal.isEmpty())
        return false;
    Q_EMIT Log(refusal, ZarLog::Error, true);
    return true;
}

void ArchiveManagerDialog::on_archiveCurrent_pushButton_clicked()
{
    FinishOpenRename();
    if (ListChangeRefused())
        return;
    CfgDBArchives* archives = project->Archives();
    const int count = project->ArchiveCurrent(false);
    CfgDBArchive* added = count > 0 ? archives->At(count - 1) : nullptr;
    if (added) {
        for (int i = 0; i < count - 1; ++i) {
            const CfgDBArchive* archive = archives->At(i);
            if (archive->Implemented() && *archive->CoreInsertion() == *added->CoreInsertion()) {
                added->SetImplemented(true);
                break;
            }
        }
    }

    // The oldest archives beyond the maximum went from the top of the list.
    const int kept = added ? count - 1 : 0;
    while (ui->treeWidget->topLevelItemCount() > kept)
        delete ui->treeWidget->takeTopLevelItem(0);
    NumberRows();
    if (!added)
        return;
    AddArchiveRow(count - 1);
    StartRename(ui->treeWidget->topLevelItem(count - 1));
}

void ArchiveManagerDialog::on_deleteArchive_ushButton_clicked()
{
    FinishOpenRename();
    const auto answer = ZarMsgBox::information(this, QStringLiteral("Confirm Delete"),
                                               QStringLiteral("Are you sure you want to delete the selected archives?."),
                                               QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes || ListChangeRefused())
        return;

    QList<int> rows;
    for (QTreeWidgetItem* item : ui->treeWidget->selectedItems())
        rows << ui->treeWidget->indexOfTopLevelItem(item);
    // From the highest index down, so that the lower ones stay valid.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        delete ui->treeWidget->takeTopLevelItem(row);
        delete project->Archives()->TakeAt(row);
    }
    NumberRows();
    LayOutList();
}

void ArchiveManagerDialog::on_restoreArchive_pushButton_clicked()
{
    FinishOpenRename();
    const QList<QTreeWidgetItem*> selected = ui->treeWidget->selectedItems();
    if (selected.size() != 1) {
        ZarMsgBox::information(this, QString(), QStringLiteral("Please select a single archive to restore."),
                               QMessageBox::Ok);
        return;
    }
    // Asked at each restore: a run may have started or ended while the
    // dialog was open.
    const QString refusal = RestoreRefusal(*project);
    if (!refusal.isEmpty()) {
        Q_EMIT Log(refusal, ZarLog::Error, true);
        return;
    }
    QTreeWidgetItem* item = selected.first();
    const CfgDBArchive* archive = project->RestoreArchive(ui->treeWidget->indexOfTopLevelItem(item));
    if (!archive)
        return;
    Q_EMIT UpdateCfg();

    QString text = QStringLiteral("Successfully restored archive ");
    if (!archive->Name().isEmpty())
        text += QStringLiteral("\"%1\", ").arg(archive->Name());
    text += QStringLiteral("dated %1 with IP uuid %2.")
                .arg(item->text(DateTimeColumn), archive->CoreInsertion()->Uuid().toString(QUuid::WithoutBraces));
    Q_EMIT Log(text, ZarLog::Info, true);
    accept();
}

void ArchiveManagerDialog::on_close_pushButton_clicked()
{
    reject();
}
