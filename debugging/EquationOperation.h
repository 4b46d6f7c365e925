// The operation cell of one condition row of the trigger equation editor:
// an operator box and one value, or two values for the two range operators,
// each in a value editor with its radix. Bound to one condition record, it
// writes every change of operator, value or radix straight into it.
// Choosing a range operator asks the table and the equation pair for
// permission (RangeOperationSelected) and falls back to "==" with a warning
// when it is refused. GUI thread only.
#pragma once

#include <QList>
#include <QWidget>

class CfgDBEquationSignal;
class QComboBox;
class QLabel;
class ValueWidget;

class EquationOperation : public QWidget
{
    Q_OBJECT
public:
    explicit EquationOperation(QWidget* parent = nullptr);

    // Binds and loads the cell; the condition is not owned. Null unbinds:
    // the cell then writes nowhere.
    void SetSignal(CfgDBEquationSignal* condition);
    CfgDBEquationSignal* Signal() const { return condition; }
    // The operators whose bit is set (bit n for code n), in code order.
    void FillOperators(int allowedOperations);

    bool IsRangeOperation() const;
    QString OperatorText() const;
    // 0 when an entry of exactly that text is now selected, -1 otherwise.
    int SelectOperator(const QString& text);
    // Value and radix of value 1 (index 0) or 2 (index 1); empty otherwise.
    QString Value(int index) const;
    QString Radix(int index) const;
    // The text padded with "X" to the value's width in its radix, then
    // entered as if typed and the edit ended. Returns 0.
    int SetValue(int index, const QString& text);
    // Changes the radix with conversion; a failed conversion changes
    // nothing. Returns 0.
    int SetRadix(int index, const QString& radix);

    QComboBox* OperatorBox() const { return operatorBox; }
    ValueWidget* ValueEditor(int index) const;

Q_SIGNALS:
    void RangeOperationSelected(bool& revert);

public Q_SLOTS:
    void OperationChanged(qint32 index);
    void Value1Changed(QString value);
    void Value1RadixChanged(QString radix);
    void Value2Changed(QString value);
    void Value2RadixChanged(QString radix);

private:
    void ShowRange(int code);

    QComboBox* operatorBox = nullptr;
    QLabel* rangeLabel1 = nullptr;
    ValueWidget* value1 = nullptr;
    QLabel* rangeLabel2 = nullptr;
    ValueWidget* value2 = nullptr;
    QLabel* rangeLabel3 = nullptr;
    CfgDBEquationSignal* condition = nullptr;  // not owned
    QList<int> codes;
};
