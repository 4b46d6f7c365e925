// The count line edit as the user meets it: the decorated text while the
// field is not edited, the bare number while it is, and the value taken
// once by Return or by leaving the field.
#include "ZarTest.h"

#include "coreinsertion/NrOfItemsLineEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QValidator>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window with the count field and a second field to move the focus to.
struct CountWindow
{
    CountWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        count = new NrOfItemsLineEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(count);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
    }

    QWidget window;
    NrOfItemsLineEdit* count;
    QLineEdit* other;
};

}  // namespace

class NrOfItemsLineEditTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void displayText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("text");
        QTest::newRow("range") << "%1 (Range : %2 to %3)" << -1 << 1 << 64 << "12 (Range : 1 to 64)";
        QTest::newRow("a maximum wins over a range") << "%1 out of max. %2" << 32 << 1 << 64 << "12 out of max. 32";
        QTest::newRow("no range: the bare number") << "%1 (Range : %2 to %3)" << -1 << -1 << 64 << "12";
    }
    void displayText()
    {
        QFETCH(QString, format);
        QFETCH(int, maximum);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, text);
        NrOfItemsLineEdit edit;
        edit.SetFormat(format);
        if (maximum != -1)
            edit.SetMaximum(maximum);
        edit.SetRange(low, high);
        QSignalSpy changed(&edit, &NrOfItemsLineEdit::ValueChanged);
        QSignalSpy textEdited(&edit, &QLineEdit::textChanged);
        edit.SetValue(12);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.Value(), 12);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(textEdited.size(), 0);
    }

    void withoutFormatNothingHappens()
    {
        NrOfItemsLineEdit edit;
        edit.setText(QStringLiteral("7"));
        QSignalSpy changed(&edit, &NrOfItemsLineEdit::ValueChanged);
        edit.SetValue(12);
        QCOMPARE(edit.text(), QStringLiteral("7"));
        QCOMPARE(changed.size(), 0);
    }

    void focusShowsTheBareNumber()
    {
        CountWindow f;
        f.count->SetFormat(QStringLiteral("%1 (Range : %2 to %3)"));
        f.count->SetRange(1, 64);
        f.count->SetValue(12);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.count->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return f.count->hasFocus(); }));
        QCOMPARE(f.count->text(), QStringLiteral("12"));
        f.other->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return f.other->hasFocus(); }));
        QCOMPARE(f.count->text(), QStringLiteral("12 (Range : 1 to 64)"));
    }

    void returnTakesTheTypedNumberOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter of the keypad") << int(Qt::Key_Enter);
    }
    void returnTakesTheTypedNumberOnce()
    {
        QFETCH(int, key);
        CountWindow f;
        f.count->SetFormat(QStringLiteral("%1 (Range : %2 to %3)"));
        f.count->SetRange(1, 64);
        f.count->SetValue(12);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.count->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return f.count->hasFocus(); }));
        QSignalSpy changed(f.count, &NrOfItemsLineEdit::ValueChanged);
        QSignalSpy finished(f.count, &QLineEdit::editingFinished);
        f.count->selectAll();
        QTest::keyClicks(f.count, QStringLiteral("40"));
        QTest::keyClick(f.count, Qt::Key(key));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 40);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!f.count->hasFocus());
        QCOMPARE(f.count->text(), QStringLiteral("40 (Range : 1 to 64)"));
        f.other->setFocus();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(finished.size(), 1);
    }

    void leavingTheFieldTakesANonNumberAsZero()
    {
        CountWindow f;
        f.count->SetFormat(QStringLiteral("%1 out of max. %2"));
        f.count->SetMaximum(32);
        f.count->setValidator(nullptr);
        f.count->SetValue(3);
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.count->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return f.count->hasFocus(); }));
        QSignalSpy changed(f.count, &NrOfItemsLineEdit::ValueChanged);
        QSignalSpy finished(f.count, &QLineEdit::editingFinished);
        f.count->selectAll();
        QTest::keyClicks(f.count, QStringLiteral("abc"));
        f.other->setFocus();
        QVERIFY(ZarTest::WaitFor([&] { return !f.count->hasFocus(); }));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toInt(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(f.count->text(), QStringLiteral("0 out of max. 32"));
    }

    void maximumValidatorRefusesZero()
    {
        NrOfItemsLineEdit edit;
        edit.SetMaximum(16);
        int pos = 0;
        QString zero = QStringLiteral("0");
        QString sixteen = QStringLiteral("16");
        QVERIFY(edit.validator()->validate(zero, pos) != QValidator::Acceptable);
        QCOMPARE(edit.validator()->validate(sixteen, pos), QValidator::Acceptable);
        edit.SetMaximum(8);
        QVERIFY(edit.validator()->validate(sixteen, pos) != QValidator::Acceptable);
    }
};

ZAR_TEST(NrOfItemsLineEditTest)
#include "tst_nrofitemslineedit.moc"
