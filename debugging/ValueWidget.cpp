#include "ValueWidget.h"

#include "RadixDigits.h"

#include <QAction>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString Bin = QStringLiteral("bin");
const QString Dec = QStringLiteral("dec");
const QString Sdec = QStringLiteral("sdec");
const QString Hex = QStringLiteral("hex");

QFont RadixFont(const QFont& base)
{
    QFont font(base);
    font.setPointSize(8);
    return font;
}

// 2^width - 1 in unsigned decimal, 64 bits at most.
QString AllOnesDecimal(int width)
{
    const quint64 value = width >= 64 ? ~quint64(0) : (quint64(1) << qMax(width, 0)) - 1;
    return QString::number(value);
}

}  // namespace

namespace ValueRadix {

int Convert(const RadixDigits& d, const QString& from, const QString& to, const QString& text, QString& result,
            int width)
{
    result = text;
    if (from == Bin) {
        if (to == Dec)
            return d.BinToDec(text, result, width);
        if (to == Sdec)
            return d.BinToSdec(text, result, width);
        if (to == Hex)
            return d.BinToHex(text, result, width);
    } else if (from == Dec) {
        if (to == Bin)
            return d.DecToBin(text, result, width);
        if (to == Sdec)
            return d.DecToSdec(text, result, width);
        if (to == Hex)
            return d.DecToHex(text, result, width);
    } else if (from == Sdec) {
        if (to == Bin)
            return d.SdecToBin(text, result, width);
        if (to == Dec)
            return d.SdecToDec(text, result, width);
        if (to == Hex)
            return d.SdecToHex(text, result, width);
    } else if (from == Hex) {
        if (to == Bin)
            return d.HexToBin(text, result, width);
        if (to == Dec)
            return d.HexToDec(text, result, width);
        if (to == Sdec)
            return d.HexToSdec(text, result, width);
    }
    return 0;
}

QString Pad(const QString& text, const QString& radix, int width)
{
    const QString r = radix.isEmpty() ? Bin : radix;
    int length = text.size();
    if (width == 1 || r == Dec || r == Sdec)
        length = text.isEmpty() ? 1 : text.size();
    else if (r == Bin)
        length = width;
    else if (r == Hex)
        length = (width + 3) / 4;
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), QLatin1Char('X')) + text;
}

QString AllowedCharacters(const QString& radix, int width)
{
    const RadixDigits digits;
    const QString r = radix.isEmpty() ? Bin : radix;
    if (r == Bin || width == 1)
        return digits.Digits(RadixDigits::BinWithSymbols);
    if (r == Dec)
        return digits.Digits(RadixDigits::Decimal);
    if (r == Sdec)
        return digits.Digits(RadixDigits::SignedDecimal);
    if (r == Hex)
        return digits.Digits(RadixDigits::HexWithSymbols);
    return QString();
}

int MaxLength(const QString& radix, int width)
{
    const QString r = radix.isEmpty() ? Bin : radix;
    if (r == Bin)
        return width;
    if (width == 1)
        return 1;
    if (r == Dec || r == Sdec)
        return AllOnesDecimal(width).size();
    if (r == Hex)
        return (width + 3) / 4;
    return 0;
}

}  // namespace ValueRadix

LineEditWithRadix::LineEditWithRadix(QWidget* parent)
    : QLineEdit(parent)
{
    setTextMargins(3, 0, 0, 0);
    setStyleSheet(QStringLiteral("QLineEdit { border : 0px;}"));
}

QString LineEditWithRadix::Radix() const
{
    return radix.isEmpty() ? Bin : radix;
}

void LineEditWithRadix::SetRadix(const QString& code)
{
    radix = code;
    const QFontMetrics metrics(RadixFont(font()));
    const QMargins margins = textMargins();
    setTextMargins(margins.left(), margins.top(), metrics.boundingRect(code).width() + 6, margins.bottom());
    update();
}

