// A line edit for a count of items: while not edited it shows the count in a
// display format ("%1 (Range : %2 to %3)", "%1 out of max. %2"), while the
// user edits it only the bare number. Return, Enter or leaving the field
// takes the typed number once.
#pragma once

#include <QLineEdit>

class NrOfItemsLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NrOfItemsLineEdit(QWidget* parent = nullptr);

    // "%1" the value, "%2" the maximum or the range's low end, "%3" its high
    // end. Without a format SetValue does nothing.
    void SetFormat(const QString& text) { format = text; }
    // Also installs a validator from 1 to the maximum.
    void SetMaximum(int value);
    void SetRange(int low, int high);
    // Shows the value in the format and emits ValueChanged.
    void SetValue(int value);
    // The number before the first space of the text; 0 when it does not read.
    int Value() const;
    bool IsEditing() const { return editing; }

Q_SIGNALS:
    void ValueChanged(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The whole text as a number, 0 when it does not read.
    int TypedValue() const;

    bool editing = false;
    int maximum = -1;
    int rangeLow = -1;
    int rangeHigh = -1;
    QString format;
};
