// Which counters a capture unit can use: the rule the capture-unit page
// applies when it loads a project, on its controls and to scripts.
#include "ZarTest.h"

#include "debugging/CaptureCounterRules.h"

class CaptureCounterRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void counters_data()
    {
        QTest::addColumn<int>("counterWidth");
        QTest::addColumn<bool>("storageQualification");
        QTest::addColumn<QString>("triggerRefusal");
        QTest::addColumn<QString>("qualificationRefusal");
        QTest::newRow("a counter and storage qualification: both usable") << 32 << true << "" << "";
        QTest::newRow("a one-bit counter is a counter") << 1 << true << "" << "";
        QTest::newRow("no counter width: neither")
            << 0 << true << "Capture unit \"CU 1\" has no trigger counter: its event counter width is 0."
            << "Capture unit \"CU 1\" has no qualification counter: its event counter width is 0.";
        QTest::newRow("no storage qualification: no qualification counter")
            << 16 << false << ""
            << "Capture unit \"CU 1\" has no qualification counter: it has no storage qualification.";
        QTest::newRow("neither: storage qualification is said first")
            << 0 << false << "Capture unit \"CU 1\" has no trigger counter: its event counter width is 0."
            << "Capture unit \"CU 1\" has no qualification counter: it has no storage qualification.";
    }
    void counters()
    {
        QFETCH(int, counterWidth);
        QFETCH(bool, storageQualification);
        QFETCH(QString, triggerRefusal);
        QFETCH(QString, qualificationRefusal);
        const CaptureCounterUse trigger = TriggerCounterUse(counterWidth);
        const CaptureCounterUse qualification = QualificationCounterUse(counterWidth, storageQualification);
        QCOMPARE(trigger == CaptureCounterUse::Usable, triggerRefusal.isEmpty());
        QCOMPARE(qualification == CaptureCounterUse::Usable, qualificationRefusal.isEmpty());
        QCOMPARE(CaptureCounterRefusal(trigger, QStringLiteral("trigger counter"), QStringLiteral("CU 1")),
                 triggerRefusal);
        QCOMPARE(CaptureCounterRefusal(qualification, QStringLiteral("qualification counter"), QStringLiteral("CU 1")),
                 qualificationRefusal);
    }
};

ZAR_TEST(CaptureCounterRulesTest)
#include "tst_capturecounterrules.moc"
