// The IP cache manager: the cache tree of the vendor "AMD" on the left, a
// page about the current item on the right (the Vivado version and part of
// its folder, and for a stored core the creation and last-reuse records),
// and deletion of the selection or of the whole cache. It works on the file
// system directly, on the GUI thread.
//
// Item kinds, from the path components below the root:
//   -1 outside the root or unknown; 0 a Vivado version; 1 a part;
//   2 an IP version folder ("ip..."); 3 a stored core; 4 inside a core;
//   5 "rams"; 6/7 "rams/local..." folder/file; 8/9 "rams/ptr";
//   10/11 "rams/sfp".
// The store keeps its memory folders inside the IP version folder, where
// they count as a core's folder; deleting one removes only that folder.
#pragma once

#include <QDialog>
#include <QModelIndex>

class QFileSystemModel;
class QPushButton;
class QTextBrowser;
class QTreeView;

class IPCacheManagerDialog : public QDialog
{
    Q_OBJECT
public:
    // root: the cache folder of the vendor; the per-user one when empty.
    explicit IPCacheManagerDialog(QWidget* parent = nullptr, const QString& root = QString());
    ~IPCacheManagerDialog() override;

    const QString& Root() const { return root; }
    // Classifies the path; the kind and the components stay for the page.
    int ClassifyPath(const QString& path);
    int Kind() const { return kind; }
    QString Page() const;
    // The first "*.edf" of the folder, or empty.
    static QString FirstNetlistIn(const QString& folder);
    void DeleteItems(const QStringList& paths);
    static void DeleteRamFile(const QString& path);

    QTreeView* Tree() const { return tree; }

public Q_SLOTS:
    void on_deleteCache_pushButton_clicked();
    void on_deleteSelected_pushButton_clicked();
    void on_close_pushButton_clicked();
    void CurrentModelItemChanged(const QModelIndex& current, const QModelIndex& previous);

private:
    static QString NextComponent(QString& rest);
    QString InformationBlock(const QString& title) const;
    QString RamBlock() const;

    QString root;
    QFileSystemModel* model = nullptr;  // child of the dialog
    QTreeView* tree = nullptr;
    QTextBrowser* browser = nullptr;
    QString selectedPath;
    int kind = -1;
    QString vivadoVersion;
    QString part;
    QString third;
};
