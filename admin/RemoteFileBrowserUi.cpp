#include "RemoteFileBrowserUi.h"

#include "AdminCommands.h"
#include "AdminWait.h"
#include "DcRfmFileItemModel.h"
#include "RemoteFileDialogs.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarMsgBox.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DcCmdFiles.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DcRfmFileItem.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString HomePrefix = QStringLiteral("HOME/");

// Tree paths below the HOME row: only the leading "HOME/" goes, so a folder
// of that name further down keeps its place.
QString BelowHome(const QString& path)
{
    return path.startsWith(HomePrefix) ? path.mid(HomePrefix.size()) : path;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip = QString())
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

// Every file below the item was copied and every folder below it listed.
bool CopiedInFull(const DcRfmFileItem* item, const QSet<QString>& copied,
                  const QSet<const DcRfmFileItem*>& listingFailed)
{
    if (item->type == DcRfmFileItem::File)
        return copied.contains(item->Path());
    if (listingFailed.contains(item))
        return false;
    for (int i = 0; i < item->ChildCount(); ++i)
        if (!CopiedInFull(item->Child(i), copied, listingFailed))
            return false;
    return true;
}

bool AnyListingFailed(const DcRfmFileItem* item, const QSet<const DcRfmFileItem*>& listingFailed)
{
    if (listingFailed.contains(item))
        return true;
    for (int i = 0; i < item->ChildCount(); ++i)
        if (AnyListingFailed(item->Child(i), listingFailed))
            return true;
    return false;
}

}  // namespace

RemoteFileBrowserUi::RemoteFileBrowserUi(QWidget* parent)
    : QWidget(parent), root(new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("ROOT")))
{
    setWindowTitle(QStringLiteral("Form"));
    resize(950, 600);
    model = new DcRfmFileItemModel(root, this);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    layout->setContentsMargins(0, 0, 0, 0);
    treeView = new QTreeView(this);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setSelectionMode(QAbstractItemView::NoSelection);
    treeView->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    treeView->setAnimated(false);
    treeView->setModel(model);
    layout->addWidget(treeView, 1);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("action_horizontalLayout"));
    QPushButton* refresh = Button(this, "refresh_pushButton", QStringLiteral("Refresh"));
    QPushButton* copy = Button(this, "copy_pushButton", QStringLiteral("Copy"),
                               QStringLiteral("Copy the selected files and folders from the Drune to the local system."));
    QPushButton* move =
        Button(this, "move_pushButton", QStringLiteral("Move"),
               QStringLiteral("Copy the selected files and folders from the Drune to the local system.\n"
                              "The selected files and folders will be deleted on the Drune after the copy is "
                              "completed."));
    QPushButton* remove = Button(this, "delete_pushButton", QStringLiteral("Delete"),
                                 QStringLiteral("Delete the selected files and folders on the Drune."));
    closeButton = Button(this, "close_pushButton", QStringLiteral("Close"));
    progress = new ZarCircularProgress(this);
    progress->setObjectName(QStringLiteral("progress_widget"));
    progress->setColor(QColor(255, 192, 0));
    row->addWidget(refresh);
    row->addSpacing(20);
    row->addWidget(copy);
    row->addWidget(move);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(progress);
    row->addStretch();
    row->addWidget(closeButton);
    layout->addLayout(row);

    connect(refresh, &QPushButton::clicked, this, &RemoteFileBrowserUi::on_refresh_pushButton_clicked);
    connect(copy, &QPushButton::clicked, this, &RemoteFileBrowserUi::on_copy_pushButton_clicked);
    connect(move, &QPushButton::clicked, this, &RemoteFileBrowserUi::on_move_pushButton_clicked);
    connect(remove, &QPushButton::clicked, this, &RemoteFileBrowserUi::on_delete_pushButton_clicked);
    connect(closeButton, &QPushButton::clicked, this, &RemoteFileBrowserUi::on_close_pushButton_clicked);
    connect(treeView, &QTreeView::expanded, this, &RemoteFileBrowserUi::expanded);
    connect(model, &DcRfmFileItemModel::RequestGetFiles, this, &RemoteFileBrowserUi::RequestGetFiles,
            Qt::DirectConnection);
}

RemoteFileBrowserUi::~RemoteFileBrowserUi()
{
    treeView->setModel(nullptr);
    delete model;
    delete root;
}

void RemoteFileBrowserUi::HideCloseButton(bool hide)
{
    closeButton->setHidden(hide);
}

bool RemoteFileBrowserUi::Connected() const
{
    // A command that reaches nobody would never be answered.
    return receivers(SIGNAL(DcCmdSignal(DcCmd*))) > 0;
}

void RemoteFileBrowserUi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PopulateRoot();
}

