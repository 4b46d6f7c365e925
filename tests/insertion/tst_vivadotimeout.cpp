#include "ZarTest.h"

#include "insertion/VivadoTimeoutDialog.h"

#include <QComboBox>
#include <QLabel>

class VivadoTimeoutDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void choicesInOrder()
    {
        VivadoTimeoutDialog dialog;
        QCOMPARE(dialog.TimeoutTexts(), (QStringList{"30 seconds", "1 minute", "5 minutes", "15 minutes", "1 hour",
                                                     "No timeout"}));
        QCOMPARE(dialog.TimeoutText(900000), QStringLiteral("15 minutes"));
        QCOMPARE(dialog.TimeoutText(120000), QString());
    }

    void timeoutFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("30 seconds") << QStringLiteral("30 seconds") << 30000;
        QTest::newRow("1 hour") << QStringLiteral("1 hour") << 3600000;
        QTest::newRow("no timeout") << QStringLiteral("No timeout") << 0;
        QTest::newRow("unknown") << QStringLiteral("2 hours") << 0;
        QTest::newRow("case differs") << QStringLiteral("1 Minute") << 0;
    }

    void timeoutFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, ms);
        VivadoTimeoutDialog dialog;
        QCOMPARE(dialog.TimeoutFromText(text), ms);
    }

    void setTimeoutSelectsTheChoice()
    {
        VivadoTimeoutDialog dialog;
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("timeoutValue_label"));
        auto* warning = dialog.findChild<QLabel*>(QStringLiteral("warning_label"));
        QVERIFY(label && warning);

        // An unknown value leaves the first choice and an empty place.
        dialog.SetTimeout(120000);
        QCOMPARE(dialog.CurrentTimeoutText(), QStringLiteral("30 seconds"));
        QCOMPARE(dialog.CurrentTimeout(), 30000);
        QVERIFY(label->text().startsWith(QStringLiteral("The timeout is currently set to .")));
        QVERIFY(warning->isHidden());

        dialog.SetTimeout(900000);
        QCOMPARE(dialog.CurrentTimeoutText(), QStringLiteral("15 minutes"));
        QVERIFY(label->text().startsWith(QStringLiteral("The timeout is currently set to 15 minutes.")));

        dialog.SetTimeout(0);
        QCOMPARE(dialog.CurrentTimeoutText(), QStringLiteral("No timeout"));
        QVERIFY(!warning->isHidden());
        dialog.findChild<QComboBox*>(QStringLiteral("timeout_comboBox"))->setCurrentIndex(4);
        QVERIFY(warning->isHidden());
        QVERIFY(!dialog.Retry());
    }
};

ZAR_TEST(VivadoTimeoutDialogTest)
#include "tst_vivadotimeout.moc"
