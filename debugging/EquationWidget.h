// One pane of the trigger editor: the AND or the OR equation term of a
// capture unit's trigger or qualification, as a table of conditions on the
// data group's trigger signals (enable box, signal name, operation cell)
// plus an optional input made of the triggers of other capture units.
// Every edit goes straight into the project's term; the pane keeps no copy,
// so the capture configuration built later reads what the pane shows.
// GUI thread only; signals with a reference argument are answered within
// the emitting call.
#pragma once

#include "common/FloatingWidget.h"

#include <QList>
#include <QPoint>
#include <QStringList>
#include <QTableView>

#include <memory>

class CfgDB;
class CfgDBCaptureUnit;
class CfgDBCaptureUnitSignal;
class CfgDBCaptureUnits;
class CfgDBEquationSignal;
class CfgDBEquationTerm;
class CfgDBProbe;
class ClickableLabel;
class DraggableLabel;
class EquationOperation;
class QCheckBox;
class QLabel;
class QStandardItemModel;
class ScriptCmdHandler;
class chDdEquationWidget;

class EquationTableView : public QTableView
{
    Q_OBJECT
public:
    enum Column { EnableColumn = 0, NameColumn = 1, OperationColumn = 2 };

    explicit EquationTableView(QWidget* parent = nullptr);

    void InsertRow(int row, CfgDBEquationSignal* condition);
    void AppendRow(CfgDBEquationSignal* condition);
    void RemoveAllRows();
    // Removes the rows of the selected cells, from the highest row down;
    // returns those rows in that order.
    QList<int> RemoveSelectedRows();
    // Enables or disables the row's name and operation, writes the
    // condition's Enable and reports SignalsChanged.
    void SetRowEnabled(int row, bool on);
    int RowCount() const;
    CfgDBEquationSignal* RecordAt(int row) const;
    // The condition of the first row of that name, or null.
    CfgDBEquationSignal* RecordByName(const QString& name) const;
    // Whether some row's condition is on a probe of the same id.
    bool ContainsProbe(const CfgDBProbe* probe) const;
    QStringList RowNames() const;
    // Names of the rows holding selected cells, each once, in the order the
    // selection model lists the cells.
    QStringList SelectedNames() const;
    // Distinct rows of the selected cells, highest first.
    QList<int> SelectedRowsDescending() const;

    QCheckBox* EnableBoxAt(int row) const;
    QLabel* NameLabelAt(int row) const;
    EquationOperation* OperationAt(int row) const;

    // The table side of the script operations (see EquationWidget).
    int SelectRows(const QStringList& names);
    void SetSelectedEnabled(bool on);
    int SelectedEnableFlags(QList<bool>& flags) const;
    QString SelectedOperationTexts() const;
    QString SelectedRadixTexts() const;
    int SetSelectedOperation(const QString& operatorText, const QString& value1, const QString& value2);
    int SetSelectedRadixes(const QString& radix1, const QString& radix2);
    bool MissingRows(const QStringList& names, QStringList& missing) const;

Q_SIGNALS:
    void RangeOperationSelected(bool& revert);
    void SignalsChanged();

public Q_SLOTS:
    void EnableClicked(bool checked);
    void RangeOperationSelectedSlot(bool& revert);

private:
    void UnbindRow(int row);
    // Rows (in row order) whose name is among the selected names.
    QList<int> RowsOfSelectedNames() const;
    QString RowName(int row) const;

    QStandardItemModel* model = nullptr;
};

class EquationWidget : public FloatingWidget
{
    Q_OBJECT
public:
    explicit EquationWidget(QWidget* parent = nullptr);
    ~EquationWidget() override;

    QSize sizeHint() const override;
    // The capture unit at the bound position of the project's list, or
    // null.
    CfgDBCaptureUnit* BoundCaptureUnit() const;
    QString Title() override;
    void SetTitle(const QString& text);

    // Binds the pane; the table is rebuilt only by Reload.
    void SetTerm(CfgDB* root, int captureUnitIndex, int dataGroupIndex, CfgDBEquationTerm* term);
    CfgDBEquationTerm* Term() const { return term; }
    void Reload();
    // New enabled "==" conditions, values don't care, appended to the term
    // and the table; no limit and no duplicate check.
    void AppendSignals(const QList<CfgDBCaptureUnitSignal*>& signalList);
    // The bound data group's trigger signals of those names, in group order.
    void AddSignalsByName(const QStringList& names);
    bool HasSignal(const CfgDBCaptureUnitSignal* signal) const;
    void UpdateOtherCaptureUnits();
    // The other capture units used as inputs: "CU3" or the quoted display
    // name, "!" or "not " in front when inverted, blue when on a common
    // clock; joined by ", ".
    QString OtherCaptureUnitsText(bool longNames);

    EquationTableView* Table() const { return table; }

    // For the equation's script context.
    QStringList SignalRows() const { return table->RowNames(); }
    QStringList SelectedSignalNames() const { return table->SelectedNames(); }
    int SelectRows(const QStringList& names) { return table->SelectRows(names); }
    void SetSelectedEnabled(bool on) { table->SetSelectedEnabled(on); }
    int SelectedEnableFlags(QList<bool>& flags) const { return table->SelectedEnableFlags(flags); }
    QString SelectedOperationTexts() const { return table->SelectedOperationTexts(); }
    QString SelectedRadixTexts() const { return table->SelectedRadixTexts(); }
    int SetSelectedOperation(const QString& operatorText, const QString& value1, const QString& value2)
    {
        return table->SetSelectedOperation(operatorText, value1, value2);
    }
    int SetSelectedRadixes(const QString& radix1, const QString& radix2)
    {
        return table->SetSelectedRadixes(radix1, radix2);
    }
    bool MissingTriggerSignals(const QStringList& names, QStringList& missing) const;
    bool MissingRows(const QStringList& names, QStringList& missing) const { return table->MissingRows(names, missing); }
    // The equation's script context ("and" or "or"); lives as long as the pane.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void Move(QPoint tableRightMid, QPoint otherCaptureunitsRightMid);
    void AddSignals();
    void SignalsChanged();
    void RangeOperationSelected(bool& revert);
    void OtherCaptureUnits(qint32& enable);
    void SetOtherCaptureUnitsCommonClock(qint32 commonClock);
    void GetOtherCaptureUnitsCommonClock(qint32& commonClock);

public Q_SLOTS:
    void RemoveSignals();
    void RemoveAllSignals();
    void EditOtherEquation();
    void ShowLongNames(bool on);
    void on_useOtherCaptureUnits_checkBox_clicked(bool checked);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EmitMove();
    QList<CfgDBCaptureUnitSignal*> BoundTriggerSignals() const;

    QWidget* titleWidget = nullptr;
    ClickableLabel* addSignalsLabel = nullptr;
    ClickableLabel* removeSignalsLabel = nullptr;
    DraggableLabel* titleLabel = nullptr;
    EquationTableView* table = nullptr;
    QCheckBox* useOtherCheckBox = nullptr;
    ClickableLabel* editOtherLabel = nullptr;
    ClickableLabel* showLongNamesLabel = nullptr;
    QLabel* otherCaptureUnitsLabel = nullptr;

    CfgDB* root = nullptr;
    int captureUnitIndex = 0;
    int dataGroupIndex = 0;
    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBEquationTerm* term = nullptr;
    std::unique_ptr<chDdEquationWidget> scriptContext;
};