void RemoteFileBrowserUi::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QHeaderView* header = treeView->header();
    if (!event->oldSize().isValid()) {
        header->resizeSection(1, int(header->sectionSize(1) * 1.5));
        header->resizeSection(3, int(header->sectionSize(3) * 2.5));
        header->resizeSection(0, treeView->width() - header->sectionSize(1) - header->sectionSize(2)
                                     - header->sectionSize(3));
    } else {
        header->resizeSection(0, header->sectionSize(0) + event->size().width() - event->oldSize().width());
    }
}

void RemoteFileBrowserUi::on_refresh_pushButton_clicked()
{
    PopulateRoot();
}

void RemoteFileBrowserUi::on_close_pushButton_clicked()
{
    Q_EMIT CloseRequest();
}

void RemoteFileBrowserUi::PopulateRoot()
{
    progress->startAnimation();
    model->BeginResetModel();
    ++generation;
    root->DeleteChildren();
    listingFailed.clear();
    root->AppendChild(new DcRfmFileItem(DcRfmFileItem::Folder, QStringLiteral("HOME")));
    model->EndResetModel();
    const QModelIndex home = model->index(0, 0);
    PopulateFolder(home);
    for (int row = 0; row < model->rowCount(home); ++row)
        PopulateFolder(model->index(row, 0, home));
    progress->stopAnimation();
}

void RemoteFileBrowserUi::expanded(const QModelIndex& index)
{
    progress->startAnimation();
    for (int row = 0; row < model->rowCount(index); ++row) {
        const QModelIndex child = model->index(row, 0, index);
        PopulateFolder(child);
        for (int sub = 0; sub < model->rowCount(child); ++sub)
            PopulateFolder(model->index(sub, 0, child));
    }
    progress->stopAnimation();
}

void RemoteFileBrowserUi::RequestGetFiles(QModelIndex index)
{
    PopulateFolder(index);
}

ZarRes RemoteFileBrowserUi::PopulateFolder(const QModelIndex& index)
{
    DcRfmFileItem* item = model->Item(index);
    if (!index.isValid() || !item || item->ChildCount() > 0 || item->type == DcRfmFileItem::File)
        return ZarRes();
    if (!Connected()) {
        listingFailed.insert(item);
        return ZarRes();
    }
    const QString path = item->Path();
    const quint64 startGeneration = generation;
    struct Listing
    {
        ZarRes res;
        QList<DcRfmFileItem*> items;
    };
    Listing listing = AdminWait::RunSpinning([this, path] {
        Listing out;
        out.res = ListFolder(path, out.items);
        return out;
    });
    // The tree may have been rebuilt meanwhile (events were served): the
    // item is then gone.
    if (generation != startGeneration) {
        qDeleteAll(listing.items);
        return ZarRes();
    }
    if (listing.res.HasError())
        listingFailed.insert(item);
    else
        listingFailed.remove(item);
    QList<DcRfmFileItem*>& entries = listing.items;
    if (!entries.isEmpty()) {
        std::sort(entries.begin(), entries.end(),
                  [](const DcRfmFileItem* a, const DcRfmFileItem* b) { return a->name < b->name; });
        model->BeginInsertRows(index, 0, entries.size() - 1);
        for (const DcRfmFileItem* entry : entries)
            item->AppendChild(new DcRfmFileItem(entry->type, entry->name, entry->info, Qt::Unchecked));
        model->EndInsertRows();
        qDeleteAll(entries);
    }
    // The engine reports a failed listing in the log.
    return ZarRes();
}

ZarRes RemoteFileBrowserUi::ListFolder(const QString& path, QList<DcRfmFileItem*>& items)
{
    auto* cmd = new DcCmdFileManagement;
    cmd->SetGetFolderInfo(true);
    cmd->SetFolderPath(path);
    cmd->SetFolderInfoOutput(&items);
    return AdminCommands::SendAndWait(this, &RemoteFileBrowserUi::DcCmdSignal, cmd);
}

QStringList RemoteFileBrowserUi::CheckedPaths(bool filesOnly) const
{
    QStringList paths;
    root->CollectCheckedPaths(paths, filesOnly);
    return paths;
}

