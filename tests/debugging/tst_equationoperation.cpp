// The operation cell of a condition row as the user meets it: the operators
// offered for a bit and for a bus, the range operators with their second
// value, values typed and set, and a refused range operator.
#include "ZarTest.h"

#include "TriggerEditorTest.h"

#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"

#include <QComboBox>
#include <QLabel>

using namespace TriggerEditorTest;

namespace {

QStringList Offered(const EquationOperation& cell)
{
    QStringList texts;
    for (int i = 0; i < cell.OperatorBox()->count(); ++i)
        texts << cell.OperatorBox()->itemText(i);
    return texts;
}

// A condition on a new probe of that width, as the editor makes it.
struct Condition
{
    CfgDBProbesDictionary dictionary;
    CfgDBEquationSignal record{&dictionary};
    EquationOperation cell;
    explicit Condition(int width)
    {
        record.SetProbe(dictionary.AddProbe(QStringLiteral("p%1").arg(width), width));
        cell.SetSignal(&record);
    }
};

}  // namespace

class EquationOperationTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void operatorsOffered()
    {
        Condition bit(1);
        QCOMPARE(Offered(bit.cell), QStringList({"==", "!="}));
        QCOMPARE(bit.cell.SelectOperator(QStringLiteral(">")), -1);
        QCOMPARE(bit.cell.SelectOperator(QStringLiteral(" >")), -1);
        QCOMPARE(bit.cell.SelectOperator(QStringLiteral("!=")), 0);
        QCOMPARE(bit.record.Operation(), int(CfgDBEquationSignal::NotEqual));
        QCOMPARE(bit.cell.Value(0), QStringLiteral("X"));
        QCOMPARE(bit.cell.Radix(0), QStringLiteral("bin"));

        Condition bus(9);
        QCOMPARE(Offered(bus.cell), QStringList({"==", "!=", " >", " <", ">=", "<=", "[...]", "![...]"}));
        QCOMPARE(bus.cell.SelectOperator(QStringLiteral(">")), -1);
        QCOMPARE(bus.cell.SelectOperator(QStringLiteral(" >")), 0);
        QCOMPARE(bus.record.Operation(), int(CfgDBEquationSignal::Greater));
        QCOMPARE(bus.cell.Value(0), QStringLiteral("XXX"));
        QCOMPARE(bus.cell.Radix(0), QStringLiteral("hex"));
        QCOMPARE(bus.cell.Value(5), QString());
    }

    void setValuePadsAndStores()
    {
        Condition bus(9);
        QCOMPARE(bus.cell.SetValue(0, QStringLiteral("1")), 0);
        QCOMPARE(bus.record.Value1(), QStringLiteral("XX1"));
        QCOMPARE(bus.cell.Value(0), QStringLiteral("XX1"));
        QCOMPARE(bus.cell.SetValue(1, QStringLiteral("1A")), 0);
        QCOMPARE(bus.record.Value2(), QStringLiteral("X1A"));
        QCOMPARE(bus.cell.SetRadix(0, QStringLiteral("bin")), 0);
        QCOMPARE(bus.record.Value1(), QStringLiteral("XXXXX0001"));
        QCOMPARE(bus.record.Value1Radix(), QStringLiteral("bin"));
        // Don't-care bits read as 0 in decimal.
        QCOMPARE(bus.cell.SetRadix(0, QStringLiteral("dec")), 0);
        QCOMPARE(bus.record.Value1Radix(), QStringLiteral("dec"));
        QCOMPARE(bus.record.Value1(), QStringLiteral("0"));
        // A failed conversion changes nothing and still answers 0.
        QCOMPARE(bus.cell.SetValue(0, QStringLiteral("X")), 0);
        QCOMPARE(bus.cell.SetRadix(0, QStringLiteral("hex")), 0);
        QCOMPARE(bus.record.Value1Radix(), QStringLiteral("dec"));
        QCOMPARE(bus.record.Value1(), QStringLiteral("X"));
    }

    // Typed into the editor, a value lands in the record when the edit ends.
    void typedValueLandsInRecord()
    {
        Condition bus(8);
        TypeValue(&bus.cell, 0, QStringLiteral("5a"));
        QCOMPARE(bus.record.Value1(), QStringLiteral("5A"));
        QTest::keyClick(bus.cell.ValueEditor(0)->Editor(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(bus.record.Value1(), QStringLiteral("01011010"));
        QCOMPARE(bus.record.Value1Radix(), QStringLiteral("bin"));
    }

    void rangeOperatorsShowSecondValue_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("in range") << "[...]" << QStringList({"<html>&ge;</html>", "&&", "<html>&le;</html>"});
        QTest::newRow("out of range") << "![...]" << QStringList({"<html>&lt;</html>", "||", "<html>&gt;</html>"});
    }
    void rangeOperatorsShowSecondValue()
    {
        QFETCH(QString, op);
        QFETCH(QStringList, labels);
        Condition bus(8);
        bus.record.SetValue2(QStringLiteral("7F"));
        bus.cell.SetSignal(&bus.record);
        QVERIFY(bus.cell.ValueEditor(1)->isHidden());
        QVERIFY(ChooseOperator(&bus.cell, op));
        QVERIFY(bus.cell.IsRangeOperation());
        QVERIFY(!bus.cell.ValueEditor(1)->isHidden());
        QStringList shown;
        for (QLabel* label : bus.cell.findChildren<QLabel*>())
            if (!label->isHidden())
                shown << label->text();
        QCOMPARE(shown, labels);
        // Back to "==": the second value hides and stays stored.
        QVERIFY(ChooseOperator(&bus.cell, QStringLiteral("==")));
        QVERIFY(bus.cell.ValueEditor(1)->isHidden());
        QCOMPARE(bus.record.Value2(), QStringLiteral("7F"));
        QCOMPARE(bus.record.Operation(), int(CfgDBEquationSignal::Equal));
    }

    // A refused range operator falls back to "==" with the warning, without
    // a second change report.
    void refusedRange()
    {
        BoxTexts boxes;
        Condition bus(8);
        connect(&bus.cell, &EquationOperation::RangeOperationSelected, [](bool& revert) { revert = true; });
        QSignalSpy changes(bus.cell.OperatorBox(), qOverload<int>(&QComboBox::currentIndexChanged));
        QCOMPARE(bus.cell.SelectOperator(QStringLiteral("[...]")), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(bus.cell.OperatorText(), QStringLiteral("=="));
        QCOMPARE(bus.record.Operation(), int(CfgDBEquationSignal::Equal));
        QVERIFY(bus.cell.ValueEditor(1)->isHidden());
        QCOMPARE(boxes.Texts(),
                 QStringList({"A range operator can not be used if the equations already contain a bus."}));
    }

    // A stored range operator loads without asking, however the pair
    // would answer: the row asks only once it is bound.
    void storedRangeLoadsWithoutAsking()
    {
        Condition bus(8);
        bus.record.SetOperation(CfgDBEquationSignal::OutOfRange);
        EquationTableView table;
        bool asked = false;
        connect(&table, &EquationTableView::RangeOperationSelected, [&asked](bool& revert) {
            asked = true;
            revert = true;
        });
        table.AppendRow(&bus.record);
        QVERIFY(!asked);
        QCOMPARE(table.OperationAt(0)->OperatorText(), QStringLiteral("![...]"));
        QVERIFY(!table.OperationAt(0)->ValueEditor(1)->isHidden());
        QCOMPARE(bus.record.Operation(), int(CfgDBEquationSignal::OutOfRange));
    }

    // A comparison stored on a one-bit probe (a damaged file) shows "==".
    void impossibleStoredOperatorShowsEqual()
    {
        Condition bit(1);
        bit.record.SetOperation(CfgDBEquationSignal::Greater);
        bit.cell.SetSignal(&bit.record);
        QCOMPARE(bit.cell.OperatorText(), QStringLiteral("=="));
        QCOMPARE(bit.record.Operation(), int(CfgDBEquationSignal::Equal));
    }
};

ZAR_TEST(EquationOperationTest)
#include "tst_equationoperation.moc"
