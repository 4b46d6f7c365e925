// Browses the folders and files below the home folder of the account logged
// in on the connected unit, and copies, moves or deletes the checked ones.
// Every unit operation is a file command sent on DcCmdSignal; the browser
// never calls the unit itself. Hosted by RemoteFileBrowserDialog, by the
// administration panel's Remote Files page and, never shown, by the client's
// single-file copy with progress.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QModelIndex>
#include <QSet>
#include <QWidget>

class DcCmd;
class DcRfmFileItem;
class DcRfmFileItemModel;
class QPushButton;
class QTreeView;
class RemoteFileDownloadProgressDialog;
class ZarCircularProgress;

class RemoteFileBrowserUi : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteFileBrowserUi(QWidget* parent = nullptr);
    ~RemoteFileBrowserUi() override;

    // Copies one unit file into the local folder (under its path below
    // HOME with keep-path, else under its bare name), with the progress
    // dialog. cancelled is set when the user cancels.
    ZarRes CopyFileWithProgress(const QString& unitPath, const QString& localFolder, bool* keepPath,
                                bool* cancelled);
    void HideCloseButton(bool hide);

    DcRfmFileItemModel* Model() const { return model; }
    QTreeView* TreeView() const { return treeView; }
    // Unit paths of the checked items: folders whole (a checked folder
    // stands for its subtree) or files only, in tree order.
    QStringList CheckedPaths(bool filesOnly) const;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);
    void CloseRequest();

public Q_SLOTS:
    void on_refresh_pushButton_clicked();
    void on_copy_pushButton_clicked();
    void on_move_pushButton_clicked();
    void on_delete_pushButton_clicked();
    void on_close_pushButton_clicked();
    // Rebuilds the tree: HOME with its first two levels.
    void PopulateRoot();
    void expanded(const QModelIndex& index);
    void AbortDownload();
    void RequestGetFiles(QModelIndex index);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Lists the folder once (files and folders that have children are left
    // alone); a failed listing leaves it empty and is remembered.
    ZarRes PopulateFolder(const QModelIndex& index);
    ZarRes ListFolder(const QString& path, QList<DcRfmFileItem*>& items);
    // copied, when given, receives the paths whose download succeeded;
    // failed, the others, each with why ("path: reason").
    ZarRes CopyFiles(const QStringList& paths, const QString& localFolder, bool* keepPath, bool* cancelled,
                     QStringList* copied = nullptr, QStringList* failed = nullptr);
    ZarRes DownloadRemoteFile(const QString& path, const QString& localFolder, bool* keepPath,
                              RemoteFileDownloadProgressDialog* dialog, bool* cancelled);
    ZarRes DeleteFiles(const QStringList& paths);
    ZarRes DeleteRemoteFile(const QString& path);
    void RemoveItemByPath(const QString& path);
    bool FindIndexByPath(const QString& path, QModelIndex& index) const;
    // The paths a move may delete: only what was copied in full. Empty when
    // a listing below any of them failed.
    QStringList MovablePaths(const QStringList& paths, const QStringList& copied) const;
    // Copy or move: asks, copies, and returns what was copied. Files that
    // did not come are named with the reason in a box (and the log).
    bool CopyChecked(const QString& title, const QString& description, QStringList& wholePaths,
                     QStringList& copied, bool& cancelledCopy, ZarRes& copyRes, bool move);
    bool Connected() const;
    void ForgetListings(const DcRfmFileItem* item);

    DcRfmFileItem* root;
    DcRfmFileItemModel* model;
    QTreeView* treeView;
    QPushButton* closeButton;
    ZarCircularProgress* progress;
    // Folders whose last listing failed or timed out: their contents are
    // unknown, so a move must not delete them.
    QSet<const DcRfmFileItem*> listingFailed;
    // Counts tree rebuilds: a listing that finishes after one is dropped.
    quint64 generation = 0;
    bool abort = false;
    bool* cancelledFlag = nullptr;
};
