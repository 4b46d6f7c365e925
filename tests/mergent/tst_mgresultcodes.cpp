#include "ZarTest.h"

#include "common/ZarRes.h"
#include "mergent/MgResultCodes.h"

class MgResultCodesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { RegisterMgErrorMessages(); }

    void message_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("cross-trigger text") << 0x81005003u
                                            << "The cross-triggering offset gives negative times. (ERROR : 0x81005003)";
        QTest::newRow("lower-case digits") << 0x8100200au << "Failed to read sdf data file. (ERROR : 0x8100200a)";
        QTest::newRow("encoder") << 0x81003009u << "Failed to initialize sdf encoder. (ERROR : 0x81003009)";
        QTest::newRow("line break kept") << 0x81003001u
                                         << "Configuration file cprrupted.\nInput file not found. (ERROR : 0x81003001)";
        QTest::newRow("tool range without entry") << 0x81002004u << "Unkown error. (ERROR : 0x81002004)";
    }
    void message()
    {
        QFETCH(quint32, code);
        QFETCH(QString, message);
        QCOMPARE(MgErrorMessage(code), message);
    }

    void tableHasThirtyOneCodesAndRegisteringTwiceChangesNothing()
    {
        const QHash<quint32, QString>& own = RegisterMgErrorMessages();
        QCOMPARE(own.size(), 31);
        const int before = ZarRes::ErrorTexts().size();
        RegisterMgErrorMessages();
        QCOMPARE(ZarRes::ErrorTexts().size(), before);
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            QCOMPARE(ZarRes::ErrorText(it.key()), it.value());
    }

    void fillOverwritesOnlyItsCodes()
    {
        QHash<quint32, QString> map{{0x81001001u, "old"}, {0x12345678u, "other"}};
        FillMgErrorTexts(map);
        QCOMPARE(map.value(0x81001001u), QStringLiteral("Failed to open configuration file."));
        QCOMPARE(map.value(0x12345678u), QStringLiteral("other"));
        QCOMPARE(map.size(), 32);
    }

    void addErrorCodeZeroAddsNothing()
    {
        ZarRes res;
        res.AddErrorCode(0);
        QVERIFY(res.IsEmpty());
        res.AddErrorCode(0x81002002u);
        QCOMPARE(res.Count(), 1);
        QCOMPARE(res.Entry(0).text, QStringLiteral("Raw data info file is not valid. (ERROR : 0x81002002)"));
        QCOMPARE(res.Entry(0).severity, 4);
    }
};

ZAR_TEST(MgResultCodesTest)
#include "tst_mgresultcodes.moc"
