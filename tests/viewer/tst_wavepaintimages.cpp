// The pictures of the wave column, pixel for pixel: a database of bit, bus
// and analog signals of every kind of activity, shown as rows of every kind
// (radixes, analog ranges, heights, a selected row, colours) and painted at
// the zooms a user goes through, from the whole file read folded down to
// several pixels a sample. Each zoom's rows, stacked, must equal the picture
// kept in tests/viewer/data/paint, which the painter of the time drew
// before its drawing was reworked for speed. Serial painting is the oracle
// of the parallel one.
//
// ZAR_ACCEPT_IMAGES=1 writes the pictures anew (the accept step, after a
// change of the drawing that is meant); a failing case leaves the picture it
// got and the differing pixels (in red) in the build folder's
// tests/paint-differences.

#include "ZarTest.h"

#include "ScratchFiles.h"
#include "tests/sdf/SdfProducerTestUtil.h"

#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"
#include "viewer/model/WaveDataBase.h"
#include "viewer/painting/WaveObject.h"
#include "viewer/painting/WaveViewPainter.h"
#include "viewer/model/WavesCfg.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRecursiveMutex>

#include <cmath>
#include <memory>

namespace {

using namespace SdfProducerTestUtil;

constexpr quint64 Samples = 262144;
constexpr int SampleBytes = 16;
constexpr int Pixels = 700;
constexpr int ImageWidth = Pixels + 18;

// Sixteen bytes a sample. Byte 0: fast (bit 0) toggles every 1 to 3
// samples, slow (bit 1) every 500 to 2500, burst (bit 2) toggles every
// sample for 40 samples out of 1000. Byte 1: count, one up every 16
// samples. Bytes 2-3: data, a random 16-bit value held 1 to 40 samples.
// Bytes 4-5: wave, a 12-bit sine of period 5000. Byte 6: signed, a noisy
// 8-bit sine in two's complement. Bytes 7-15: wide, 72 bits held 300
// samples, rising by 2^60 + 12345 each time.
QString NewFixture()
{
    const QString path = FreshPath(QStringLiteral("paintimages%1.sdf"));
    const QVector<FixtureSignal> layout = {{1, 1, "fast", 1, 0},    {2, 1, "slow", 1, 1},    {3, 1, "burst", 1, 2},
                                        {4, 2, "count", 8, 8},   {5, 2, "data", 16, 16},  {6, 2, "wave", 12, 32},
                                        {7, 2, "signed", 8, 48}, {8, 2, "wide", 72, 56}};
    QByteArray bytes(int(Samples * SampleBytes), '\0');
    quint32 random = 2024;
    auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return random >> 16;
    };
    bool fast = false;
    bool slow = false;
    quint64 fastAt = 0;
    quint64 slowAt = 0;
    quint64 dataAt = 0;
    quint16 data = 0;
    unsigned char wide[9] = {};
    for (quint64 t = 0; t < Samples; ++t) {
        if (t == fastAt) {
            fast = !fast;
            fastAt += 1 + next() % 3;
        }
        if (t == slowAt) {
            slow = !slow;
            slowAt += 500 + next() % 2000;
        }
        const bool burst = (t % 1000) < 40 && (t % 2 == 1);
        if (t == dataAt) {
            data = quint16(next() * 7 + next());
            dataAt += 1 + next() % 40;
        }
        if (t % 300 == 0 && t > 0) {
            // + 2^60 + 12345, least significant byte first.
            unsigned carry = 0;
            const unsigned add[9] = {0x39, 0x30, 0, 0, 0, 0, 0, 0x10, 0};
            for (int i = 0; i < 9; ++i) {
                const unsigned sum = wide[i] + add[i] + carry;
                wide[i] = uchar(sum & 0xFF);
                carry = sum >> 8;
            }
        }
        const double phase = 2.0 * M_PI * double(t) / 5000.0;
        const int sine = int(2047.5 + 2047.0 * std::sin(phase));
        const int noisy = qBound(-128, int(100.0 * std::sin(phase * 3.0)) + int(next() % 21) - 10, 127);
        char* s = bytes.data() + t * SampleBytes;
        s[0] = char((fast ? 1 : 0) | (slow ? 2 : 0) | (burst ? 4 : 0));
        s[1] = char((t / 16) & 0xFF);
        s[2] = char(data & 0xFF);
        s[3] = char(data >> 8);
        s[4] = char(sine & 0xFF);
        s[5] = char(sine >> 8);
        s[6] = char(qint8(noisy));
        for (int i = 0; i < 9; ++i)
            s[7 + i] = char(wide[i]);
    }
    if (EncodeSamples(path, layout, SampleBytes, bytes, 1, QStringLiteral("ns")) != 0)
        return QString();
    return path;
}

