// The value editor as the user meets it: keys typed and pasted, the edit
// ended with Return, the context menu's "all ..." entries and radix choices,
// Control shortcuts, and the pointer leaving the editor.
#include "ZarTest.h"

#include "debugging/ValueWidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QSignalSpy>

namespace {

// A value editor of that width and radix holding the text.
struct Editor
{
    ValueWidget widget;
    Editor(int width, const QString& radix, const QString& text = QString())
    {
        widget.SetWidth(width);
        widget.SetRadix(radix, false);
        widget.SetValue(text);
    }
    LineEditWithContextMenu* line() { return widget.Editor(); }
    void type(const QString& keys) { QTest::keyClicks(line(), keys); }
    void endEdit() { QTest::keyClick(line(), Qt::Key_Return); }
    void paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(line(), Qt::Key_V, Qt::ControlModifier);
    }
    // The menu entry of that text (the "Radix" submenu included).
    QAction* action(const QString& text)
    {
        QMenu* menu = line()->Menu();
        if (!menu)
            return nullptr;
        QList<QAction*> actions = menu->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions.at(i)->text() == text)
                return actions.at(i);
            if (actions.at(i)->menu())
                actions += actions.at(i)->menu()->actions();
        }
        return nullptr;
    }
    void choose(const QString& text)
    {
        QAction* entry = action(text);
        QVERIFY2(entry, qPrintable(text));
        entry->trigger();
    }
};

}  // namespace

class ValueWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Typed keys, upper-cased and filtered by the radix, then the edit ended
    // with Return, which pads on the left with "X".
    void typedAndEnded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("value");
        QTest::newRow("binary padded to the width") << 8 << "bin" << "101" << "XXXXX101";
        QTest::newRow("binary ninth key dropped") << 8 << "bin" << "101010101" << "10101010";
        QTest::newRow("binary symbols typed lower case") << 4 << "bin" << "rfbn" << "RFBN";
        QTest::newRow("binary digit of another radix dropped") << 4 << "bin" << "12" << "XXX1";
        QTest::newRow("hex padded to two digits") << 8 << "hex" << "F" << "XF";
        QTest::newRow("hex lower case entered upper") << 8 << "hex" << "a" << "XA";
        QTest::newRow("hex G dropped") << 8 << "hex" << "G" << "XX";
        QTest::newRow("hex third digit dropped") << 8 << "hex" << "123" << "12";
        QTest::newRow("hex on 9 bits gets three digits") << 9 << "hex" << "1" << "XX1";
        QTest::newRow("decimal empty becomes X") << 8 << "dec" << "" << "X";
        QTest::newRow("decimal stops once the width is held") << 8 << "dec" << "2559" << "255";
        QTest::newRow("decimal beyond the width by one key") << 8 << "dec" << "259" << "259";
        QTest::newRow("decimal letters dropped") << 8 << "dec" << "1a2" << "12";
        QTest::newRow("signed after -1 no digit") << 8 << "sdec" << "-12" << "-1";
        QTest::newRow("signed minus then digits") << 8 << "sdec" << "-5" << "-5";
        QTest::newRow("one bit takes one symbol") << 1 << "bin" << "r1" << "R";
        QTest::newRow("one bit hex takes binary symbols only") << 1 << "hex" << "a" << "X";
    }
    void typedAndEnded()
    {
        QFETCH(int, width);
        QFETCH(QString, radix);
        QFETCH(QString, keys);
        QFETCH(QString, value);
        Editor editor(width, radix);
        QSignalSpy changed(&editor.widget, &ValueWidget::ValueChanged);
        editor.type(keys);
        editor.endEdit();
        QCOMPARE(editor.widget.Value(), value);
        // The padding comes before the report.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toString(), value);
    }

    // A selection makes room: the typed key replaces it.
    void selectionReplacedWhenFull()
    {
        Editor editor(8, QStringLiteral("bin"), QStringLiteral("10101010"));
        editor.line()->setSelection(2, 1);
        editor.type(QStringLiteral("x"));
        QCOMPARE(editor.widget.Value(), QStringLiteral("10X01010"));
        QCOMPARE(editor.line()->cursorPosition(), 3);
        editor.type(QStringLiteral("1"));
        QCOMPARE(editor.widget.Value(), QStringLiteral("10X01010"));
        // Backspace and the arrows always pass.
        QTest::keyClick(editor.line(), Qt::Key_Backspace);
        QCOMPARE(editor.widget.Value(), QStringLiteral("1001010"));
    }

    // Escape and Control combinations other than the radix keys, copy and
    // paste are dropped.
    void otherKeysDropped()
    {
        Editor editor(8, QStringLiteral("bin"), QStringLiteral("0101"));
        editor.line()->selectAll();
        // As a keyboard sends Control+X: the control character as text.
        QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18)));
        QApplication::sendEvent(editor.line(), &cut);
        QCOMPARE(editor.widget.Value(), QStringLiteral("0101"));
        QTest::keyClick(editor.line(), Qt::Key_Escape);
        QCOMPARE(editor.widget.Value(), QStringLiteral("0101"));
    }

    void paste_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("value");
        QTest::newRow("hex keeps the low digits") << 8 << "hex" << "12ab34" << "34";
        QTest::newRow("binary keeps its symbols") << 8 << "bin" << "0x1f0" << "0X1F0";
        QTest::newRow("decimal drops letters") << 8 << "dec" << "1a2b3" << "123";
        QTest::newRow("decimal at most the digits of the width") << 8 << "dec" << "12345" << "345";
        QTest::newRow("signed keeps the minus") << 16 << "sdec" << "-42" << "-42";
    }
    void paste()
    {
        QFETCH(int, width);
        QFETCH(QString, radix);
        QFETCH(QString, clipboard);
        QFETCH(QString, value);
        Editor editor(width, radix);
        editor.paste(clipboard);
        QCOMPARE(editor.widget.Value(), value);
    }

    // The menu's "all ..." entries, with the radix moving where the symbol
    // cannot be shown.
    void setAll_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("newRadix");
        QTest::newRow("all 1 signed is -1") << 8 << "sdec" << "all 1" << "-1" << "sdec";
        QTest::newRow("all 1 decimal on 64 bits") << 64 << "dec" << "all 1" << "18446744073709551615" << "dec";
        QTest::newRow("all 0 decimal") << 8 << "dec" << "all 0" << "0" << "dec";
        QTest::newRow("all R decimal goes binary") << 8 << "dec" << "all R" << "RRRRRRRR" << "bin";
        QTest::newRow("all X decimal goes hex") << 8 << "dec" << "all X" << "XX" << "hex";
        QTest::newRow("all 1 hex on 6 bits") << 6 << "hex" << "all 1" << "3F" << "hex";
        QTest::newRow("all F hex goes binary") << 4 << "hex" << "all F" << "FFFF" << "bin";
        QTest::newRow("all N binary") << 3 << "bin" << "all N" << "NNN" << "bin";
    }
    void setAll()
    {
        QFETCH(int, width);
        QFETCH(QString, radix);
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QFETCH(QString, newRadix);
        Editor editor(width, radix);
        QSignalSpy changed(&editor.widget, &ValueWidget::ValueChanged);
        editor.choose(entry);
        QCOMPARE(editor.widget.Value(), value);
        QCOMPARE(editor.widget.Radix(), newRadix);
        QCOMPARE(changed.last().at(0).toString(), value);
    }

    // A one-bit editor offers the seven symbols alone, and its radix stays.
    void oneBitMenu()
    {
        Editor editor(1, QStringLiteral("bin"), QStringLiteral("0"));
        QStringList texts;
        for (QAction* action : editor.line()->Menu()->actions())
            texts << action->text();
        QCOMPARE(texts, QStringList({"X", "0", "1", "R", "F", "B", "N"}));
        editor.choose(QStringLiteral("F"));
        QCOMPARE(editor.widget.Value(), QStringLiteral("F"));
        QCOMPARE(editor.widget.Radix(), QStringLiteral("bin"));
        // The shortcut still switches the radix, where the value can go
        // (a falling edge is no hexadecimal digit).
        QTest::keyClick(editor.line(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(editor.widget.Radix(), QStringLiteral("bin"));
        editor.choose(QStringLiteral("R"));
        QTest::keyClick(editor.line(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(editor.widget.Radix(), QStringLiteral("hex"));
        QCOMPARE(editor.widget.Value(), QStringLiteral("R"));
    }

    // Radix changes from the menu and the shortcuts convert the text; a
    // value the new radix cannot express stays as it is, with its radix.
    void radixSwitch_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("newRadix");
        QTest::newRow("binary to hex") << 8 << "bin" << "00101111" << "Hexadecimal" << 0 << "2F" << "hex";
        QTest::newRow("mixed nibble stays binary") << 8 << "bin" << "XXXXX101" << "Hexadecimal" << 0 << "XXXXX101"
                                                   << "bin";
        QTest::newRow("hex to signed") << 8 << "hex" << "FF" << "Signed Decimal" << 0 << "-1" << "sdec";
        QTest::newRow("decimal X stays decimal") << 8 << "dec" << "X" << "" << int(Qt::Key_H) << "X" << "dec";
        QTest::newRow("signed to decimal by Control+D") << 16 << "sdec" << "-1" << "" << int(Qt::Key_D) << "65535"
                                                        << "dec";
        QTest::newRow("decimal to binary by Control+B") << 8 << "dec" << "5" << "" << int(Qt::Key_B) << "00000101"
                                                        << "bin";
    }
    void radixSwitch()
    {
        QFETCH(int, width);
        QFETCH(QString, radix);
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(QString, value);
        QFETCH(QString, newRadix);
        Editor editor(width, radix, text);
        QSignalSpy radixes(&editor.widget, &ValueWidget::RadixChanged);
        if (key)
            QTest::keyClick(editor.line(), Qt::Key(key), Qt::ControlModifier);
        else
            editor.choose(entry);
        QCOMPARE(editor.widget.Value(), value);
        QCOMPARE(editor.widget.Radix(), newRadix);
        QCOMPARE(radixes.count(), newRadix == radix ? 0 : 1);
    }

    void radixSwitchResults()
    {
        Editor editor(8, QStringLiteral("bin"), QStringLiteral("XXXXX101"));
        QSignalSpy changed(&editor.widget, &ValueWidget::ValueChanged);
        QCOMPARE(editor.widget.RadixChangedSlot(QStringLiteral("hex")), -3);
        QCOMPARE(editor.widget.RadixChangedSlot(QStringLiteral("bin")), 0);
        QCOMPARE(changed.count(), 0);
        Editor wide(65, QStringLiteral("dec"), QStringLiteral("5"));
        QCOMPARE(wide.widget.RadixChangedSlot(QStringLiteral("hex")), -2);
        QCOMPARE(wide.widget.Radix(), QStringLiteral("dec"));
        // Loading a stored value: no conversion.
        Editor loaded(8, QStringLiteral("bin"), QStringLiteral("FF"));
        QCOMPARE(loaded.widget.SetRadix(QStringLiteral("hex"), false), 0);
        QCOMPARE(loaded.widget.Value(), QStringLiteral("FF"));
    }

    // The radix is drawn in the editor's corner with room kept for it.
    void radixShownAndRoomKept()
    {
        Editor editor(8, QStringLiteral("hex"), QStringLiteral("AB"));
        QVERIFY(editor.line()->textMargins().right() > 6);
        QCOMPARE(editor.line()->textMargins().left(), 3);
        QCOMPARE(editor.line()->contextMenuPolicy(), Qt::CustomContextMenu);
        LineEditWithContextMenu fresh;
        QCOMPARE(fresh.contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(fresh.Radix(), QStringLiteral("bin"));
    }

    void leavingReportsTheValue()
    {
        Editor editor(8, QStringLiteral("hex"), QStringLiteral("1F"));
        QSignalSpy changed(&editor.widget, &ValueWidget::ValueChanged);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&editor.widget, &leave);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("1F"));
    }

    void padRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("radix");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        QTest::newRow("hex 9 bits") << "1" << "hex" << 9 << "XX1";
        QTest::newRow("empty radix reads binary") << "1" << "" << 3 << "XX1";
        QTest::newRow("longer text kept") << "12345" << "hex" << 8 << "12345";
        QTest::newRow("decimal text kept") << "7" << "dec" << 8 << "7";
        QTest::newRow("one bit empty") << "" << "hex" << 1 << "X";
        QTest::newRow("unknown radix kept") << "" << "oct" << 8 << "";
    }
    void padRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, radix);
        QFETCH(int, width);
        QFETCH(QString, padded);
        QCOMPARE(ValueRadix::Pad(text, radix, width), padded);
    }
};

ZAR_TEST(ValueWidgetTest)
#include "tst_valuewidget.moc"
