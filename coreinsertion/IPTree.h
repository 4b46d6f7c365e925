// The tree of the capture configuration page: the debug IP as capture
// units with their data groups, one add row per level, each row with a
// small widget holding its name and a remove button. Adding, renaming,
// removing and selecting rows keeps the project's capture unit and data
// group records in step; selecting a row tells the capture units page which
// page to show. The capture configuration script context drives the same
// rows through the named operations (0 for success, -1 for failure).
#pragma once

#include "config/CfgDBDataGroup.h"

#include <QDialog>
#include <QMetaType>
#include <QTreeWidget>

class CfgDBCaptureUnit;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class ClickableLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;

Q_DECLARE_METATYPE(CfgDBDataGroup*)

class IPTreeItem : public QWidget
{
    Q_OBJECT
public:
    static const char* const CaptureUnitType;
    static const char* const DataGroupType;

    explicit IPTreeItem(QWidget* parent = nullptr);

    void SetType(const QString& type);
    QString Type() const { return m_type; }
    void SetAddRow(bool addRow);
    bool IsAddRow() const { return m_addRow; }
    void CopyFrom(const IPTreeItem& other);
    QString Name() const;
    void SetName(const QString& name);
    void SetLabelVisible(bool visible);
    bool IsLabelVisible() const;
    ClickableLabel* RemoveButton() const { return removeLabel; }
    QLabel* Label() const { return label; }

Q_SIGNALS:
    void Remove();
    void IsSelected(bool& selected);
    void CanRemove(IPTreeItem* ipTreeItem, bool& canRemove);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void UpdateToolTips();

    QLabel* label;
    ClickableLabel* removeLabel;
    QString m_type;
    bool m_addRow = false;
    QPalette m_palette;
    bool labelShown = true;
};

// "Confirm removing ..." with a "Don't ask again" box.
class ConfirmRemoveDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfirmRemoveDialog(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    bool AutoConfirm() const;

public Q_SLOTS:
    // 0 Yes, 1 No or closed otherwise.
    int exec() override;
    void on_yes_pushButton_clicked();
    void on_no_pushButton_clicked();

private:
    QLabel* textLabel;
    QCheckBox* autoConfirm;
    int answer = 1;
};

class IPTree : public QTreeWidget
{
    Q_OBJECT
public:
    static constexpr int MaxCaptureUnits = 16;
    static constexpr int MaxDataGroups = 16;

    explicit IPTree(QWidget* parent = nullptr);
    ~IPTree() override;

    void Init(CfgDBCoreInsertion* coreInsertion, int flow);
    void Rebuild();
    void Clear();
    void SetNrOfDataGroups(int nr);
    void IpTypeChanged(int ipType);

    // Script operations.
    int AddCaptureUnitNamed(const QString& name);
    int AddDataGroupNamed(const QString& name);
    int RenameCurrentItem(const QString& name);
    int RemoveCaptureUnitNamed(const QString& name);
    int RemoveDataGroupNamed(const QString& name);
    int SelectCaptureUnitNamed(const QString& name);
    int SelectDataGroupNamed(const QString& name);
    QString CaptureUnitNames() const;
    QString DataGroupNames() const;
    int CurrentItemName(QString& name) const;
    bool IsCaptureUnitCurrent(bool countAddRows) const;
    bool IsDataGroupCurrent(bool countAddRows) const;

    // 1-based positions of the selection; -1 when there is none.
    int SelectedCaptureUnitNr(bool groupCountsForUnit);
    int SelectedDataGroupNr(int& captureUnitNr) const;

    void StartEditing();
    void RemoveCurrent();
    IPTreeItem* RowWidget(QTreeWidgetItem* item) const;
    QLineEdit* Editor() const { return m_editor; }
    QMenu* ContextMenu() const { return m_menu; }

    static const char* const ConfirmCaptureUnitKey;
    static const char* const ConfirmDataGroupKey;

Q_SIGNALS:
    void CfgUpdated();
    void CaptureUnitSelected(qint32 captureUnitNr);
    void DataGroupSelected(qint32 captureUnitNr, qint32 dataGroupNr);
    void NrOfCaptureUnitsChanged(qint32 nr);
    void NewNrOfDataGroups(qint32 nr);

public Q_SLOTS:
    void LineEditingFinished();
    void LineEditingCancelled();
    void AddItem(const QString& name = QString());
    void RemoveItem();
    void IsItemSelected(bool& selected);
    void CanRemove(IPTreeItem* ipTreeItem, bool& canRemove);
    void CustomContextMenuRequested(const QPoint& pos);
    void ActionTriggered(QAction* action);

protected Q_SLOTS:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool StandardIp() const;
    // Tells the pages which row is selected now.
    void EmitSelectionSignals();
    int CaptureUnitRowCount() const { return topLevelItemCount() - 1; }
    QTreeWidgetItem* AddCaptureUnitRow() const { return topLevelItem(topLevelItemCount() - 1); }
    IPTreeItem* NewItemWidget(QTreeWidgetItem* item, const IPTreeItem* copy = nullptr);
    void AppendCaptureUnitRow();
    void AppendAddDataGroupRow(int captureUnitNr);
    void AppendDataGroupRow(QTreeWidgetItem* unitRow, CfgDBDataGroup* group);
    void RemoveLastCaptureUnitRow();
    void RemoveCaptureUnitRow(QTreeWidgetItem* item);
    void RemoveDataGroupRow(QTreeWidgetItem* item);
    void RefreshNames();
    void TrimToOneDataGroup();
    void SelectLastDataGroupRow();
    bool ConfirmRemove(const QString& settingsKey, const QString& what);
    bool ConfirmRemoveCaptureUnit();
    bool ConfirmRemoveDataGroup();
    // Adds a unit or a group from the edited add row; -1 at the limit.
    int AddFromRow(QTreeWidgetItem* row, const QString& name);
    // Ends an edit by taking the editor's text, as Enter does.
    void FinishEdit(const QString& text);
    QTreeWidgetItem* ItemOfWidget(const QObject* widget) const;
    QTreeWidgetItem* SelectedRow() const;
    bool IsAddRow(const QTreeWidgetItem* item) const;
    int DataGroupRowCount(const QTreeWidgetItem* unitRow) const;
    void RemoveWithChecks(QTreeWidgetItem* item, bool confirmAndRemove);
    void DeleteRow(QTreeWidgetItem* item);

    CfgDBCoreInsertion* m_coreInsertion = nullptr;
    CfgDBCaptureUnits* m_captureUnits = nullptr;
    int m_flow = 0;
    QTreeWidgetItem* m_editedItem = nullptr;
    QLineEdit* m_editor = nullptr;
    IPTreeItem m_editBackup;
    QMenu* m_menu;
    int lastAddResult = 0;
};
