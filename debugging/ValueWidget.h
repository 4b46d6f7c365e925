// The value editor of a trigger or qualification condition: a borderless
// line edit that shows its radix in its lower right corner, takes only the
// characters of its radix (typed or pasted), pads the value on the left with
// "X" (don't care) when editing ends, and offers a menu that sets every bit
// to one symbol or switches the radix, converting the text (RadixDigits).
// The condition row reads the value back from ValueWidget::ValueChanged.
// GUI thread only.
#pragma once

#include <QLineEdit>
#include <QWidget>

class QAction;
class QMenu;
class RadixDigits;

namespace ValueRadix {

// The conversion of a value text between two of the radix codes "bin",
// "dec", "sdec" and "hex" (result codes of RadixDigits). A pair with
// another code keeps the text and gives 0.
int Convert(const RadixDigits& digits, const QString& from, const QString& to, const QString& text,
            QString& result, int width);
// The text padded on the left with "X" as an ended edit leaves it: one "X"
// for an empty 1-bit, decimal or signed decimal value, up to the width for
// binary, up to (width + 3) / 4 digits for hexadecimal; longer text and
// other radixes unchanged. An empty radix reads as "bin".
QString Pad(const QString& text, const QString& radix, int width);
// The characters a value of that radix and width may hold: the binary set
// with symbols for "bin" or width 1, the decimal sets, the hexadecimal set
// with symbols; empty for another radix.
QString AllowedCharacters(const QString& radix, int width);
// The most characters a value may hold: the width for binary, 1 for width
// 1, the decimal digits of 2^width - 1 for both decimal radixes, (width +
// 3) / 4 for hexadecimal, 0 otherwise.
int MaxLength(const QString& radix, int width);

}  // namespace ValueRadix

class LineEditWithRadix : public QLineEdit
{
    Q_OBJECT
public:
    explicit LineEditWithRadix(QWidget* parent = nullptr);

    // The radix code, "bin" while none is set.
    QString Radix() const;
    // Stores the code and makes room for it on the right.
    void SetRadix(const QString& code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString radix;
};

class LineEditWithContextMenu : public LineEditWithRadix
{
    Q_OBJECT
public:
    // Kinds carried by the menu's actions.
    enum ActionKind { SingleSymbol = 0, AllSymbol = 1, RadixChoice = 2 };

    explicit LineEditWithContextMenu(QWidget* parent = nullptr);

    int Width() const { return width; }
    // Stores the width and builds a fresh menu for it.
    void SetWidth(int bits);
    QMenu* Menu() const { return menu; }

Q_SIGNALS:
    void SetAll(QString value);
    void RadixChanged(QString newRadix);

public Q_SLOTS:
    void ActionTriggered(QAction* action);
    // Pads the value on the left with "X" (ValueRadix::Pad).
    void EditingFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The bits the present text already holds in the radix.
    int BitsHeld() const;
    void PasteFiltered();

    QMenu* menu = nullptr;
    int width = 0;
};

class ValueWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ValueWidget(QWidget* parent = nullptr);

    int Width() const { return width; }
    void SetWidth(int bits);
    QString Radix() const;
    // RadixChangedSlot with both arguments: without conversion the text
    // stays as it is (a stored value loaded with its radix).
    int SetRadix(const QString& radix, bool convert);
    // Puts the text into the editor; no signal.
    void SetValue(const QString& text);
    QString Value() const;
    LineEditWithContextMenu* Editor() const { return editor; }

Q_SIGNALS:
    void ValueChanged(QString value);
    void RadixChanged(QString radix);

public Q_SLOTS:
    // Reports the current text.
    void EditingFinished();
    // Every bit to one symbol ("X", "0", "1", "R", "F", "B", "N"); the radix
    // moves to one that can show it when the width is above 1.
    void SetAllSlot(QString value);
    // 0 when switched (or already in that radix); the conversion's code, with
    // text and radix unchanged, when the text cannot be converted.
    int RadixChangedSlot(QString radix, bool convert = true);

protected:
    void leaveEvent(QEvent* event) override;

private:
    LineEditWithContextMenu* editor = nullptr;
    int width = 0;
};
