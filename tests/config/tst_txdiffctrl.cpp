#include "ZarTest.h"

#include "config/CfgDBTxDiffCtrl.h"

class TxDiffCtrlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newRecord()
    {
        CfgDBTxDiffCtrl swing;
        QCOMPARE(swing.Lanes(), 4);
        QVERIFY(!swing.Advanced());
        QCOMPARE(swing.Type(), QStringLiteral("GTY"));
        QVERIFY(swing.AllowedValues().isEmpty());
        QCOMPARE(swing.DefaultValue(), 0);
        QCOMPARE(swing.Values(), (QList<qint32>{0, 0, 0, 0}));
        QCOMPARE(swing.SetValue(0, 950), -1);
        QCOMPARE(swing.DefaultCode(5), QString());
    }

    void lists_data()
    {
        QTest::addColumn<int>("series");  // 0 7-series, 1 UltraScale, 2 UltraScale+, 3 Versal
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<QString>("defaultCode");
        QTest::newRow("7 gtp") << 0 << "GTP" << 16 << 253 << 1074 << 959 << "1100";
        QTest::newRow("7 gth") << 0 << "GTH" << 16 << 269 << 1119 << 924 << "1010";
        QTest::newRow("7 gtx") << 0 << "GTX" << 16 << 269 << 1119 << 924 << "1010";
        QTest::newRow("us gth") << 1 << "GTH" << 16 << 170 << 1080 << 950 << "1100";
        QTest::newRow("us gty") << 1 << "GTY" << 32 << 191 << 933 << 933 << "11111";
        QTest::newRow("us+ gth") << 2 << "GTH" << 16 << 134 << 1000 << 963 << "1110";
        QTest::newRow("us+ gty") << 2 << "GTY" << 32 << 390 << 1040 << 950 << "11000";
        QTest::newRow("versal gty") << 3 << "GTY" << 32 << 223 << 938 << 780 << "11000";
        QTest::newRow("versal gtyp") << 3 << "GTYP" << 32 << 223 << 938 << 780 << "11000";
        QTest::newRow("versal gtm") << 3 << "GTM" << 32 << 223 << 938 << 780 << "11000";
    }
    void lists()
    {
        QFETCH(int, series);
        QFETCH(QString, type);
        QFETCH(int, size);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, defaultValue);
        QFETCH(QString, defaultCode);
        CfgDBTxDiffCtrl swing;
        // Versal wins over UltraScale+, which wins over UltraScale.
        swing.SetFamily(series >= 1, series >= 2, series == 3, type);
        const QList<qint32> allowed = swing.AllowedValues();
        QCOMPARE(allowed.size(), size);
        QCOMPARE(allowed.first(), first);
        QCOMPARE(allowed.last(), last);
        QVERIFY(std::is_sorted(allowed.begin(), allowed.end()));
        QCOMPARE(swing.DefaultValue(), defaultValue);
        QCOMPARE(swing.DefaultCode(size == 16 ? 4 : 5), defaultCode);
        QCOMPARE(swing.Values(), (QList<qint32>{defaultValue, defaultValue, defaultValue, defaultValue}));
    }

    void familyChangeResetsLanes()
    {
        CfgDBTxDiffCtrl swing;
        swing.SetFamily(false, true, false, QStringLiteral("GTH"));
        swing.SetAdvanced(true);
        QCOMPARE(swing.SetValue(1, 134), 0);
        swing.SetFamily(false, true, false, QStringLiteral("GTH"));
        QCOMPARE(swing.Value(1), 134);  // same family and type: kept
        QCOMPARE(swing.ValueCode(1, 4), QStringLiteral("0000"));
        QCOMPARE(swing.ValueCode(0, 6), QStringLiteral("001110"));
        QCOMPARE(swing.ValueCode(4, 4), QString());

        swing.SetFamily(false, true, false, QStringLiteral("GTY"));
        QCOMPARE(swing.AllowedValues().size(), 32);
        QCOMPARE(swing.Values(), (QList<qint32>{950, 950, 950, 950}));
        QVERIFY(swing.Advanced());

        // A type the series does not know empties the list; the default stays.
        swing.SetFamily(false, false, false, QStringLiteral("GTY"));
        QVERIFY(swing.AllowedValues().isEmpty());
        QCOMPARE(swing.DefaultValue(), 950);
        QCOMPARE(swing.SetValue(0, 950), -1);
        QCOMPARE(swing.Values(), (QList<qint32>{950, 950, 950, 950}));
        QCOMPARE(swing.ValueCode(0, 5), QString());
    }

    void setValue()
    {
        CfgDBTxDiffCtrl swing;
        swing.SetFamily(false, false, false, QStringLiteral("GTP"));
        QCOMPARE(swing.SetValue(4, 959), -2);
        QCOMPARE(swing.SetValue(-1, 959), -2);
        QCOMPARE(swing.SetValue(0, 960), -1);
        QCOMPARE(swing.SetValue(3, 253), 0);
        QCOMPARE(swing.Value(3), 253);
        QCOMPARE(swing.Value(4), -1);
        QCOMPARE(swing.Value(-1), -1);
        swing.SetAdvanced(true);
        QCOMPARE(swing.Value(3), 253);
        swing.SetAdvanced(false);
        QCOMPARE(swing.Values(), (QList<qint32>{959, 959, 959, 959}));
    }

    void equality()
    {
        CfgDBTxDiffCtrl a;
        a.SetFamily(false, false, false, QStringLiteral("GTP"));
        CfgDBTxDiffCtrl b;
        b.SetFamily(false, true, false, QStringLiteral("GTY"));
        QVERIFY(a == b);  // not Advanced: the lanes do not matter
        a.SetAdvanced(true);
        QVERIFY(a != b);
        b.SetAdvanced(true);
        QVERIFY(a != b);
        CfgDBTxDiffCtrl c = a;
        QVERIFY(c == a);
        QCOMPARE(c.Type(), QStringLiteral("GTP"));
        c.SetValue(2, 253);
        QVERIFY(c != a);
    }
};

ZAR_TEST(TxDiffCtrlTest)
#include "tst_txdiffctrl.moc"
