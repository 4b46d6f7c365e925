// The debug switches file: "Key = value" lines, blanks folded, exact keys
// and the exact value "true".

#include "ZarTest.h"

#include "halvern/HDebugSwitches.h"

#include <QTemporaryDir>

class DebugSwitchesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("keepCfg");
        QTest::addColumn<bool>("showClient");
        QTest::addColumn<bool>("keepRunning");
        QTest::newRow("empty file") << QByteArray() << false << false << false;
        QTest::newRow("all three") << QByteArray("KeepMergentCfg = true\nShowLocalClient = true\nKeepMergentRunning = true\n")
                                   << true << true << true;
        QTest::newRow("no blanks around = is ignored") << QByteArray("ShowLocalClient=true\n") << false << false << false;
        QTest::newRow("several blanks are folded") << QByteArray("  ShowLocalClient   =\t true  \n") << false << true
                                                   << false;
        QTest::newRow("True is not true") << QByteArray("KeepMergentCfg = True\n") << false << false << false;
        QTest::newRow("a later line wins") << QByteArray("KeepMergentCfg = true\nKeepMergentCfg = no\n") << false
                                           << false << false;
        QTest::newRow("key and = only") << QByteArray("KeepMergentRunning =\n") << false << false << false;
        QTest::newRow("unknown keys and extra parts") << QByteArray("Other = true\nKeepMergentRunning = true x y\n")
                                                      << false << false << true;
    }
    void read()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, keepCfg);
        QFETCH(bool, showClient);
        QFETCH(bool, keepRunning);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DbgCfg.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        const HDebugSwitches switches(path);
        QCOMPARE(switches.keepMergentCfg, keepCfg);
        QCOMPARE(switches.showLocalClient, showClient);
        QCOMPARE(switches.keepMergentRunning, keepRunning);
    }

    void missingFileLeavesAllOff()
    {
        const HDebugSwitches switches(QStringLiteral("/nonexistent/DbgCfg.ini"));
        QVERIFY(!switches.keepMergentCfg && !switches.showLocalClient && !switches.keepMergentRunning);
    }
};

ZAR_TEST(DebugSwitchesTest)
#include "tst_debugswitches.moc"