bool RemoteFileBrowserUi::CopyChecked(const QString& title, const QString& description, QStringList& wholePaths,
                                      QStringList& copied, bool& cancelledCopy, ZarRes& copyRes, bool move)
{
    wholePaths = CheckedPaths(false);
    RemoteFileSelectionDialog selection(this);
    selection.setWindowTitle(title);
    selection.SetDescription(description);
    selection.SetFileList(wholePaths);
    selection.exec();
    if (!selection.IsContinued())
        return false;
    const QStringList files = CheckedPaths(true);
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Select Destination Folder"),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return false;
    if (!QDir(folder).exists()) {
        ZarMsgBox::warning(this, QStringLiteral("Folder Error"),
                           QStringLiteral("Destination folder '%1' does not exist.").arg(folder));
        return false;
    }
    bool keepPath = true;
    cancelledCopy = false;
    QStringList failed;
    copyRes = CopyFiles(files, folder, &keepPath, &cancelledCopy, &copied, &failed);
    if (!failed.isEmpty()) {
        // The engine's result comes back here, and nobody else tells it.
        QString text = (failed.size() == 1 ? QStringLiteral("1 file was not copied to '%1':")
                                           : QStringLiteral("%2 files were not copied to '%1':").arg(failed.size()))
                           .arg(QDir::toNativeSeparators(folder));
        text += QStringLiteral("\n\n") + failed.join(QStringLiteral("\n\n"));
        if (move)
            text += QStringLiteral("\n\nNothing was deleted on the Drune.");
        Q_EMIT Log(text, ZarLog::Error, false);
        ZarMsgBox::warning(this, move ? QStringLiteral("Move Error") : QStringLiteral("Copy Error"), text);
    }
    return true;
}

void RemoteFileBrowserUi::on_copy_pushButton_clicked()
{
    QStringList whole;
    QStringList copied;
    bool cancelled = false;
    ZarRes res;
    CopyChecked(QStringLiteral("Copy Files"),
                QStringLiteral("Following files will be copied from the Drune to the local system:"), whole, copied,
                cancelled, res, false);
}

void RemoteFileBrowserUi::on_move_pushButton_clicked()
{
    QStringList whole;
    QStringList copied;
    bool cancelled = false;
    ZarRes res;
    if (!CopyChecked(QStringLiteral("Move Files"),
                     QStringLiteral("Following files will be moved from the Drune to the local system:"), whole,
                     copied, cancelled, res, true))
        return;
    if (cancelled || res.HasError())
        return;
    const QStringList movable = MovablePaths(whole, copied);
    if (!movable.isEmpty())
        DeleteFiles(movable);
}

QStringList RemoteFileBrowserUi::MovablePaths(const QStringList& paths, const QStringList& copied) const
{
    const QSet<QString> done(copied.begin(), copied.end());
    QStringList movable;
    for (const QString& path : paths) {
        QModelIndex index = model->index(0, 0);
        if (!FindIndexByPath(BelowHome(path), index))
            continue;
        const DcRfmFileItem* item = model->Item(index);
        // A folder whose contents were never known in full might hold files
        // that were not copied: then nothing at all is deleted.
        if (AnyListingFailed(item, listingFailed))
            return QStringList();
        if (CopiedInFull(item, done, listingFailed))
            movable << path;
    }
    return movable;
}

void RemoteFileBrowserUi::on_delete_pushButton_clicked()
{
    const QStringList paths = CheckedPaths(false);
    RemoteFileSelectionDialog selection(this);
    selection.setWindowTitle(QStringLiteral("Delete Files"));
    selection.SetDescription(QStringLiteral("Following files will be permanently deleted on the Drune :"));
    selection.SetFileList(paths);
    selection.exec();
    if (selection.IsContinued())
        DeleteFiles(paths);
}

ZarRes RemoteFileBrowserUi::CopyFileWithProgress(const QString& unitPath, const QString& localFolder,
                                                 bool* keepPath, bool* cancelled)
{
    return CopyFiles(QStringList{unitPath}, localFolder, keepPath, cancelled);
}

ZarRes RemoteFileBrowserUi::CopyFiles(const QStringList& paths, const QString& localFolder, bool* keepPath,
                                      bool* cancelled, QStringList* copied, QStringList* failed)
{
    ZarRes res;
    abort = false;
    cancelledFlag = cancelled;
    auto* dialog = new RemoteFileDownloadProgressDialog(this);
    connect(dialog, &RemoteFileDownloadProgressDialog::CancelDownload, this, &RemoteFileBrowserUi::AbortDownload);
    dialog->SetOverallRange(0, paths.size());
    dialog->SetFileProgress(0);
    dialog->setModal(false);
    dialog->show();
    for (int i = 0; i < paths.size(); ++i) {
        dialog->SetOverallProgress(i);
        dialog->SetStatus(QStringLiteral("%1...").arg(paths.at(i)));
        const ZarRes one = DownloadRemoteFile(paths.at(i), localFolder, keepPath, dialog, cancelled);
        res.AddMessages(one);
        if (!one.HasError() && copied)
            copied->append(paths.at(i));
        if (one.HasError() && failed) {
            // Every text once: the entries of one download share their code.
            QStringList why;
            for (int e = 0; e < one.Count(); ++e)
                if (!why.contains(one.Entry(e).text))
                    why << one.Entry(e).text;
            failed->append(QStringLiteral("%1: %2").arg(paths.at(i), why.join(QLatin1Char('\n'))));
        }
        if (abort)
            break;
    }
    dialog->close();
    delete dialog;
    cancelledFlag = nullptr;
    return res;
}