void LineEditWithRadix::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (radix.isEmpty())
        return;
    QPainter painter(this);
    const QFont small = RadixFont(font());
    painter.setFont(small);
    painter.setPen(Qt::gray);
    const int codeWidth = QFontMetrics(small).boundingRect(radix).width();
    painter.drawText(QPoint(width() - (codeWidth + 4) - 1, height() - 1), radix);
}

LineEditWithContextMenu::LineEditWithContextMenu(QWidget* parent)
    : LineEditWithRadix(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::editingFinished, this, &LineEditWithContextMenu::EditingFinished);
}

void LineEditWithContextMenu::SetWidth(int bits)
{
    width = bits;
    setContextMenuPolicy(Qt::CustomContextMenu);
    delete menu;
    menu = new QMenu(this);
    connect(menu, &QMenu::triggered, this, &LineEditWithContextMenu::ActionTriggered);
    static const char* const symbols[] = {"X", "0", "1", "R", "F", "B", "N"};
    for (const char* symbol : symbols) {
        const QString text = width == 1 ? QLatin1String(symbol) : QStringLiteral("all ") + QLatin1String(symbol);
        menu->addAction(text)->setData(width == 1 ? SingleSymbol : AllSymbol);
    }
    if (width == 1)
        return;
    menu->addSeparator();
    QMenu* radixMenu = menu->addMenu(QStringLiteral("Radix"));
    for (const char* name : {"Binary", "Decimal", "Signed Decimal", "Hexadecimal"})
        radixMenu->addAction(QLatin1String(name))->setData(RadixChoice);
}

void LineEditWithContextMenu::ActionTriggered(QAction* action)
{
    const QString text = action->text();
    switch (action->data().toInt()) {
    case SingleSymbol:
        Q_EMIT SetAll(text);
        break;
    case AllSymbol:
        Q_EMIT SetAll(text.right(1));
        break;
    case RadixChoice: {
        QString code;
        if (text == QLatin1String("Binary"))
            code = Bin;
        else if (text == QLatin1String("Decimal"))
            code = Dec;
        else if (text == QLatin1String("Signed Decimal"))
            code = Sdec;
        else if (text == QLatin1String("Hexadecimal"))
            code = Hex;
        Q_EMIT RadixChanged(code);
        break;
    }
    default:
        break;
    }
}

void LineEditWithContextMenu::EditingFinished()
{
    const QString padded = ValueRadix::Pad(text(), Radix(), width);
    if (padded != text())
        setText(padded);
}

void LineEditWithContextMenu::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        if (menu)
            menu->exec(event->globalPos());
        return;
    }
    LineEditWithRadix::mousePressEvent(event);
}

int LineEditWithContextMenu::BitsHeld() const
{
    const QString r = Radix();
    const QString value = text();
    if (r == Bin || width == 1)
        return value.size();
    const RadixDigits digits;
    QString binary;
    int bits = 0;
    if (r == Dec)
        return digits.DecToBin(value, binary, width, &bits) == 0 ? bits : 0;
    if (r == Sdec)
        return digits.SdecToBin(value, binary, width, &bits) == 0 ? bits : 0;
    if (r == Hex)
        return 4 * value.size();
    return 0;
}

void LineEditWithContextMenu::PasteFiltered()
{
    paste();
    QString value = text();
    if (value.isEmpty())
        return;
    value = value.toUpper();
    const QString allowed = ValueRadix::AllowedCharacters(Radix(), width);
    QString kept;
    for (const QChar c : value)
        if (allowed.contains(c))
            kept.append(c);
    const int most = ValueRadix::MaxLength(Radix(), width);
    if (kept.size() > most)
        kept = kept.right(qMax(most, 0));
    setText(kept);
}

void LineEditWithContextMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_B:
            Q_EMIT RadixChanged(Bin);
            return;
        case Qt::Key_D:
            Q_EMIT RadixChanged(Dec);
            return;
        case Qt::Key_S:
            Q_EMIT RadixChanged(Sdec);
            return;
        case Qt::Key_H:
            Q_EMIT RadixChanged(Hex);
            return;
        case Qt::Key_V:
            PasteFiltered();
            return;
        case Qt::Key_C:
            LineEditWithRadix::keyPressEvent(event);
            return;
        default:
            break;
        }
    }
    const QString typed = event->text().toUpper();
    const bool allowed = !typed.isEmpty() && ValueRadix::AllowedCharacters(Radix(), width).contains(typed);
    const bool room = BitsHeld() < width || hasSelectedText();
    bool navigation = false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        navigation = true;
        break;
    default:
        break;
    }
    if (!navigation && !(allowed && room)) {
        event->accept();
        return;
    }
    const int position = hasSelectedText() ? selectionStart() : cursorPosition();
    LineEditWithRadix::keyPressEvent(event);
    if (!navigation) {
        setText(text().toUpper());
        setCursorPosition(position + 1);
    }
}

ValueWidget::ValueWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editor = new LineEditWithContextMenu(this);
    layout->addWidget(editor);
    connect(editor, &QLineEdit::editingFinished, this, &ValueWidget::EditingFinished);
    connect(editor, &LineEditWithContextMenu::SetAll, this, &ValueWidget::SetAllSlot);
    connect(editor, &LineEditWithContextMenu::RadixChanged, this, [this](const QString& radix) {
        RadixChangedSlot(radix, true);
    });
}

void ValueWidget::SetWidth(int bits)
{
    width = bits;
    editor->SetWidth(bits);
}

QString ValueWidget::Radix() const
{
    return editor->Radix();
}

int ValueWidget::SetRadix(const QString& radix, bool convert)
{
    return RadixChangedSlot(radix, convert);
}

void ValueWidget::SetValue(const QString& text)
{
    editor->setText(text);
}

QString ValueWidget::Value() const
{
    return editor->text();
}

void ValueWidget::EditingFinished()
{
    Q_EMIT ValueChanged(editor->text());
}

int ValueWidget::RadixChangedSlot(QString radix, bool convert)
{
    if (radix == Radix())
        return 0;
    QString text = editor->text();
    if (convert) {
        const RadixDigits digits;
        QString converted;
        const int result = ValueRadix::Convert(digits, Radix(), radix, text, converted, width);
        if (result != 0)
            return result;
        text = converted;
    }
    editor->SetRadix(radix);
    editor->setText(text);
    editor->clearFocus();
    Q_EMIT RadixChanged(radix);
    Q_EMIT ValueChanged(editor->text());
    return 0;
}

void ValueWidget::SetAllSlot(QString value)
{
    const RadixDigits digits;
    QString radix = Radix();
    QString text;
    for (bool chosen = false; !chosen;) {
        chosen = true;
        if (radix == Bin) {
            text = value.repeated(qMax(width, 0));
        } else if (radix == Dec || radix == Sdec) {
            if (value == QLatin1String("0") || value == QLatin1String("1")) {
                text = value == QLatin1String("0") ? QStringLiteral("0") : AllOnesDecimal(width);
                QString signedText;
                if (radix == Sdec && digits.DecToSdec(text, signedText, width) == 0)
                    text = signedText;
            } else {
                radix = Hex;
                chosen = false;
            }
        } else if (radix == Hex) {
            if (value == QLatin1String("0") || value == QLatin1String("1") || value == QLatin1String("X")) {
                digits.BinToHex(value.repeated(qMax(width, 0)), text, width);
            } else {
                radix = Bin;
                chosen = false;
            }
        } else {
            text.clear();
        }
    }
    if (width > 1 && radix != Radix() && RadixChangedSlot(radix, true) != 0)
        RadixChangedSlot(radix, false);
    editor->setText(text);
    Q_EMIT ValueChanged(text);
}

void ValueWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    Q_EMIT ValueChanged(editor->text());
}
