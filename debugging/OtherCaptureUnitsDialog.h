// "Triggers From Other Capture Units": which other capture units of the IP
// feed one equation term as inputs (cross-unit triggering), which of these
// inputs are negated, and which units share a common clock with this one.
// Enable and invert belong to the term; the common-clock mask belongs to
// the whole capture unit and travels through the two CommonClock signals.
// Every other capture unit has a row, so each row is read back for the unit
// it shows. Nothing is written before Done.
#pragma once

#include <QDialog>

class CfgDBCaptureUnits;
class CfgDBEquationTerm;
class QCheckBox;
class QStandardItemModel;
class QTableView;

class OtherCaptureUnitsDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { NumberColumn = 0, NameColumn, EnableColumn, InvertColumn, CommonClockColumn };

    explicit OtherCaptureUnitsDialog(QWidget* parent = nullptr);

    // otherEquation: whether the other equation of the pair uses other
    // capture units (0 or 1); it does not change the rows.
    void Init(int ownIndex, CfgDBCaptureUnits* units, CfgDBEquationTerm* term, int otherEquation);

    QTableView* Table() const { return tableView; }
    // The check box of a row's column (Enable, Invert, Common Clock).
    QCheckBox* CheckBoxAt(int row, int column) const;

Q_SIGNALS:
    void SetOtherCaptureUnitsCommonClock(qint32 commonClock);
    void GetOtherCaptureUnitsCommonClock(qint32& commonClock);

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_done_pushButton_clicked();

private:
    void Fill();
    void AddRow(int index, bool enable, bool invert, bool commonClock);
    void Save();
    // The capture-unit indexes with a row, in row order.
    QList<int> ListedUnits() const;

    QTableView* tableView = nullptr;
    int ownIndex = -1;
    CfgDBCaptureUnits* units = nullptr;  // not owned
    CfgDBEquationTerm* term = nullptr;   // not owned
    int otherEquation = 0;
    QStandardItemModel* model = nullptr;
};
