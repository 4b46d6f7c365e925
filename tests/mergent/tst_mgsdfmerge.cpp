#include "FileSizeLimit.h"
#include "MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgResultCodes.h"
#include "mergent/SdfMerge.h"
#include "sdf/SdfFile.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"
#include "sdf/SignalValue.h"

#include <QFile>
#include <QFileInfo>

using namespace MgTestUtil;

namespace {

// A file of one signal (id, width) whose value at stamp first + 3k is k
// modulo 2^width, count samples.
bool Encode(const QString& path, int id, const char* name, int width, quint64 first, int count, quint64 captures,
            quint64 trigger)
{
    SdfSignalDefinitions definitions;
    SdfSignalDefinition d;
    d.id = id;
    d.kind = width == 1 ? 1 : 2;
    d.name = QString::fromLatin1(name);
    d.SetWidth(width);
    d.SetBitOffset(0);
    definitions.Add(d);
    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(1);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    encoder.SetHasTimestamps(true);
    if (encoder.Open(false) != 0)
        return false;
    QByteArray samples(count, '\0');
    QVector<quint64> stamps(count);
    for (int k = 0; k < count; ++k) {
        samples[k] = char(k & ((1 << width) - 1));
        stamps[k] = first + 3 * quint64(k);
    }
    encoder.AddSamplesWithTimestamps(reinterpret_cast<const uchar*>(samples.constData()), stamps.constData(), count);
    encoder.Finish();
    info.nrOfSamples = first + 3 * quint64(count);
    info.nrOfCaptures = captures;
    info.triggerPosition = trigger;
    info.unit = QStringLiteral("ns");
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.WriteAndClose(flags) == 0;
}

QList<Change> ChangesOf(const QString& path, quint32 id)
{
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(path)) != 0)
        return {};
    return SdfChanges(sdf, id);
}

}  // namespace

class MgSdfMergeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RegisterMgErrorMessages();
        dir = ZarTest::ScratchDir();
        QVERIFY(Encode(dir + "/a.sdf", 1, "a", 8, 100, 40000, 1, 500));
        QVERIFY(Encode(dir + "/b.sdf", 2, "b", 4, 0, 20000, 1, 700));
        QVERIFY(Encode(dir + "/b_same_id.sdf", 1, "b", 4, 0, 100, 1, 700));
        QVERIFY(Encode(dir + "/two_captures.sdf", 3, "c", 1, 0, 100, 2, 0));
    }

    void shiftsOfTheWorkedExample()
    {
        QCOMPARE(SdfMerge::Shifts({5120, 3072}), (QList<quint64>{0, 4096}));
        // The index section follows the copied blocks: 1024 + 4096 + 2048.
        const QList<quint64> shifts = SdfMerge::Shifts({5120, 3072, 1024});
        QCOMPARE(shifts.last() + 1024, quint64(7168));
    }

    void mergedFileHoldsBothInputs_data()
    {
        QTest::addColumn<int>("master");
        QTest::addColumn<quint64>("trigger");
        QTest::newRow("master 1 gives B's trigger") << 1 << quint64(700);
        QTest::newRow("master 0 keeps A's") << 0 << quint64(500);
        QTest::newRow("no master keeps A's") << -1 << quint64(500);
    }
    void mergedFileHoldsBothInputs()
    {
        QFETCH(int, master);
        QFETCH(quint64, trigger);
        const QString out = dir + "/merged.sdf";
        SdfMerge merge;
        QList<uchar> percents;
        connect(&merge, &SdfMerge::Progress, this, [&percents](uchar p) { percents << p; });
        const ZarRes res = merge.Run({dir + "/a.sdf", dir + "/b.sdf"}, master, out);
        QVERIFY2(res.IsEmpty(), qPrintable(ZarRes(res).MessagesText(false)));
        const quint64 endA = merge.Inputs().at(0).dataEnd;
        const quint64 endB = merge.Inputs().at(1).dataEnd;
        QCOMPARE(merge.Inputs().at(0).shift, 0u);
        QCOMPARE(merge.Inputs().at(1).shift, endA - 1024);
        QCOMPARE(merge.IndexOffsets(), (QVector<qint64>{qint64(endA - 1024 + endB)}));

        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(out)), 0);
        QCOMPARE(SdfChanges(sdf, 1), ChangesOf(dir + "/a.sdf", 1));
        QCOMPARE(SdfChanges(sdf, 2), ChangesOf(dir + "/b.sdf", 2));
        QCOMPARE(sdf.NrOfSamples(), quint64(100 + 3 * 40000));
        QCOMPARE(sdf.TriggerPosition(), trigger);
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), uchar(100));
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY(percents.at(i) > percents.at(i - 1));
    }

    void singleInputKeepsItsBlocks()
    {
        const QString out = dir + "/single.sdf";
        SdfMerge merge;
        QVERIFY(merge.Run({dir + "/b.sdf"}, -1, out).IsEmpty());
        QFile a(dir + "/b.sdf");
        QFile b(out);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const qint64 end = qint64(merge.Inputs().first().dataEnd);
        QCOMPARE(b.read(end).mid(1024), a.read(end).mid(1024));
        QCOMPARE(ChangesOf(out, 2), ChangesOf(dir + "/b.sdf", 2));
    }

    void sameIdKeepsTheLaterDefinition()
    {
        const QString out = dir + "/same_id.sdf";
        SdfMerge merge;
        QVERIFY(merge.Run({dir + "/a.sdf", dir + "/b_same_id.sdf"}, -1, out).IsEmpty());
        SdfIntf sdf;
        QCOMPARE(sdf.Open(new SdfFileLocal(out)), 0);
        QCOMPARE(sdf.SignalById(1)->name, QStringLiteral("b"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("two captures") << "two_captures.sdf" << 0x8100200bu
                                      << "Merging sdf files is only supported for 1 capture unit.";
        QTest::newRow("missing input") << "missing.sdf" << 0x81002009u << "Failed to open sdf file '%1/missing.sdf'.";
        QTest::newRow("not a signal database") << "junk.sdf" << 0x81002009u << "Failed to open sdf file '%1/junk.sdf'.";
    }
    void refusals()
    {
        QFETCH(QString, second);
        QFETCH(quint32, code);
        QFETCH(QString, text);
        QFile junk(dir + "/junk.sdf");
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(2000, 'x'));
        junk.close();
        const QString out = dir + "/refused.sdf";
        SdfMerge merge;
        const ZarRes res = merge.Run({dir + "/a.sdf", dir + "/" + second}, -1, out);
        QCOMPARE(res.Codes(), QList<quint32>{code});
        QCOMPARE(res.Entry(0).text, text.arg(dir));
        QVERIFY(!QFile::exists(out));
    }

    void outputThatCannotBeCreated()
    {
        SdfMerge merge;
        const QString out = dir + "/no/such/out.sdf";
        const ZarRes res = merge.Run({dir + "/a.sdf"}, -1, out);
        QCOMPARE(res.Codes(), QList<quint32>{0x81003007u});
        QCOMPARE(res.Entry(0).text, QStringLiteral("Failed to open output file '%1'.").arg(out));
    }

    // A full disk (a file size limit) met while the blocks are copied, or
    // by the sections behind them (written out when the header goes in at
    // the start): the message gives the system's reason on a line of its
    // own, and an earlier output stays as it was.
    void fullDiskGivesTheReason_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("copying the blocks") << "blocks";
        QTest::newRow("the sections behind the blocks") << "sections";
    }
    void fullDiskGivesTheReason()
    {
        QFETCH(QString, where);
        const QStringList inputs{dir + "/a.sdf", dir + "/b.sdf"};
        const QString good = dir + "/good.sdf";
        SdfMerge first;
        QVERIFY(first.Run(inputs, -1, good).IsEmpty());
        const qint64 blocks = qint64(first.Inputs().at(0).dataEnd + first.Inputs().at(1).dataEnd) - 2 * 1024;
        const qint64 size = QFileInfo(good).size();
        const qint64 limit = where == QLatin1String("blocks") ? 4096 : 1024 + blocks + 1;
        QVERIFY(limit < size);

        const QString out = dir + "/full.sdf";
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier output\n");
        earlier.close();
        SdfMerge merge;
        merge.SetWritePath(dir + "/full.sdf.part");
        ZarRes res;
        {
            ZarTest::FileSizeLimit full(limit);
            res = merge.Run(inputs, -1, out);
        }
        QCOMPARE(res.Codes(), QList<quint32>{0x81003008u});
        const QStringList lines = res.Entry(0).text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Failed to write")) && lines.first().contains(out),
                 qPrintable(lines.first()));
        QCOMPARE(lines.last(), QStringLiteral("File too large"));
        QVERIFY(!QFile::exists(dir + "/full.sdf.part"));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier output\n"));
    }

private:
    QString dir;
};

ZAR_TEST(MgSdfMergeTest)
#include "tst_mgsdfmerge.moc"