// One row as the test shows it.
struct RowLook
{
    quint32 signalId;
    qint32 radix;
    bool analog;
    quint32 height;
    bool selected;
    QColor colour;  // invalid: the default
};

const QVector<RowLook> Rows = {
    {1, WaveCfg::Hexadecimal, false, 18, false, QColor()},
    {2, WaveCfg::Hexadecimal, false, 18, true, QColor()},
    {3, WaveCfg::Hexadecimal, false, 25, false, QColor(255, 200, 0)},
    {4, WaveCfg::Hexadecimal, false, 18, false, QColor()},
    {5, WaveCfg::Hexadecimal, false, 18, false, QColor()},
    {5, WaveCfg::Binary, false, 22, false, QColor()},
    {5, WaveCfg::Unsigned, false, 18, true, QColor()},
    {5, WaveCfg::SignedTwos, false, 18, false, QColor(0, 160, 255)},
    {5, WaveCfg::SignedSignBit, false, 18, false, QColor()},
    {6, WaveCfg::Unsigned, true, 40, false, QColor()},
    {7, WaveCfg::SignedTwos, true, 30, false, QColor()},
    {7, WaveCfg::SignedSignBit, true, 30, false, QColor()},
    {5, WaveCfg::Unsigned, true, 12, false, QColor()},
    {8, WaveCfg::Hexadecimal, false, 18, false, QColor()},
    {8, WaveCfg::Unsigned, true, 30, false, QColor()},
    {4, WaveCfg::Hexadecimal, false, 3, false, QColor()},
    // Translucent colours, blended with what lies under each line.
    {1, WaveCfg::Hexadecimal, false, 18, false, QColor(255, 60, 60, 128)},
    {5, WaveCfg::Hexadecimal, false, 18, true, QColor(255, 60, 60, 128)},
    {7, WaveCfg::SignedTwos, true, 30, false, QColor(255, 60, 60, 128)},
};

void ShowRows(WaveDataBase& base)
{
    WavesCfg& cfg = base.Cfg();
    cfg.Reset(true);
    quint32 id = 1;
    for (const RowLook& look : Rows) {
        WaveCfg* row = cfg.NewSignalWave(*base.Sdf().SignalById(look.signalId), id++);
        row->SetRadix(look.radix);
        row->SetAnalog(look.analog);
        row->SetHeight(look.height);
        row->SetSelected(look.selected);
        if (look.colour.isValid())
            row->SetWaveColor(look.colour);
        if (look.analog) {
            // The analog range in offset binary for the signed radixes.
            CfgAnalogWave& range = row->AnalogSettings();
            range.rangeAutomatic = false;
            range.rangeMinimum = look.signalId == 6 ? 100 : 0;
            range.rangeMaximum = look.signalId == 6 ? 4000 : look.signalId == 8 ? ~quint64(0) : 0xFF;
            if (look.signalId == 5)
                range.rangeMaximum = 0xFFFF;
        }
        cfg.AddChild(row);
    }
    cfg.Shared().nextId = id;
    cfg.UpdateDisplayList();
    cfg.UpdatePositions();
    cfg.SetVisibleObjects(cfg.DisplayList());
}

struct Zoom
{
    const char* name;
    quint64 first;
    quint64 last;
};

// From the whole file (folded twice) to seven pixels a sample, starting at
// block edges and between them.
const Zoom Zooms[] = {
    {"whole", 0, Samples - 1},
    {"folded-once", 1000, 1000 + 30 * Pixels},
    {"sixteen-a-pixel", 100003, 100003 + 16 * Pixels - 1},
    {"three-a-pixel", 65536, 65536 + 3 * Pixels},
    {"one-a-pixel", 150000, 150000 + Pixels},
    {"zoomed-in", 200017, 200017 + Pixels / 7},
    {"before-the-first-change", 0, 150},
    {"end-of-file", Samples - 5 * Pixels, Samples - 1},
};

WaveViewPainter::Geometry GeometryOf(const Zoom& zoom)
{
    WaveViewPainter::Geometry geometry;
    geometry.firstSample = zoom.first;
    geometry.lastSample = zoom.last;
    geometry.areaWidth = Pixels;
    geometry.imageWidth = ImageWidth;
    return geometry;
}

QString DataPath(const char* zoom)
{
    return ZarTest::SourceDir() + QStringLiteral("/tests/viewer/data/paint/%1.png").arg(QLatin1String(zoom));
}

