// The sample encoder's files against those of an earlier encoder, kept as
// digests of their content in data/encoder-layout.txt (one line a case:
// the samples a buffer and the hand-on count that encoder used, then the
// digests of sdf/SdfContentDigest.h, the file size and the block count).
// Wherever the two encoders cut the values into blocks alike, the blocks
// are the same byte for byte; where the hand-on count or the buffer size
// changed, every level still holds the same values and the file is at most
// 5 % larger (smaller raw blocks make it smaller: their timestamp offsets
// are shorter).
//
// ZAR_RECORD_ENCODER_LAYOUT=1 writes the file anew from the encoder built
// (only when the encoder is known to be right).
#include "SdfTestUtil.h"
#include "ZarTest.h"

#include "bench/SyntheticBits.h"

#include "sdf/EncoderPools.h"
#include "sdf/SdfContentDigest.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace SdfTestUtil;

namespace {

// How often a sample bit changes: quiet once in 256 samples, busy once in
// 16, toggle at every sample.
enum Activity { Quiet = 8, Busy = 4, Toggle = 0 };

struct Field
{
    int offset;
    int width;
};

struct Case
{
    const char* name;
    QVector<Field> fields;
    int sampleBytes;
    Activity activity;
    int samples;
    bool timestamps;
};

QVector<Field> Bits(int count)
{
    QVector<Field> fields;
    for (int b = 0; b < count; ++b)
        fields.append({b, 1});
    return fields;
}

// Buses across byte and word boundaries beside single bits; the second
// layout has fields that share bits.
const QVector<Field> Fields = {{6, 4}, {91, 8}, {19, 70}, {99, 1}, {100, 1}, {101, 2}};
const QVector<Field> SharedBits = {{0, 12}, {3, 1}, {8, 8}, {10, 1}, {16, 40}, {30, 3}};

// Sample counts end inside a buffer; some signals reach the hand-on count
// (a bit that toggles, 65536 changes and more), and the wide captures cut
// blocks wherever the encoder gathers fewer values a block.
QVector<Case> Cases()
{
    return {
        {"1 bit quiet", Bits(1), 1, Quiet, 1000003, false},
        {"1 bit busy", Bits(1), 1, Busy, 2000001, false},
        {"1 bit toggle", Bits(1), 1, Toggle, 200017, false},
        {"64 bits quiet", Bits(64), 8, Quiet, 300007, false},
        {"64 bits busy", Bits(64), 8, Busy, 300007, false},
        {"64 bits toggle", Bits(64), 8, Toggle, 70001, false},
        {"1024 bits quiet", Bits(1024), 128, Quiet, 70001, false},
        {"1024 bits busy", Bits(1024), 128, Busy, 20011, false},
        {"1024 bits toggle", Bits(1024), 128, Toggle, 15013, false},
        {"4096 bits quiet", Bits(4096), 512, Quiet, 20011, false},
        {"4096 bits busy", Bits(4096), 512, Busy, 5003, false},
        {"4096 bits toggle", Bits(4096), 512, Toggle, 4001, false},
        {"buses busy", Fields, 13, Busy, 300007, false},
        {"shared bits busy", SharedBits, 7, Busy, 300007, false},
        {"buses busy, timestamps", Fields, 13, Busy, 150001, true},
    };
}

QByteArray Samples(const Case& c)
{
    QByteArray samples(c.sampleBytes * c.samples, '\0');
    SyntheticBits random(0x2545F4914F6CDD1Dull);
    const int words = (c.sampleBytes + 7) / 8;
    std::vector<quint64> row(size_t(words), 0);
    for (quint64& w : row)
        w = random.Next();
    for (int i = 0; i < c.samples; ++i) {
        for (int w = 0; w < words; ++w) {
            if (i > 0)
                row[size_t(w)] ^= random.Bits(c.activity);
            const int valid = std::min(8, c.sampleBytes - 8 * w);
            std::memcpy(samples.data() + qint64(i) * c.sampleBytes + 8 * w, &row[size_t(w)], size_t(valid));
        }
    }
    return samples;
}

void Define(SdfSignalDefinitions& definitions, const QVector<Field>& fields)
{
    for (int k = 0; k < fields.size(); ++k) {
        SdfSignalDefinition d;
        d.id = k + 1;
        d.kind = fields[k].width == 1 ? 1 : 2;
        d.name = QStringLiteral("p%1").arg(k);
        d.SetWidth(fields[k].width);
        d.SetBitOffset(fields[k].offset);
        definitions.Add(d);
    }
}

// Encodes the case fed in runs of varying length; the encoder's result.
int Encode(const Case& c, const SdfSignalDefinitions& definitions, const QString& path)
{
    const QByteArray samples = Samples(c);
    QVector<quint64> timestamps;
    if (c.timestamps) {
        quint64 t = 3;
        for (int i = 0; i < c.samples; ++i, t += 1 + quint64(i % 4))
            timestamps.append(t);
    }
    SdfFileInfo info;
    SignalDataBaseEncoderForSamples encoder;
    encoder.SetFileName(path);
    encoder.SetSampleBytes(c.sampleBytes);
    encoder.SetHasTimestamps(c.timestamps);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&info);
    if (encoder.Open(false) != 0)
        return -1;
    SyntheticBits runs(0x2545F4914F6CDD1Dull);
    const auto* bytes = reinterpret_cast<const uchar*>(samples.constData());
    for (int done = 0; done < c.samples;) {
        const int n = std::min(c.samples - done, 1 + int(runs.Next() % 100000));
        if (c.timestamps)
            encoder.AddSamplesWithTimestamps(bytes + qint64(done) * c.sampleBytes, timestamps.constData() + done, n);
        else
            encoder.AddSamples(bytes + qint64(done) * c.sampleBytes, n);
        done += n;
    }
    const int finished = encoder.Finish();
    info.nrOfSamples = c.timestamps ? timestamps.last() + 1 : encoder.SampleCount();
    info.nrOfCaptures = 1;
    SdfSectionFlags flags;
    flags.SetDefault();
    const int closed = encoder.WriteAndClose(flags);
    return finished != 0 ? finished : closed;
}

