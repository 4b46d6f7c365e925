// Every producer of signal database files keeps the system's reason of the
// failure that ended it, for the line of its own that the messages give it:
// a full disk (a file size limit), a folder that is not there or a folder
// in the new file's place, a file to append to that is not there. A failure
// that is not the system's (a header entry that does not fit) gives no
// reason. Either way the files stay as they were.
#include "FileSizeLimit.h"
#include "SdfProducerTestUtil.h"
#include "ZarTest.h"

#include "debugging/CaptureConfigDrune.h"
#include "sdf/EncodeRawSamples.h"
#include "sdf/InputSignals.h"

#include <QDir>

#include <memory>

using namespace SdfTestUtil;
using namespace SdfProducerTestUtil;

namespace {

enum class Producer { SampleEncoder, SampleEncoderAppend, InputSignals, RawImport };
enum class Failure { FullDisk, MissingFolder, MissingFile, HeaderFull, TargetIsFolder };

constexpr int Samples = 100000;

// 16 bits a sample that change at nearly every sample: some 300 KB of
// database.
QByteArray BusySamples()
{
    QByteArray samples(2 * Samples, '\0');
    QRandomGenerator random(11);
    for (char& byte : samples)
        byte = char(random.generate());
    return samples;
}

const QVector<FixtureSignal> Layout{{1, 2, "data", 16, 0}};
const QVector<FixtureSignal> AppendedLayout{{2, 2, "more", 16, 0}};

// The samples appended as new signals, as a bus edit does; the header
// entry goes at headerPosition.
int AppendSamples(const QString& path, const QByteArray& samples, int headerPosition, QString& why)
{
    SdfSignalDefinitions definitions;
    Define(definitions, AppendedLayout);
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(2);
    encoder.SetHasTimestamps(true);
    encoder.SetSignalDefinitions(&definitions);
    if (encoder.Open(true) != 0) {
        why = encoder.FailureReason();
        return -1;
    }
    QVector<quint64> timestamps(Samples);
    for (int i = 0; i < Samples; ++i)
        timestamps[i] = quint64(i);
    encoder.AddSamplesWithTimestamps(reinterpret_cast<const uchar*>(samples.constData()), timestamps.constData(),
                                     Samples);
    const int finished = encoder.Finish();
    SdfSectionFlags flags;
    flags.Clear();
    flags.index = true;
    flags.headerPatch = true;
    flags.headerPosition = headerPosition;
    const int closed = encoder.WriteAndClose(flags);
    why = encoder.FailureReason();
    return finished != 0 || closed != 0 ? -1 : 0;
}

int EncodeNew(const QString& path, const QByteArray& samples, QString& why)
{
    SdfSignalDefinitions definitions;
    Define(definitions, Layout);
    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(2);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    if (encoder.Open(false) != 0) {
        why = encoder.FailureReason();
        return -1;
    }
    encoder.AddSamples(reinterpret_cast<const uchar*>(samples.constData()), Samples);
    const int finished = encoder.Finish();
    info.nrOfSamples = encoder.SampleCount();
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    why = encoder.FailureReason();
    return finished != 0 || closed != 0 ? -1 : 0;
}

int EncodeSignals(const QString& path, const QByteArray& samples, QString& why)
{
    SdfSignalDefinitions definitions;
    Define(definitions, Layout);
    SdfFileInfo info;
    InputSignalsEncoder encoder;
    if (encoder.Open(path, &definitions, &info) != 0) {
        why = encoder.FailureReason();
        return -1;
    }
    QVector<quint64> timestamps(Samples);
    for (int i = 0; i < Samples; ++i)
        timestamps[i] = quint64(i);
    encoder.AddValues(1, timestamps.constData(), reinterpret_cast<const uchar*>(samples.constData()), Samples);
    const int finished = encoder.Finish();
    info.nrOfSamples = Samples;
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    why = encoder.FailureReason();
    return finished != 0 || closed != 0 ? -1 : 0;
}

// The raw import of the raw sample file beside path; message: its text for
// the database not made.
int ImportRaw(const QString& path, QString& message)
{
    CaptureConfigDrune config;
    config.samplesFile = path;
    ProbeInfo probe;
    probe.name = QStringLiteral("data");
    probe.width = 16;
    config.probes << probe;
    config.nrOfCaptures = 1;
    EncodeRawSamples encode;
    const ZarRes res = encode.Encode(0, config);
    for (int i = 0; i < res.Count(); ++i) {
        if (res.Entry(i).code == RawImportCode::SdfNotMade)
            message = res.Entry(i).text;
    }
    return res.HasError() ? -1 : 0;
}

}  // namespace

