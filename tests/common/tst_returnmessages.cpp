#include "ZarTest.h"

#include "common/ReturnMessages.h"

#include <QFile>
#include <QRegularExpression>

class ReturnMessagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void knownCodeTexts_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0x80010001u << "Failed to open project file in write mode.";
        QTest::newRow("ECO") << 0x80010c01u << "Cells can not be assigned in ECO mode.";
        QTest::newRow("argument Zarnith") << 0x80020001u << "Zarnith probe not connected.";
        QTest::newRow("argument Zarnith Probe")
            << 0x80020002u << "The device driver failed to send data to the Zarnith Probe.";
        QTest::newRow("argument Zarnith IP") << 0x80030601u << "Failed to export Zarnith IP memory to cache.";
        QTest::newRow("last") << 0x80030606u << "IP cache failed to delete folder.";
        QTest::newRow("spi flash") << 0x80020a42u << "SPI flash : device not supported.";
    }
    void knownCodeTexts()
    {
        QFETCH(quint32, code);
        QFETCH(QString, text);
        ReturnMessages* cat = ReturnMessages::Instance();
        QCOMPARE(cat->Text(code), text);
        QCOMPARE(cat->DetailText(code),
                 text + QStringLiteral("\nMessage id : 0x") + QString::number(code, 16).rightJustified(8, '0'));
        QCOMPARE(cat->MessageId(code),
                 QStringLiteral("\nMessage id : 0x") + QString::number(code, 16).rightJustified(8, '0'));
    }

    void catalogueHoldsEveryCodeOnce()
    {
        ReturnMessages* cat = ReturnMessages::Instance();
        const QList<quint32> codes = cat->Codes();
        QCOMPARE(codes.size(), 379);
        QCOMPARE(cat->Count(), 379);
        for (quint32 code : codes) {
            QVERIFY2(!cat->Text(code).startsWith(QStringLiteral("Unexpected message.")),
                     qPrintable(QString::number(code, 16)));
            QVERIFY(!cat->Text(code).contains(QStringLiteral("%1")));
            QCOMPARE(code >> 24, 0x80u);
        }
    }

    // Every code of the published list, with its final text.
    void everyTextMatchesThePublishedList()
    {
        QFile file(ZarTest::SourceDir() + QStringLiteral("/tests/common/data/return_messages.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        ReturnMessages* cat = ReturnMessages::Instance();
        int lines = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).chopped(1);
            const int tab = line.indexOf(QLatin1Char('\t'));
            QVERIFY(tab > 0);
            bool ok = false;
            const quint32 code = line.left(tab).toUInt(&ok, 16);
            QVERIFY(ok);
            const QString text = line.mid(tab + 1);
            QCOMPARE(cat->Text(code), text);
            QCOMPARE(cat->DetailText(code), text + QStringLiteral("\nMessage id : 0x") + line.left(tab).mid(2));
            ++lines;
        }
        QCOMPARE(lines, cat->Count());
    }

    void unknownCode()
    {
        ReturnMessages* cat = ReturnMessages::Instance();
        const QString expected = QStringLiteral("Unexpected message.\nMessage id : 0x90010001");
        QCOMPARE(cat->Text(0x90010001), expected);
        QCOMPARE(cat->DetailText(0x90010001), expected);
        QCOMPARE(cat->MessageId(0x90010001), expected);
        QCOMPARE(cat->Text(0x12), QStringLiteral("Unexpected message.\nMessage id : 0x00000012"));
    }

    void codeHexIsLowerCaseAndPadded()
    {
        QCOMPARE(ReturnMessages::CodeHex(0x8003040a, 8), QStringLiteral("8003040a"));
        QCOMPARE(ReturnMessages::CodeHex(0xAB, 4), QStringLiteral("00ab"));
    }
};

ZAR_TEST(ReturnMessagesTest)
#include "tst_returnmessages.moc"
