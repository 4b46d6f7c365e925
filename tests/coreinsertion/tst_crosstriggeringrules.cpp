// What a project's cross-triggering settings can hold: the rule the
// capture-configuration page applies when it loads a project, on its
// controls and to scripts.
#include "ZarTest.h"

#include "coreinsertion/CrossTriggeringRules.h"

class CrossTriggeringRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void enable_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("refusal");
        const QString needs = QStringLiteral(" family: it needs an UltraScale, UltraScale+ or Versal device.");
        QTest::newRow("Artix-7 (the demo project)")
            << "Artix-7" << QStringLiteral("Cross-triggering is not available for the Artix-7") + needs;
        QTest::newRow("Zynq-7000") << "Zynq-7000"
                                   << QStringLiteral("Cross-triggering is not available for the Zynq-7000") + needs;
        QTest::newRow("no device yet")
            << "" << QStringLiteral("Cross-triggering is not available for the (none)") + needs;
        QTest::newRow("Kintex UltraScale") << "Kintex UltraScale" << "";
        QTest::newRow("Virtex UltraScale+") << "Virtex UltraScale+" << "";
        QTest::newRow("Versal Prime") << "Versal Prime" << "";
    }
    void enable()
    {
        QFETCH(QString, family);
        QFETCH(QString, refusal);
        QCOMPARE(CrossTriggeringRefusal(family), refusal);
    }

    void topology()
    {
        QCOMPARE(MultipleIpsTopologyRefusal(0), QStringLiteral("The netlist flow has the single_ip cross-triggering "
                                                               "topology only."));
        QCOMPARE(MultipleIpsTopologyRefusal(1), QString());
    }
};

ZAR_TEST(CrossTriggeringRulesTest)
#include "tst_crosstriggeringrules.moc"
