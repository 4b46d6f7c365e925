// The capture settings as the capture panel types them and as the project
// file stores them.

#include "ZarTest.h"

#include "halvern/HCaptureCfg.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

QString Written(const HCaptureCfg& cfg)
{
    QString text;
    QXmlStreamWriter writer(&text);
    cfg.WriteXml(writer);
    return text;
}

// Reads one element into the record, as the project reader does.
void ReadInto(HCaptureCfg& cfg, const QString& element)
{
    QXmlStreamReader reader(element);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    cfg.ReadXml(reader);
    QVERIFY(reader.isEndElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("CaptureCfg"));
}

}  // namespace

class CaptureCfgTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("unit");
        // The record starts at length 7 and unit "s" in every row.
        QTest::newRow("number and unit") << "12.5us" << 12.5 << "us";
        QTest::newRow("exponent") << "1e3ns" << 1000.0 << "ns";
        QTest::newRow("blank kept in the unit") << "5 ms" << 5.0 << " ms";
        QTest::newRow("no unit changes nothing") << "100" << 7.0 << "s";
        QTest::newRow("no number changes nothing") << "ms" << 7.0 << "s";
        QTest::newRow("not a number changes nothing") << "1.2.3us" << 7.0 << "s";
        QTest::newRow("empty changes nothing") << "" << 7.0 << "s";
    }
    void setLength()
    {
        QFETCH(QString, text);
        QFETCH(double, length);
        QFETCH(QString, unit);
        HCaptureCfg cfg;
        cfg.SetCaptureLength(7);
        cfg.SetCaptureUnit(QStringLiteral("s"));
        cfg.SetLength(text);
        QCOMPARE(cfg.CaptureLength(), length);
        QCOMPARE(cfg.CaptureUnit(), unit);
    }

    void lengthText()
    {
        HCaptureCfg cfg;
        cfg.SetLength(QStringLiteral("2.5us"));
        QCOMPARE(cfg.LengthText(), QStringLiteral("2.5us"));
    }

    void writtenElement_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("written");
        QTest::newRow("large length in exponent form") << 1234567.0 << "1.23457e+06";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("whole number") << 250.0 << "250";
    }
    void writtenElement()
    {
        QFETCH(double, length);
        QFETCH(QString, written);
        HCaptureCfg cfg;
        cfg.SetCaptureLength(length);
        QVERIFY(Written(cfg).contains(QStringLiteral("captureLength=\"%1\"").arg(written)));
    }

    void defaultsAreWrittenInOrder()
    {
        QCOMPARE(Written(HCaptureCfg()),
                 QStringLiteral("<CaptureCfg captureMode=\"0\" nrOfCaptures=\"1\" captureScale=\"Linear\" "
                                "captureLength=\"0\" captureUnit=\"\" triggerPosition=\"5\"/>"));
    }

    void readElement_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<quint64>("nrOfCaptures");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("triggerPosition");
        QTest::addColumn<double>("length");
        // The record starts from its defaults: 1 capture, Linear, 5 %, 0.
        QTest::newRow("no attributes leave the record") << "<CaptureCfg/>" << quint64(1) << 0 << 5 << 0.0;
        QTest::newRow("lower-case log reads as Linear")
            << "<CaptureCfg captureScale=\"log\"/>" << quint64(1) << 0 << 5 << 0.0;
        QTest::newRow("Log") << "<CaptureCfg captureScale=\"Log\"/>" << quint64(1) << 1 << 5 << 0.0;
        QTest::newRow("trigger position keeps its low byte")
            << "<CaptureCfg triggerPosition=\"300\"/>" << quint64(1) << 0 << 44 << 0.0;
        QTest::newRow("count above 32 bits comes back")
            << "<CaptureCfg nrOfCaptures=\"5000000000\"/>" << quint64(5000000000ULL) << 0 << 5 << 0.0;
        QTest::newRow("count that is no number gives 0")
            << "<CaptureCfg nrOfCaptures=\"many\"/>" << quint64(0) << 0 << 5 << 0.0;
        QTest::newRow("length in exponent form")
            << "<CaptureCfg captureLength=\"1.23457e+06\"/>" << quint64(1) << 0 << 5 << 1234570.0;
        QTest::newRow("length that is no number gives 0")
            << "<CaptureCfg captureLength=\"long\"/>" << quint64(1) << 0 << 5 << 0.0;
    }
    void readElement()
    {
        QFETCH(QString, element);
        QFETCH(quint64, nrOfCaptures);
        QFETCH(int, scale);
        QFETCH(int, triggerPosition);
        QFETCH(double, length);
        HCaptureCfg cfg;
        ReadInto(cfg, element);
        QCOMPARE(cfg.NrOfCaptures(), nrOfCaptures);
        QCOMPARE(int(cfg.Scale()), scale);
        QCOMPARE(int(cfg.TriggerPosition()), triggerPosition);
        QCOMPARE(cfg.CaptureLength(), length);
    }

    void writeThenReadGivesTheRecordBack()
    {
        HCaptureCfg cfg;
        cfg.SetCaptureMode(1);
        cfg.SetNrOfCaptures(3);
        cfg.SetScale(HCaptureCfg::Log);
        cfg.SetLength(QStringLiteral("12.5us"));
        cfg.SetTriggerPosition(95);
        HCaptureCfg back;
        ReadInto(back, Written(cfg));
        QCOMPARE(back.CaptureMode(), 1);
        QCOMPARE(back.NrOfCaptures(), quint64(3));
        QCOMPARE(back.Scale(), HCaptureCfg::Log);
        QCOMPARE(back.LengthText(), QStringLiteral("12.5us"));
        QCOMPARE(int(back.TriggerPosition()), 95);
    }

    void captureRangeClears()
    {
        CaptureRangeInfo range;
        range.SetSamplesPerCaptureRange({10, 20});
        range.samplesPerCaptureList = {10, 20};
        range.triggerPosition = 4;
        range.Clear();
        QCOMPARE(range.SamplesPerCaptureRange(), CaptureRangeInfo::Range(0, 0));
        QVERIFY(range.samplesPerCaptureList.isEmpty());
        QCOMPARE(range.triggerPosition, quint64(0));
    }
};

ZAR_TEST(CaptureCfgTest)
#include "tst_capturecfg.moc"
