#include "NrOfItemsLineEdit.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QSignalBlocker>

NrOfItemsLineEdit::NrOfItemsLineEdit(QWidget* parent) : QLineEdit(parent) {}

void NrOfItemsLineEdit::SetMaximum(int value)
{
    maximum = value;
    // The previous validator goes with its replacement's installation.
    delete validator();
    setValidator(new QIntValidator(1, value, this));
}

void NrOfItemsLineEdit::SetRange(int low, int high)
{
    rangeLow = low;
    rangeHigh = high;
}

void NrOfItemsLineEdit::SetValue(int value)
{
    if (format.isEmpty())
        return;
    editing = false;
    Q_EMIT ValueChanged(value);
    const QSignalBlocker blocker(this);
    if (maximum != -1)
        setText(format.arg(value).arg(maximum));
    else if (rangeLow == -1 || rangeHigh == -1)
        setText(QString::number(value));
    else
        setText(format.arg(value).arg(rangeLow).arg(rangeHigh));
}

int NrOfItemsLineEdit::Value() const
{
    const QString current = text();
    const int space = current.indexOf(QLatin1Char(' '));
    return (space >= 0 ? current.left(space) : current).toInt();
}

int NrOfItemsLineEdit::TypedValue() const
{
    return text().toInt();
}

void NrOfItemsLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (editing) {
            SetValue(TypedValue());
            Q_EMIT editingFinished();
        }
        clearFocus();
        // The value was taken above: the base's own editingFinished would
        // hand it to the page a second time.
        const QSignalBlocker blocker(this);
        QLineEdit::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void NrOfItemsLineEdit::focusInEvent(QFocusEvent* event)
{
    {
        const QSignalBlocker blocker(this);
        setText(QString::number(Value()));
    }
    editing = true;
    QLineEdit::focusInEvent(event);
}

void NrOfItemsLineEdit::focusOutEvent(QFocusEvent* event)
{
    if (editing) {
        SetValue(TypedValue());
        Q_EMIT editingFinished();
    }
    const QSignalBlocker blocker(this);
    QLineEdit::focusOutEvent(event);
}
