// The probe remapping dialog: the user regroups and renames the probes of
// the project's data groups (buses made and split, probes renamed, default
// names restored), one tab per capture unit, one table per data group. All
// edits go into a private copy of the project; "Done" writes its probes
// and core insertion back, "Cancel", Escape and the close button drop it.
// Built hidden and never shown, the same dialog serves the scripts and the
// remapping file through its row operations; those callers commit
// themselves. GUI thread only: the tables ask their capture unit and data
// group positions through direct connections.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>
#include <QList>
#include <QTabWidget>
#include <QWidget>

#include <memory>

class CfgDB;
class CfgDBCaptureUnit;
class CfgDBCoreInsertion;
class CfgDBDesignDebugging;
class CfgDBProbesDictionary;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class RemapDataGroupTable;

// One capture unit: a data group selector and the table of the data group
// chosen.
class RemapCaptureUnit : public QWidget
{
    Q_OBJECT
public:
    explicit RemapCaptureUnit(QWidget* parent = nullptr);
    ~RemapCaptureUnit() override;

    // One hidden table per data group of the unit, in the unit's order.
    void Setup(CfgDBProbesDictionary* dictionary, CfgDBCoreInsertion* coreInsertion, CfgDBCaptureUnit* unit,
               CfgDBDesignDebugging* designDebugging);
    CfgDBCaptureUnit* CaptureUnit() const { return captureUnit; }
    // The table of the combo box's current data group; null when none.
    RemapDataGroupTable* CurrentTable() const;
    QString CurrentDataGroupName() const;
    int CurrentDataGroupIndex() const;
    const QList<RemapDataGroupTable*>& Tables() const { return tables; }

Q_SIGNALS:
    void ValidActionsChanged();
    void UserFeedback(QString feedback);
    void GetCurrentCaptureUnitIndex(qint32& index);

public Q_SLOTS:
    // Shows the table of that data group in place of the one shown.
    void DataGroupSelectionChanged(qint32 dataGroup);
    void GetCurrentDataGroupIndex(qint32& index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CfgDBCaptureUnit* captureUnit = nullptr;  // of the copy, not owned
    QGroupBox* groupBox;
    QComboBox* dataGroupCombo;
    QList<RemapDataGroupTable*> tables;  // owned
};

class RemapTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit RemapTabWidget(QWidget* parent = nullptr) : QTabWidget(parent) {}

    // One page per capture unit of the copy, in the copy's order.
    void Build(CfgDB& projectCopy);
    const QList<RemapCaptureUnit*>& Pages() const { return pages; }
    RemapCaptureUnit* CurrentPage() const;

Q_SIGNALS:
    void ValidActionsChanged();
    void UserFeedback(QString feedback);

public Q_SLOTS:
    // The tab position of the page that asks; unchanged for any other asker.
    void GetCurrentCaptureUnitIndex(qint32& index);

private:
    QList<RemapCaptureUnit*> pages;
};

class DataProbesRemapping : public QDialog
{
    Q_OBJECT
public:
    // Copies the project; the project itself changes only in Commit.
    explicit DataProbesRemapping(CfgDB* project, QWidget* parent = nullptr);
    ~DataProbesRemapping() override;

    CfgDB* ProjectCopy() const { return projectCopy.get(); }
    RemapTabWidget* TabWidget() const { return tabWidget; }

    // For the hidden use (scripts and the remapping file).
    void SetCurrentCaptureUnit(int tabIndex);
    void SetCurrentDataGroup(int dataGroupIndex);
    CfgDBCaptureUnit* CurrentCaptureUnit() const;
    QString CurrentCaptureUnitName() const;
    QString CurrentDataGroupName() const;
    RemapDataGroupTable* CurrentTable() const;
    // Row operations on the current table: 0, RemapCode::NoCaptureUnit,
    // RemapCode::NoDataGroup, or the table's code.
    quint32 MakeBus(int firstRow, int rowCount, const QString& busName, QString* outBusName = nullptr);
    quint32 Rename(int row, const QString& name);
    quint32 Restore(int row, QString* outName = nullptr);
    quint32 SplitBus(int row);
    // The copy's probes dictionary (pruned to the probes in use) and core
    // insertion replace the project's. False, the project unchanged and the
    // refusal logged with a box, while a work (an insertion run, a wrapper
    // generation, an ECO task) uses the project's records.
    bool Commit();
    // "The probes cannot be remapped while ..." while a work uses the
    // project (CfgDB::WorkRefusal); else empty.
    static QString Refusal(const CfgDB* project);
    // Buttons from the current table's valid actions.
    void UpdateButtons();
    // 0 after "Done", 1 otherwise.
    int ResultFlag() const { return resultFlag; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    // The commit has replaced the project's capture unit records: whoever
    // holds one (or one of its data groups or conditions) binds again now.
    void Committed();

public Q_SLOTS:
    // Runs modally and returns the result flag.
    int exec() override;
    void on_makeBus_pushButton_clicked();
    void on_splitBus_pushButton_clicked();
    void on_rename_pushButton_clicked();
    void on_restore_pushButton_clicked();
    void on_readCfg_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_done_pushButton_clicked();
    void CurrentTabChanged(int index);
    void ValidActionsChanged();
    void UserFeedback(QString feedback);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunAction(int code);
    quint32 CheckCurrent(RemapDataGroupTable** table) const;

    CfgDB* project;  // not owned
    std::unique_ptr<CfgDB> projectCopy;
    int resultFlag = 1;
    RemapTabWidget* tabWidget;
    QLabel* feedbackLabel;
    QPushButton* makeBusButton;
    QPushButton* splitBusButton;
    QPushButton* renameButton;
    QPushButton* restoreButton;
    QPushButton* readCfgButton;
    QPushButton* cancelButton;
    QPushButton* doneButton;
};