Q_DECLARE_METATYPE(Producer)
Q_DECLARE_METATYPE(Failure)

class SdfFailureReasonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureKeepsTheSystemsReason_data()
    {
        QTest::addColumn<Producer>("producer");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("reason");
        const QString tooLarge = QStringLiteral("File too large");
        const QString missing = QStringLiteral("No such file or directory");
        QTest::newRow("sample encoder, full disk") << Producer::SampleEncoder << Failure::FullDisk << tooLarge;
        QTest::newRow("sample encoder, folder not there")
            << Producer::SampleEncoder << Failure::MissingFolder << missing;
        QTest::newRow("sample encoder, a folder in the way")
            << Producer::SampleEncoder << Failure::TargetIsFolder << QStringLiteral("Filename refers to a directory");
        QTest::newRow("sample encoder appending, full disk")
            << Producer::SampleEncoderAppend << Failure::FullDisk << tooLarge;
        QTest::newRow("sample encoder appending, file not there")
            << Producer::SampleEncoderAppend << Failure::MissingFile << missing;
        QTest::newRow("sample encoder appending, header entry does not fit: no reason")
            << Producer::SampleEncoderAppend << Failure::HeaderFull << QString();
        QTest::newRow("input-signal front end, full disk") << Producer::InputSignals << Failure::FullDisk << tooLarge;
        QTest::newRow("input-signal front end, folder not there")
            << Producer::InputSignals << Failure::MissingFolder << missing;
        QTest::newRow("raw import, full disk") << Producer::RawImport << Failure::FullDisk
                                               << QStringLiteral("Failed to write signal database file %1.tmp.\n") +
                                                      tooLarge;
    }

    void failureKeepsTheSystemsReason()
    {
        QFETCH(Producer, producer);
        QFETCH(Failure, failure);
        QFETCH(QString, reason);
        static int run = 0;
        const QString folder = Path(QStringLiteral("reason%1").arg(++run));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + (failure == Failure::MissingFolder ? QStringLiteral("/gone/out.sdf")
                                                                          : QStringLiteral("/out.sdf"));
        const QByteArray samples = BusySamples();
        // The file a new database would replace, or the one appended to.
        if (producer == Producer::SampleEncoderAppend && failure != Failure::MissingFile) {
            SdfFileInfo info;
            info.nrOfCaptures = 1;
            QCOMPARE(EncodeSamples(path, Layout, 2, samples.left(2000), info), 0);
        } else if (failure == Failure::TargetIsFolder) {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else if (failure != Failure::MissingFolder && failure != Failure::MissingFile) {
            QVERIFY(!Write(QDir(ZarTest::ScratchDir()).relativeFilePath(path), "an earlier file").isEmpty());
        }
        if (producer == Producer::RawImport)
            QVERIFY(!Write(QDir(ZarTest::ScratchDir()).relativeFilePath(folder + QStringLiteral("/out.rawd")),
                           samples)
                         .isEmpty());
        const QMap<QString, QByteArray> before = ZarTest::FolderTree(folder);

        int result = 0;
        QString why;
        {
            const qint64 room = Read(path).size() + 2048;
            std::unique_ptr<ZarTest::FileSizeLimit> full(failure == Failure::FullDisk ? new ZarTest::FileSizeLimit(room)
                                                                                       : nullptr);
            switch (producer) {
            case Producer::SampleEncoder:
                result = EncodeNew(path, samples, why);
                break;
            case Producer::SampleEncoderAppend:
                // Past the header area: the writer refuses the entry itself.
                result = AppendSamples(path, samples, failure == Failure::HeaderFull ? 1024 : HeaderEnd(path), why);
                break;
            case Producer::InputSignals:
                result = EncodeSignals(path, samples, why);
                break;
            case Producer::RawImport:
                result = ImportRaw(path, why);
                break;
            }
        }
        QCOMPARE(result, -1);
        QCOMPARE(why, reason.contains(QLatin1String("%1")) ? reason.arg(path) : reason);
        QCOMPARE(ZarTest::FolderTree(folder), before);
    }

private:
    static int HeaderEnd(const QString& path)
    {
        SignalDataBaseDecoder decoder;
        SdfFileLocal file(path);
        return decoder.Open(&file) == 0 ? decoder.HeaderEnd() : -1;
    }
};

ZAR_TEST(SdfFailureReasonTest)
#include "tst_sdffailurereason.moc"
