// Lets the user look through the archived configurations of the open
// project, archive the current one, name and delete archives, set how many
// the project keeps, and restore one into the current configuration. Every
// change goes straight into the project record; nothing is written to disk
// until the project is saved. Row i of the list always stands for archive i
// of the project (oldest first).
#pragma once

#include "common/ZarLog.h"

#include <QDialog>

class CfgDB;
class CfgDBArchive;
class QLineEdit;
class QPoint;
class QTreeWidgetItem;

namespace Ui {
class ArchiveManagerDialog;
}

class ArchiveManagerDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { NrColumn = 0, DateTimeColumn, InsertedColumn, UuidColumn, EcoIdColumn, NameColumn };

    // The project is not owned and must outlive the dialog.
    explicit ArchiveManagerDialog(CfgDB* project, QWidget* parent = nullptr);
    ~ArchiveManagerDialog() override;

    // One row per archive of the project, oldest first.
    void Populate();
    // Empty while an archive may replace the project's configuration; else
    // why not: a work (an insertion run, a wrapper generation, an ECO task,
    // CfgDB::WorkInProgress) reads and writes those records from its own
    // thread for as long as it exists. The dialog's restore logs it with a
    // box and leaves the project as it is; archiving the current
    // configuration and deleting archives are refused meanwhile too.
    static QString RestoreRefusal(const CfgDB& project);

    // The item whose name is being edited, or null.
    QTreeWidgetItem* RenamedItem() const { return renameItem; }
    QLineEdit* NameEditor() const { return nameEditor; }

Q_SIGNALS:
    // An archive was restored into the current configuration.
    void UpdateCfg();
    void Log(QString text, ZarLog::MessageType type, bool msgBox);

public Q_SLOTS:
    void ItemDoubleClicked(QTreeWidgetItem* item, int column);
    void LineEditingFinished();
    void LineEditingCancelled();
    void ShowContextMenu(const QPoint& position);
    void HandleF2();

    void on_maxArchives_comboBox_currentTextChanged(const QString& text);
    void on_archiveCurrent_pushButton_clicked();
    void on_deleteArchive_ushButton_clicked();
    void on_restoreArchive_pushButton_clicked();
    void on_close_pushButton_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Widens the dialog, within the screen, so that every column shows its
    // whole contents.
    void FitWidthToList();
    void AddArchiveRow(int index);
    void NumberRows();
    void LayOutList();
    void StartRename(QTreeWidgetItem* item);
    void RemoveNameEditor();
    // True, logged with a box, while a work uses the project.
    bool ListChangeRefused();
    // A rename still open is taken over before rows change.
    void FinishOpenRename();

    Ui::ArchiveManagerDialog* ui;
    CfgDB* project;                          // not owned
    QTreeWidgetItem* renameItem = nullptr;  // owned by the list
    QLineEdit* nameEditor = nullptr;        // owned by the list
};