ZarRes RemoteFileBrowserUi::DownloadRemoteFile(const QString& path, const QString& localFolder, bool* keepPath,
                                               RemoteFileDownloadProgressDialog* dialog, bool* cancelled)
{
    // Written by the engine's transfer task until it sets the done flag, so
    // it outlives this call when the browser goes meanwhile.
    auto res = std::make_shared<ZarRes>();
    if (!Connected()) {
        res->AddErrorCode(DcErr::Download);
        return *res;
    }
    const DcCmdFlag done = NewDcCmdFlag();
    const DcCmdFlag unitCancelled = NewDcCmdFlag();
    auto* cmd = new DcCmdFileManagement;
    cmd->SetDownload(true);
    cmd->SetSourcePath(path);
    cmd->SetDestination(localFolder);
    cmd->SetKeepPath(keepPath ? *keepPath : true);
    cmd->SetDoneFlag(done);
    cmd->SetCancelledFlag(unitCancelled);
    cmd->result = res.get();
    DcCmdProgressProxy proxy;
    connect(&proxy, &DcCmdProgressProxy::Progress, dialog, &RemoteFileDownloadProgressDialog::FileProgress);
    cmd->SetProgressProxy(&proxy);
    Q_EMIT DcCmdSignal(cmd);
    AdminWait::SpinUntil([&done] { return done->load(); });
    // Progress still queued for the proxy must not reach it once it is gone.
    QCoreApplication::removePostedEvents(&proxy);
    if (unitCancelled->load() && cancelled)
        *cancelled = true;
    return *res;
}

void RemoteFileBrowserUi::AbortDownload()
{
    abort = true;
    if (cancelledFlag)
        *cancelledFlag = true;
    if (!Connected())
        return;
    auto* cmd = new DcCmdFileManagement;
    cmd->SetDownloadAbort(true);
    AdminCommands::SendAndWait(this, &RemoteFileBrowserUi::DcCmdSignal, cmd, true);
}

ZarRes RemoteFileBrowserUi::DeleteFiles(const QStringList& paths)
{
    ZarRes res;
    auto* dialog = new RemoteFileDeleteProgressDialog(this);
    dialog->SetRange(0, paths.size());
    dialog->open();
    for (int i = 0; i < paths.size(); ++i) {
        dialog->SetProgress(i);
        dialog->SetStatus(QStringLiteral("Deleting %1...").arg(paths.at(i)));
        const QString path = paths.at(i);
        const ZarRes one = AdminWait::RunSpinning([this, path] { return DeleteRemoteFile(path); });
        if (one.HasError()) {
            res.AddMessages(one);
            break;
        }
        RemoveItemByPath(path);
    }
    delete dialog;
    return res;
}

ZarRes RemoteFileBrowserUi::DeleteRemoteFile(const QString& path)
{
    auto* cmd = new DcCmdFileManagement;
    cmd->SetRemoveFile(true);
    cmd->SetSourcePath(path);
    return AdminCommands::SendAndWait(this, &RemoteFileBrowserUi::DcCmdSignal, cmd);
}

void RemoteFileBrowserUi::RemoveItemByPath(const QString& path)
{
    QModelIndex index = model->index(0, 0);
    if (!FindIndexByPath(BelowHome(path), index))
        return;
    const QModelIndex up = index.parent();
    DcRfmFileItem* item = model->Item(index);
    DcRfmFileItem* parentItem = item->parent;
    const int row = item->Row();
    model->BeginRemoveRows(up, row, row);
    parentItem->RemoveChild(item);
    ForgetListings(item);
    delete item;
    model->EndRemoveRows();
    model->UpdateCheckStateFromChildren(up);
}

void RemoteFileBrowserUi::ForgetListings(const DcRfmFileItem* item)
{
    listingFailed.remove(item);
    for (int i = 0; i < item->ChildCount(); ++i)
        ForgetListings(item->Child(i));
}

bool RemoteFileBrowserUi::FindIndexByPath(const QString& path, QModelIndex& index) const
{
    const int slash = path.indexOf(QLatin1Char('/'));
    const QString component = slash < 0 ? path : path.left(slash);
    for (int row = 0; row < model->rowCount(index); ++row) {
        const QModelIndex child = model->index(row, 0, index);
        if (model->Item(child)->name != component)
            continue;
        index = child;
        return slash < 0 ? true : FindIndexByPath(path.mid(slash + 1), index);
    }
    return false;
}
