// The capture length all capture units of a capture can honour, its texts
// and unit handling, and the trigger records.

#include "ZarTest.h"

#include "halvern/HCaptureTimeRange.h"
#include "halvern/HSession.h"
#include "halvern/HTrigger.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

CaptureRangeInfo Range(quint64 minSamples, quint64 maxSamples)
{
    CaptureRangeInfo range;
    range.SetSamplesPerCaptureRange({minSamples, maxSamples});
    range.SetTriggerPositionRange({minSamples, maxSamples});
    return range;
}

}  // namespace

class TimeRangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lengthRangeIsTheIntersection()
    {
        // Two sessions, one capture unit each, as the capture builds them.
        HSessions sessions;
        HIpList ips(true);
        const QList<QPair<quint64, CaptureRangeInfo>> units{{100000000, Range(1000, 1000000)},
                                                            {200000000, Range(2000, 500000)}};
        for (const auto& unitRange : units) {
            auto* ip = new HIp(true);
            auto* unit = new HCaptureUnit(ip, true);
            unit->SetSamplingFrequency(unitRange.first);
            unit->CaptureRange() = unitRange.second;
            ip->AddCaptureUnit(unit);
            ips.Append(ip);
            auto* session = new HSession(nullptr);
            session->SetIp(ip);
            sessions.Add(session);
        }
        HCaptureTimeRange range(&sessions);
        QVERIFY(range.Update().IsEmpty());
        QCOMPARE(range.LengthMin(), 10000.0);
        QCOMPARE(range.LengthMax(), 2500000.0);
        QCOMPARE(range.MinText(), QStringLiteral("10us"));
        QCOMPARE(range.DefaultText(), QStringLiteral("10us"));
        QCOMPARE(range.MaxText(), QStringLiteral("2500us"));
        QCOMPARE(range.MaxText(false), QStringLiteral("2500"));
        QCOMPARE(range.Unit(), QStringLiteral("us"));
        QVERIFY(range.InRange(QStringLiteral("2.5ms")));
        QVERIFY(range.InRange(QStringLiteral("10us")));
        QVERIFY(!range.InRange(QStringLiteral("9us")));
        QVERIFY(!range.InRange(QStringLiteral("20000")));
        QVERIFY(!range.InRange(QStringLiteral("20ks")));
        QString text = QStringLiteral("2ms");
        range.ConvertToUnit(text);
        QCOMPARE(text, QStringLiteral("2000us"));
    }

    void noCaptureUnitShowsTheFullRangeInSeconds()
    {
        HSessions sessions;
        HCaptureTimeRange range(&sessions);
        range.Update();
        QCOMPARE(range.LengthMin(), 0.0);
        QCOMPARE(range.LengthMax(), 18446744073709551616.0);
        QCOMPARE(range.Unit(), QStringLiteral("s"));
        QCOMPARE(range.MaxText(), QStringLiteral("1.84467e+10s"));
    }

    void largeCountsAndNoFrequency()
    {
        HCaptureTimeRange range(nullptr);
        range.AddCaptureUnit(0, Range(1, 2));  // cannot be converted: left out
        QCOMPARE(range.LengthMax(), 18446744073709551616.0);
        // 2^33 samples at 1 GHz: 8589934592 ns, beyond 32 bits.
        range.AddCaptureUnit(1000000000, Range(1, quint64(1) << 33));
        QCOMPARE(range.LengthMax(), 8589934592.0);
    }

    void unitSteps_data()
    {
        QTest::addColumn<quint64>("maxSamples");
        QTest::addColumn<QString>("maxText");
        // At 1 GHz one sample is one nanosecond; six significant digits.
        QTest::newRow("exactly 1000000 ns stays in ns") << quint64(1000000) << "1e+06ns";
        QTest::newRow("above it moves to us") << quint64(1000001) << "1000us";
    }
    void unitSteps()
    {
        QFETCH(quint64, maxSamples);
        QFETCH(QString, maxText);
        HCaptureTimeRange range(nullptr);
        range.AddCaptureUnit(1000000000, Range(1, maxSamples));
        range.UpdateTexts();
        QCOMPARE(range.MaxText(), maxText);
    }

    void formatValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QString>("text");
        QTest::newRow("no decimals from 1000") << 1234.5678 << false << "1234";
        QTest::newRow("one from 100") << 123.4567 << false << "123.4";
        QTest::newRow("two from 10") << 12.3456 << false << "12.34";
        QTest::newRow("three below 10") << 1.23456 << false << "1.234";
        QTest::newRow("rounded up") << 1.2346 << true << "1.235";
        QTest::newRow("rounded down") << 1.2344 << true << "1.234";
        QTest::newRow("whole") << 10.0 << false << "10";
    }
    void formatValue()
    {
        QFETCH(double, value);
        QFETCH(bool, round);
        QFETCH(QString, text);
        QCOMPARE(HCaptureTimeRange::FormatValue(value, round), text);
    }

    void splitTimeUnit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("unit");
        QTest::newRow("us") << "12.5us" << true << "12.5" << "us";
        QTest::newRow("s") << "3s" << true << "3" << "s";
        QTest::newRow("no unit letters") << "42" << false << "42" << "";
    }
    void splitTimeUnit()
    {
        QFETCH(QString, text);
        QFETCH(bool, split);
        QFETCH(QString, number);
        QFETCH(QString, unit);
        QString unitText;
        QCOMPARE(SplitTimeUnit(text, unitText), split);
        QCOMPARE(text, number);
        QCOMPARE(unitText, unit);
    }

    void triggerElement()
    {
        HSignal signal(nullptr);
        Trigger trigger(&signal);
        trigger.SetValue2(QStringLiteral("kept"));
        QXmlStreamReader reader(QStringLiteral(
            "<Trigger enabled=\"True\" operation=\"5\" value1=\"0x1\" value1Radix=\"hex\" value2Radix=\"bin\"/>"));
        while (!reader.isStartElement())
            reader.readNext();
        QVERIFY(trigger.Read(reader).IsEmpty());
        QVERIFY(!trigger.Enabled());
        QCOMPARE(trigger.Operation(), 5);
        QCOMPARE(trigger.Value1(), QStringLiteral("0x1"));
        QCOMPARE(trigger.Value2(), QStringLiteral("kept"));
        QCOMPARE(trigger.Value2Radix(), QStringLiteral("bin"));
        QString text;
        QXmlStreamWriter writer(&text);
        trigger.Write(writer);
        QCOMPARE(text, QStringLiteral("<Trigger enabled=\"false\" operation=\"5\" value1=\"0x1\" value1Radix=\"hex\" "
                                      "value2=\"kept\" value2Radix=\"bin\"/>"));
    }

    void triggerEquation_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<quint32>("value");
        // The value starts at 7.
        QTest::newRow("OR") << "<TriggerEquation equation=\"1\"/>" << quint32(TriggerEquation::Or);
        QTest::newRow("AND") << "<TriggerEquation equation=\"0\"/>" << quint32(TriggerEquation::And);
        QTest::newRow("no attribute keeps the value") << "<TriggerEquation/>" << quint32(7);
        QTest::newRow("not a number gives AND") << "<TriggerEquation equation=\"or\"/>" << quint32(0);
    }
    void triggerEquation()
    {
        QFETCH(QString, element);
        QFETCH(quint32, value);
        quint32 read = 7;
        QXmlStreamReader reader(element);
        reader.readNext();
        QVERIFY(TriggerEquation::Read(read, reader).IsEmpty());
        QCOMPARE(read, value);
        QString text;
        QXmlStreamWriter writer(&text);
        TriggerEquation::Write(1, writer);
        QCOMPARE(text, QStringLiteral("<TriggerEquation equation=\"1\"/>"));
    }
};

ZAR_TEST(TimeRangeTest)
#include "tst_timerange.moc"
