// The table of one data group in the probe remapping dialog: one row per
// signal of the group, showing its probe. Probes are grouped into buses,
// buses split into their bits, probes renamed and default names restored,
// each operation driven either by the selection (buttons, context menu,
// Ctrl+B and Ctrl+S) or by row numbers (scripts and the remapping file).
// The table edits the dialog's copy of the project only; nothing reaches
// the project before the dialog commits. GUI thread only.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QMenu>
#include <QString>
#include <QTableView>
#include <QVector>

#include <optional>

class CfgDBCoreInsertion;
class CfgDBDataGroup;
class CfgDBDesignDebugging;
class CfgDBProbesDictionary;

// Action codes, also the bits of the valid-action mask.
namespace RemapAction {
enum : int { MakeBus = 1, SplitBus = 2, Rename = 4, Restore = 8 };
}

// One row as a plain record.
struct RemapProbeEntry
{
    QString name;
    int width = 0;      // bits: 1 for a single probe, more for a bus
    int bitOffset = 0;  // sum of the widths of the rows above
    bool trigger = false;
    bool data = false;
};

class RemapDataGroupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { TypeColumn = 0, OffsetColumn = 1, NameColumn = 2, WidthColumn = 3 };

    explicit RemapDataGroupModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetDataGroup(CfgDBProbesDictionary* dictionary, CfgDBDataGroup* group);
    CfgDBDataGroup* DataGroup() const { return group; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // An edit of the Name column renames the row's dictionary probe (for
    // every signal on it); no other check.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Brackets for the table's edits of the group.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

private:
    CfgDBProbesDictionary* dictionary = nullptr;  // not owned
    CfgDBDataGroup* group = nullptr;              // not owned
};

class RemapDataGroupTable : public QTableView
{
    Q_OBJECT
public:
    explicit RemapDataGroupTable(QWidget* parent = nullptr);
    ~RemapDataGroupTable() override;

    // Binds the copy's dictionary, core insertion (which reaches every
    // capture unit, for pruning probes) and the group shown. The design
    // debugging section of the same copy, when given, loses its trigger
    // conditions on a probe that a restore deletes, so none is left
    // pointing at a freed probe.
    void SetDataGroup(CfgDBProbesDictionary* dictionary, CfgDBCoreInsertion* coreInsertion, CfgDBDataGroup* group,
                      CfgDBDesignDebugging* designDebugging = nullptr);
    CfgDBDataGroup* DataGroup() const { return group; }
    RemapDataGroupModel* Model() const { return model; }
    QMenu* Menu() { return &menu; }

    // Selection-driven.
    void MakeBusFromSelection();
    void SplitSelection();
    void RenameSelection();
    // Indices not given are asked through the Get signals.
    void RestoreSelection(std::optional<int> captureUnitIndex = std::nullopt,
                          std::optional<int> dataGroupIndex = std::nullopt);
    // Runs the action of the code when the present selection allows it.
    void DoAction(int code);
    int ValidActions() const { return validActions; }
    // Recomputes the mask and tells the feedback line.
    void UpdateValidActions();
    // The selected rows (every cell selected), distinct and ascending.
    QList<int> SelectedRows() const;

    // Row-driven: 0, RemapCode::RangeHoldsBus or RemapCode::RowOutside.
    // A refused call changes nothing.
    quint32 MakeBusAt(int firstRow, int rowCount, const QString& busName, QString* outBusName = nullptr);
    quint32 RenameAt(int row, const QString& name);
    quint32 RestoreAt(int row, int captureUnitIndex, int dataGroupIndex, QString* outName = nullptr);
    quint32 SplitBusAt(int row);
    // Selects every row and restores them with the indices of the Get signals.
    void RestoreAll();

    // One entry per row, in row order.
    void ProbeEntries(QVector<RemapProbeEntry>& entries) const;
    // The answers of the Get signals; -1 when nobody answers.
    int CurrentCaptureUnitIndex();
    int CurrentDataGroupIndex();

Q_SIGNALS:
    void UserFeedback(QString feedback);
    void ValidActionsChanged();
    void GetCurrentDataGroupIndex(qint32& index);
    void GetCurrentCaptureUnitIndex(qint32& index);

public Q_SLOTS:
    void ActionTriggeredSlot(QAction* action);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    // The core of both make-bus drivers: rows f to f + n - 1 become one bus.
    void MakeBus(int firstRow, int rowCount, const QString& busName, QString* outBusName);
    bool IsRow(int row) const;
    bool IsBusRow(int row) const;
    void SelectRow(int row);

    RemapDataGroupModel* model;  // child of the view, outlives its use
    QMenu menu;
    QHash<int, QAction*> actions;
    CfgDBProbesDictionary* dictionary = nullptr;       // not owned
    CfgDBCoreInsertion* coreInsertion = nullptr;       // not owned
    CfgDBDesignDebugging* designDebugging = nullptr;   // not owned
    CfgDBDataGroup* group = nullptr;                   // not owned
    int validActions = 0;
    bool firstResize = true;
};
