#include "ZarTest.h"

#include "config/FpgaFamilyRules.h"

class FamilyRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void series_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("flags");  // 7 UltraScale, U UltraScale, P UltraScale+, V Versal
        QTest::addColumn<QString>("seriesName");
        QTest::newRow("empty") << "" << "7" << "7serie";
        QTest::newRow("artix-7") << "Artix-7" << "7" << "7serie";
        QTest::newRow("zynq-7000") << "Zynq-7000" << "7" << "7serie";
        QTest::newRow("kintex ultrascale") << "Kintex UltraScale" << "U" << "ultrascale";
        QTest::newRow("kintex ultrascale es2") << "Kintex UltraScale ES2" << "U" << "ultrascale";
        QTest::newRow("kintex ultrascale+") << "Kintex UltraScale+" << "P" << "ultrascale";
        QTest::newRow("artix ultrascale+") << "Artix UltraScale+" << "P" << "ultrascale";
        QTest::newRow("versal") << "Versal Premium - Defense-grade" << "V" << "versal";
        QTest::newRow("lower case") << "kintex ultrascale+" << "7" << "7serie";
    }
    void series()
    {
        QFETCH(QString, family);
        QFETCH(QString, flags);
        QFETCH(QString, seriesName);
        QCOMPARE(Is7SeriesFamily(family), flags == QLatin1String("7"));
        QCOMPARE(IsUltraScaleFamily(family), flags == QLatin1String("U"));
        QCOMPARE(IsUltraScalePlusFamily(family), flags == QLatin1String("P"));
        QCOMPARE(IsVersalFamily(family), flags == QLatin1String("V"));
        QCOMPARE(FpgaSeriesName(family), seriesName);
    }

    void familyNames()
    {
        QVERIFY(IsArtix7Family(QStringLiteral("Artix-7 - Automotive")));
        QVERIFY(!IsArtix7Family(QStringLiteral("Artix UltraScale+")));
        QVERIFY(IsKintex7Family(QStringLiteral("Kintex-7 - Low Voltage")));
        QVERIFY(IsVirtex7Family(QStringLiteral("Virtex-7 - Defense-grade")));
        QVERIFY(IsZynq7000Family(QStringLiteral("Zynq-7000")));
        QVERIFY(!IsZynq7000Family(QStringLiteral("Zynq-7000 - Automotive")));
    }

    void lowVoltage()
    {
        qint32 value = 1;
        QVERIFY(!IsLowVoltageFamily(QStringLiteral("Artix-7"), &value));
        QCOMPARE(value, 1);
        QVERIFY(IsLowVoltageFamily(QStringLiteral("Kintex-7 - Defense-grade Low Voltage"), &value));
        QCOMPARE(value, 900);
        QVERIFY(IsLowVoltageFamily(QStringLiteral("Artix-7 - Low Voltage")));
        QVERIFY(IsLowVoltageFamily(QStringLiteral("Kintex-7 - Low Voltage")));
        QVERIFY(!IsLowVoltageFamily(QStringLiteral("Kintex-7 - Low Voltage ")));
    }

    void versalSeriesCode_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("code");
        QTest::newRow("prime es1") << "Versal Prime ES1" << "\"VERSAL_PRIME_ES1\"";
        QTest::newRow("ai core defense") << "Versal AI Core - Defense-grade" << "\"VERSAL_AI_CORE\"";
        QTest::newRow("ai edge es2") << "Versal AI Edge ES2" << "\"VERSAL_AI_EDGE_ES2\"";
        QTest::newRow("hbm") << "Versal HBM" << "\"VERSAL_HBM\"";
        QTest::newRow("premium") << "Versal Premium" << "\"VERSAL_PREMIUM\"";
        QTest::newRow("not versal") << "Kintex UltraScale+ ES1" << "\"\"";
    }
    void versalSeriesCode()
    {
        QFETCH(QString, family);
        QFETCH(QString, code);
        QCOMPARE(VersalSeriesCode(family), code);
    }

    void ioStandards()
    {
        QCOMPARE(IoStandardName(0), QStringLiteral("LVCMOS12"));
        QCOMPARE(IoStandardName(2), QStringLiteral("LVCMOS18"));
        QCOMPARE(IoStandardName(4), QStringLiteral("LVCMOS33"));
        QCOMPARE(IoStandardName(5), QString());
        QCOMPARE(IoStandardName(-1), QString());
    }

    void dataWidths_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<quint64>("lineRate");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("internal");
        QTest::newRow("gty at 6.6") << "GTY" << Q_UINT64_C(6600000000) << 32 << 32;
        QTest::newRow("gty above 6.6") << "GTY" << Q_UINT64_C(6600000001) << 64 << 64;
        QTest::newRow("gty at 10.3125") << "GTY" << Q_UINT64_C(10312500000) << 64 << 64;
        QTest::newRow("gty at 16.375") << "GTY" << Q_UINT64_C(16375000000) << 64 << 64;
        QTest::newRow("gty above 16.375") << "GTY" << Q_UINT64_C(16375000001) << 128 << 64;
        QTest::newRow("gtp") << "GTP" << Q_UINT64_C(6600000001) << 64 << 16;
        QTest::newRow("gth") << "GTH" << Q_UINT64_C(16375000001) << 128 << 32;
        QTest::newRow("gtx") << "GTX" << Q_UINT64_C(0) << 32 << 32;
        QTest::newRow("gtm") << "GTM" << Q_UINT64_C(28125000000) << 128 << 64;
    }
    void dataWidths()
    {
        QFETCH(QString, type);
        QFETCH(quint64, lineRate);
        QFETCH(int, user);
        QFETCH(int, internal);
        QCOMPARE(TransceiverUserDataWidth(lineRate), user);
        QCOMPARE(TransceiverInternalDataWidth(type, lineRate), internal);
    }
};

ZAR_TEST(FamilyRulesTest)
#include "tst_familyrules.moc"