struct Recorded
{
    int samplesPerBuffer = 0;
    int handOn = 0;
    QByteArray blocks;
    QByteArray values;
    qint64 size = 0;
    int blockCount = 0;
};

QString FixturePath()
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/sdf/data/encoder-layout.txt");
}

// Lines: name|samples a buffer|hand-on|blocks|values|size|block count.
QHash<QString, Recorded> ReadFixture()
{
    QHash<QString, Recorded> recorded;
    QFile file(FixturePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return recorded;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> cells = line.split('|');
        if (line.startsWith('#') || cells.size() != 7)
            continue;
        Recorded r;
        r.samplesPerBuffer = cells[1].toInt();
        r.handOn = cells[2].toInt();
        r.blocks = cells[3];
        r.values = cells[4];
        r.size = cells[5].toLongLong();
        r.blockCount = cells[6].toInt();
        recorded.insert(QString::fromLatin1(cells[0]), r);
    }
    return recorded;
}

class ThreadCount
{
public:
    explicit ThreadCount(int count) { SetSdfEncoderThreadCount(count); }
    ~ThreadCount() { SetSdfEncoderThreadCount(0); }
};

}  // namespace

class SdfEncoderLayoutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameBlocksOrSameValues_data()
    {
        QTest::addColumn<int>("index");
        const QVector<Case> cases = Cases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }

    void sameBlocksOrSameValues()
    {
        QFETCH(int, index);
        const Case c = Cases().at(index);
        SdfSignalDefinitions definitions;
        Define(definitions, c.fields);
        const QString path = Path(QStringLiteral("layout%1.sdf").arg(index));
        // Every thread count gives the same content; a few counts are tried
        // across the cases.
        ThreadCount threads(index % 3 == 0 ? 1 : index % 3 == 1 ? 3 : 0);
        QCOMPARE(Encode(c, definitions, path), 0);
        SdfContentDigest content;
        QVERIFY(content.Compute(path));
        QFile::remove(path);
        const int samplesPerBuffer = SignalDataBaseEncoderForSamples::SamplesPerBufferFor(definitions);
        const int handOn = SignalDataBaseEncoderForSamples::HandOnValuesFor(definitions);

        if (qEnvironmentVariableIntValue("ZAR_RECORD_ENCODER_LAYOUT") == 1) {
            QFile file(FixturePath());
            QVERIFY(file.open(QIODevice::Append | QIODevice::Text));
            QTextStream(&file) << c.name << '|' << samplesPerBuffer << '|' << handOn << '|' << content.blocks << '|'
                               << content.values << '|' << content.fileSize << '|' << content.blockCount << '\n';
            return;
        }
        const QHash<QString, Recorded> fixture = ReadFixture();
        QVERIFY2(fixture.contains(QString::fromLatin1(c.name)), "no recorded case of this name");
        const Recorded old = fixture.value(QString::fromLatin1(c.name));
        QCOMPARE(content.values, old.values);
        if (samplesPerBuffer == old.samplesPerBuffer && handOn == old.handOn) {
            QCOMPARE(content.blocks, old.blocks);
            QCOMPARE(content.blockCount, old.blockCount);
        } else {
            QVERIFY2(content.fileSize * 20 <= old.size * 21,
                     qPrintable(QStringLiteral("%1 bytes, %2 before").arg(content.fileSize).arg(old.size)));
        }
    }
};

ZAR_TEST(SdfEncoderLayoutTest)
#include "tst_sdfencoderlayout.moc"
