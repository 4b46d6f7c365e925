// The sizing rules of a capture unit that fill the core's generics and its
// identification ROM, from the worked cases and the refusals of sizes that
// cannot be divided.
#include "IpGenTestSupport.h"

#include "ipgen/CaptureUnitSizing.h"

#include "config/CfgDBCaptureUnits.h"

#include <QUuid>

namespace {

// One unit of one group with a 16-bit trigger probe, on a one-lane (16-bit)
// upstream link.
CfgDBCaptureUnit* OneUnitProject(CfgDB& project, int triggerBits)
{
    CfgDBUpstream& upstream = project.CoreInsertion()->LinkSettings()->Upstream();
    upstream.SetMgtEnabled(0, true);
    for (int i = 1; i < 4; ++i)
        upstream.SetMgtEnabled(i, false);
    return IpGenTest::AddUnit(project, 1, triggerBits, 0);
}

}  // namespace

class CaptureSizingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bitWidth_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("bits");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("three") << 3 << 2;
        QTest::newRow("seven") << 7 << 3;
        QTest::newRow("256") << 256 << 9;
        QTest::newRow("1023") << 1023 << 10;
        QTest::newRow("all ones") << -1 << 32;
    }
    void bitWidth()
    {
        QFETCH(int, value);
        QFETCH(int, bits);
        QCOMPARE(BitWidthOf(value), bits);
    }

    void capturesPerJob_data()
    {
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<int>("fifoDepth");
        QTest::addColumn<int>("captures");
        QTest::addColumn<int>("runLength");
        // n = 8192 * 8388608 / 1 / 32 / 16 / 1 = 134217728: 27 bits; with
        // FifoDepth 1024 the run length divides by 256 instead of 32.
        QTest::newRow("worked example") << qint64(8192) << 1024 << 27 << 24;
        // n = 8388608 / 32 / 16 = 16384: 14 bits; FifoDepth 4 divides by 1.
        QTest::newRow("smallest memory, smallest FIFO") << qint64(1) << 4 << 14 << 19;
        // n = 2^34 cut to 32 bits is 0: a full 32-bit counter.
        QTest::newRow("wraps to zero") << (qint64(1) << 20) << 128 << 32 << 32;
    }
    void capturesPerJob()
    {
        QFETCH(qint64, memory);
        QFETCH(int, fifoDepth);
        QFETCH(int, captures);
        QFETCH(int, runLength);
        CfgDB project;
        CfgDBCaptureUnit* unit = OneUnitProject(project, 16);
        unit->SetFifoDepth(fifoDepth);
        QCOMPARE(project.CoreInsertion()->LinkSettings()->Upstream().LinkDataWidth(), 16);
        QCOMPARE(unit->MaxDataGroupDataWidth(), 16);
        QString error;
        QCOMPARE(CapturesPerJobBits(memory, *project.CoreInsertion(), *unit, &error), captures);
        QCOMPARE(RunLengthCounterBits(memory, *project.CoreInsertion(), *unit, &error), runLength);
        QVERIFY(error.isEmpty());
    }

    void refusesZeroDivisors()
    {
        CfgDB project;
        CfgDBCaptureUnit* unit = OneUnitProject(project, 16);
        QString error;
        unit->SetFifoDepth(3);
        QCOMPARE(RunLengthCounterBits(8192, *project.CoreInsertion(), *unit, &error), -1);
        QVERIFY(error.contains(QStringLiteral("FIFO depth")));

        // A unit that is not (or no longer) in the project, with no data.
        CfgDB empty;
        CfgDBCaptureUnit orphan;
        error.clear();
        QCOMPARE(CapturesPerJobBits(8192, *empty.CoreInsertion(), orphan, &error), -1);
        QVERIFY(error.contains(QStringLiteral("no capture unit")));
    }

    void configurationBytes()
    {
        // One group, no counter, TriggerUnitType 0, one unit, no storage
        // qualification: 6 * N * W + 4 * N bits, here 6 * 2 * 16 + 4 * 2.
        CfgDB project;
        CfgDBCaptureUnit* unit = OneUnitProject(project, 16);
        unit->SetNrOfTriggerUnits(2);
        unit->SetCounterWidth(0);
        unit->SetTriggerUnitType(0);
        unit->SetStorageQualification(false);
        CaptureUnitConfigBits bits = CuConfigurationBytes(*project.CoreInsertion(), nullptr, 0);
        QCOMPARE(bits.totalBits, 200);
        QCOMPARE(bits.bytes, 25);
        // A 16-bit counter per trigger unit adds 2 * 16 + 2; storage
        // qualification one more: 235 bits, 30 bytes.
        unit->SetCounterWidth(16);
        unit->SetStorageQualification(true);
        bits = CuConfigurationBytes(*project.CoreInsertion(), nullptr, 0);
        QCOMPARE(bits.totalBits, 235);
        QCOMPARE(bits.bytes, 30);
    }

    void uuidBytes()
    {
        const QByteArray bytes = UuidToBytes(QUuid(QStringLiteral("{00112233-4455-6677-8899-aabbccddeeff}")));
        QCOMPARE(bytes, QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    }

    void pipelineDepth_data()
    {
        QTest::addColumn<quint32>("ipType");
        QTest::addColumn<int>("pipes");
        QTest::addColumn<bool>("resync");
        QTest::addColumn<int>("depth");
        QTest::newRow("standard") << 0u << 2 << true << 21;
        QTest::newRow("extended width") << 1u << 2 << false << 15;
        QTest::newRow("extended width, resync") << 1u << 2 << true << 17;
        QTest::newRow("unknown type") << 7u << 3 << false << 3;
    }
    void pipelineDepth()
    {
        QFETCH(quint32, ipType);
        QFETCH(int, pipes);
        QFETCH(bool, resync);
        QFETCH(int, depth);
        CfgDBCaptureUnit unit;
        unit.SetNrOfPipes(pipes);
        unit.SetDataResync(resync);
        QCOMPARE(CapturePipelineDepth(ipType, unit), depth);
    }
};

ZAR_TEST(CaptureSizingTest)
#include "tst_capturesizing.moc"