// The rows' images stacked, as the column shows them one under another.
QImage Stack(WaveViewPainter& painter)
{
    int height = 0;
    for (WaveObject* object : *painter.Objects())
        height += object ? object->ImageHeight() : 0;
    QImage stack(ImageWidth, height, QImage::Format_RGB32);
    stack.fill(Qt::magenta);
    QPainter p(&stack);
    int y = 0;
    for (WaveObject* object : *painter.Objects()) {
        if (!object || !object->Image())
            continue;
        p.drawImage(0, y, *object->Image());
        y += object->ImageHeight();
    }
    return stack;
}

// The differing pixels in red over a dimmed copy of the expected picture.
QImage Differences(const QImage& expected, const QImage& got, int* count)
{
    QImage diff = expected.convertToFormat(QImage::Format_RGB32);
    *count = 0;
    for (int y = 0; y < diff.height(); ++y) {
        for (int x = 0; x < diff.width(); ++x) {
            if (y < got.height() && x < got.width() && expected.pixel(x, y) == got.pixel(x, y)) {
                diff.setPixel(x, y, QColor(expected.pixel(x, y)).darker(300).rgb());
            } else {
                diff.setPixel(x, y, qRgb(255, 0, 0));
                ++*count;
            }
        }
    }
    return diff;
}

}  // namespace

class tst_WavePaintImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        fixture = NewFixture();
        QVERIFY(!fixture.isEmpty());
    }

    void samePixelsAsKept_data()
    {
        QTest::addColumn<int>("zoom");
        for (int i = 0; i < int(sizeof Zooms / sizeof Zooms[0]); ++i)
            QTest::newRow(Zooms[i].name) << i;
    }
    // Painted on 3 threads (fewer than rows), as a fresh model and again as
    // a repaint; each time the picture kept.
    void samePixelsAsKept()
    {
        QFETCH(int, zoom);
        const Zoom& z = Zooms[zoom];
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(fixture)), 0);
        ShowRows(base);
        QRecursiveMutex labelLock;
        WaveViewPainter painter(&labelLock);
        painter.SetPaintThreads(3);
        QCOMPARE(painter.RebuildWaveObjects(base.Cfg()), 0);
        const WaveViewPainter::Geometry geometry = GeometryOf(z);
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(painter.PaintAll(base.Cfg(), geometry, true), 0);
            QCOMPARE(painter.WavesDecoded(), Rows.size());
            const QImage got = Stack(painter);
            const QString kept = DataPath(z.name);
            if (qEnvironmentVariableIntValue("ZAR_ACCEPT_IMAGES") == 1) {
                QVERIFY(got.save(kept));
                continue;
            }
            const QImage expected = QImage(kept).convertToFormat(QImage::Format_RGB32);
            QVERIFY2(!expected.isNull(), qPrintable(kept));
            if (got != expected) {
                int count = 0;
                const QImage diff = Differences(expected, got, &count);
                const QString dir = ZarTest::BinaryDir() + QStringLiteral("/tests/paint-differences");
                QDir().mkpath(dir);
                const QString base = dir + QStringLiteral("/%1").arg(QLatin1String(z.name));
                got.save(base + QStringLiteral("-got.png"));
                diff.save(base + QStringLiteral("-diff.png"));
                QFAIL(qPrintable(QStringLiteral("%1 pixels differ (pass %2); see %3-diff.png")
                                     .arg(count)
                                     .arg(pass)
                                     .arg(base)));
            }
        }
        base.Close();
    }

    void serialIsTheOracleOfParallel_data() { samePixelsAsKept_data(); }
    void serialIsTheOracleOfParallel()
    {
        QFETCH(int, zoom);
        const Zoom& z = Zooms[zoom];
        WaveDataBase base;
        QCOMPARE(base.Load(new SdfFileLocal(fixture)), 0);
        ShowRows(base);
        const WaveViewPainter::Geometry geometry = GeometryOf(z);
        QImage pictures[2];
        for (int threads : {0, 8}) {
            QRecursiveMutex labelLock;
            WaveViewPainter painter(&labelLock);
            painter.SetPaintThreads(threads);
            QCOMPARE(painter.RebuildWaveObjects(base.Cfg()), 0);
            QCOMPARE(painter.PaintAll(base.Cfg(), geometry, true), 0);
            pictures[threads ? 1 : 0] = Stack(painter);
        }
        QVERIFY(!pictures[0].isNull());
        QCOMPARE(pictures[1], pictures[0]);
        base.Close();
    }

private:
    QString fixture;
};

ZAR_TEST(tst_WavePaintImages)
#include "tst_wavepaintimages.moc"
