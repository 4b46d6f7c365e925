#include "ZarTest.h"

#include "WaveDrawFixture.h"

#include "viewer/WaveAnalogScale.h"
#include "viewer/WaveDrawPrimitives.h"

#include <QPainter>

#include <vector>

namespace {

const QColor Green(Qt::green);
const QColor White(Qt::white);
const WavePaintStyle Style{Qt::black, 2, 2};

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// The font a wave's painter draws its texts with.
QFont WaveFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Draws bus events (timestamp, value byte) of an 8-bit row on a black
// image of width pixels; the last event reaches the right edge.
QImage DrawBus(const QVector<QPair<quint64, int>>& values, int width, quint64 origin, double scale,
               qint32 radix = WaveCfg::Hexadecimal)
{
    auto row = Row(8, radix);
    QImage image = Black(width, 18);
    QPainter painter(&image);
    painter.setPen(Green);
    painter.setFont(WaveFont());
    DrawBusCell cell;
    cell.Setup(row.get(), &painter, Style, Green);
    cell.SetGeometry(width, origin, scale);
    std::vector<std::unique_ptr<WaveEventBusRaw>> events;
    for (const auto& value : values) {
        events.push_back(std::make_unique<WaveEventBusRaw>(row.get()));
        FillEvent(events.back().get(), value.first, Bytes({value.second}), 8, false);
    }
    events.push_back(std::make_unique<WaveEventBusRaw>(row.get()));
    quint32 lastX = 0xFFFFFFFF;
    for (size_t i = 0; i + 1 < events.size(); ++i)
        cell.DrawRaw(events[i].get(), events[i + 1].get(), !events[i + 1]->valid, lastX);
    return image;
}

// The same for a one-bit row.
QImage DrawBits(const QVector<QPair<quint64, int>>& values, int width, quint64 origin, double scale)
{
    auto row = Row(1);
    QImage image = Black(width, 18);
    QPainter painter(&image);
    painter.setPen(Green);
    DrawSingleBitLine line;
    line.Setup(row.get(), &painter, Style);
    line.SetGeometry(width, origin, scale);
    std::vector<std::unique_ptr<WaveEventBitRaw>> events;
    for (const auto& value : values) {
        events.push_back(std::make_unique<WaveEventBitRaw>());
        FillEvent(events.back().get(), value.first, Bytes({value.second}), 1, false);
    }
    events.push_back(std::make_unique<WaveEventBitRaw>());
    double lastX = -1.0;
    for (size_t i = 0; i + 1 < events.size(); ++i)
        line.DrawRaw(events[i].get(), events[i + 1].get(), !events[i + 1]->valid, lastX);
    return image;
}

// The text as the bus cell draws it, alone, for comparing masks.
QImage TextAlone(const QString& text, const QRectF& rect, int width)
{
    QImage image = Black(width, 18);
    QPainter painter(&image);
    painter.setFont(WaveFont());
    painter.setPen(White);
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
    return image;
}

// Whether the white pixels of a and b agree inside [x0, x1).
bool SameWhite(const QImage& a, const QImage& b, int x0, int x1)
{
    for (int y = 0; y < a.height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            if ((a.pixelColor(x, y) == White) != (b.pixelColor(x, y) == White))
                return false;
        }
    }
    return true;
}

// An 8-bit analog row over 0..255 drawn on a black 100 x 18 image, a pixel
// a sample.
struct AnalogDrawing
{
    explicit AnalogDrawing(qint32 radix) : row(Row(8, radix)), image(Black(100, 18)), painter(&image)
    {
        row->AnalogSettings().rangeMinimum = 0;
        row->AnalogSettings().rangeMaximum = 255;
        painter.setPen(Green);
        line.Setup(row.get(), &painter, Style);
        line.SetGeometry(100, 0, 1.0);
    }

    std::unique_ptr<WaveCfg> row;
    QImage image;
    QPainter painter;
    DrawAnalogLine line;
};

}  // namespace

class tst_WaveDrawing : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bitLevelsAndEdges()
    {
        const QImage image = DrawBits({{0, 0}, {50, 1}, {120, 0}}, 200, 0, 1.0);
        // Low at y 15 and high at y 2 of an 18-pixel row with spacing 4.
        QVERIFY(IsColour(image, 25, 15, Green));
        QVERIFY(!IsColour(image, 25, 2, Green));
        QVERIFY(IsColour(image, 85, 2, Green));
        QVERIFY(!IsColour(image, 85, 15, Green));
        QVERIFY(IsColour(image, 199, 15, Green));
        // Edges at the change samples, none before the first segment.
        QCOMPARE(CountInColumn(image, 50, Green), 14);
        QCOMPARE(CountInColumn(image, 120, Green), 14);
        QCOMPARE(CountInColumn(image, 0, Green), 1);
        QCOMPARE(CountInColumn(image, 49, Green), 1);
    }

    void bitValueFromBeforeTheRangeIsOneLevel()
    {
        const QImage image = DrawBits({{10, 1}}, 100, 1000, 0.5);
        for (int x : {0, 50, 99})
            QCOMPARE(CountInColumn(image, x, Green), 1);
        QVERIFY(IsColour(image, 0, 2, Green));
    }

    void bitChangesAtTheTopOfThe64BitAxis()
    {
        const quint64 top = ~quint64(0);
        // Origin 1000 samples below the top, a change 500 samples later at
        // a tenth of a pixel a sample: x 50.
        const QImage image = DrawBits({{top - 2000, 0}, {top - 500, 1}}, 100, top - 1000, 0.1);
        QCOMPARE(CountInColumn(image, 50, Green), 14);
        QVERIFY(IsColour(image, 25, 15, Green));
        QVERIFY(IsColour(image, 75, 2, Green));
        QVERIFY(IsColour(image, 99, 2, Green));
    }

    void foldedCellsSharingPixelsDrawTheSamePicture()
    {
        // 2000 folded cells on 100 pixels, levels at random. Drawn once as
        // a row, and once with the line started anew for every cell, which
        // leaves nothing out.
        auto row = Row(1);
        std::vector<std::unique_ptr<WaveEventBitFolded>> events;
        quint32 random = 7;
        for (int i = 0; i < 2000; ++i) {
            random = random * 1103515245u + 12345u;
            events.push_back(std::make_unique<WaveEventBitFolded>());
            FillEvent(events.back().get(), quint64(i) * 16, Bytes({int((random >> 16) & 3)}), 1, true);
        }
        events.push_back(std::make_unique<WaveEventBitFolded>());
        QImage images[2] = {Black(100, 18), Black(100, 18)};
        for (int pass = 0; pass < 2; ++pass) {
            QPainter painter(&images[pass]);
            painter.setPen(Green);
            DrawSingleBitLine line;
            line.Setup(row.get(), &painter, Style);
            line.SetGeometry(100, 0, 100.0 / 32000.0);
            double lastX = -1.0;
            for (size_t i = 0; i + 1 < events.size(); ++i) {
                if (pass == 1)
                    line.SetGeometry(100, 0, 100.0 / 32000.0);
                line.DrawFolded(events[i].get(), events[i + 1].get(), !events[i + 1]->valid, lastX);
            }
        }
        QCOMPARE(images[0], images[1]);
        QCOMPARE(CountInColumn(images[0], 50, Green), 14);
    }

    void busHexagonsWithCentredText()
    {
        const QImage image = DrawBus({{0, 0x3}, {100, 0x5}}, 300, 0, 1.0);
        // Slope 2: the tips at mid height (y 9), the flanks two pixels in.
        QVERIFY(IsColour(image, 0, 9, Green));
        QVERIFY(IsColour(image, 100, 9, Green));
        QVERIFY(IsColour(image, 2, 2, Green));
        QVERIFY(IsColour(image, 50, 2, Green));
        QVERIFY(IsColour(image, 97, 15, Green));
        QVERIFY(!IsColour(image, 1, 2, Green));
        QVERIFY(!IsColour(image, 99, 15, Green));
        // "03" and "05", centred in the cells between the flanks.
        QVERIFY(SameWhite(image, TextAlone("03", QRectF(QPointF(2, 3), QPointF(98, 15)), 300), 0, 100));
        QVERIFY(SameWhite(image, TextAlone("05", QRectF(QPointF(102, 3), QPointF(298, 15)), 300), 100, 300));
        const QRect first = BoxOf(image, 0, 100, White);
        QVERIFY(!first.isEmpty());
        QVERIFY(qAbs(first.center().x() - 50) <= 2);
        const QRect second = BoxOf(image, 100, 300, White);
        QVERIFY(qAbs(second.center().x() - 200) <= 2);
    }

    void narrowCells_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("slope");
        QTest::newRow("100 pixels: slope 2") << 100 << 2;
        QTest::newRow("4 pixels: slope 2") << 4 << 2;
        QTest::newRow("3 pixels: slope 1") << 3 << 1;
        QTest::newRow("2 pixels: slope 1") << 2 << 1;
        QTest::newRow("1 pixel: slope 0") << 1 << 0;
    }
    void narrowCells()
    {
        QFETCH(int, width);
        QTEST(DrawBusCell::Slope(width), "slope");
    }

    void threePixelCellHasNoText()
    {
        // Cells of 3 pixels from x 10: the flank reaches y 2 one pixel in.
        const QImage image = DrawBus({{10, 0xAA}, {13, 0x55}, {16, 0xAA}, {19, 0x55}}, 60, 0, 1.0);
        QVERIFY(IsColour(image, 11, 2, Green));
        QVERIFY(!IsColour(image, 10, 2, Green));
        QVERIFY(BoxOf(image, 0, 19, White).isEmpty());
    }

    void changeInsideOnePixelIsAVerticalLine()
    {
        // A tenth of a pixel a sample: the first cell ends at x 10 (0.7 +
        // 10.8, each truncated), the change at 115 to 118 lies inside
        // pixel 11.
        const QImage image = DrawBus({{7, 1}, {115, 2}, {118, 3}, {400, 4}}, 60, 0, 0.1);
        QCOMPARE(CountInColumn(image, 11, Green), 14);
        QVERIFY(IsColour(image, 11, 2, Green));
        QVERIFY(IsColour(image, 11, 15, Green));
    }

    void valueText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("radix");
        QTest::addColumn<QString>("text");
        QTest::newRow("hexadecimal keeps leading zeros") << Bytes({0x03}) << 8 << 2 << "03";
        QTest::newRow("a 5-bit bus in hexadecimal has 2 digits") << Bytes({0x1F}) << 5 << 2 << "1F";
        QTest::newRow("bits above the width do not show") << Bytes({0xFF}) << 5 << 2 << "1F";
        QTest::newRow("a 5-bit bus in binary has 5 digits") << Bytes({0x05}) << 5 << 1 << "00101";
        QTest::newRow("hexadecimal, least significant byte first") << Bytes({0x34, 0x12}) << 16 << 2 << "1234";
        QTest::newRow("upper case digits") << Bytes({0xAB}) << 8 << 2 << "AB";
        QTest::newRow("unsigned") << Bytes({200}) << 8 << 3 << "200";
        QTest::newRow("two's complement") << Bytes({0xFF}) << 8 << 4 << "-1";
        QTest::newRow("sign bit and magnitude") << Bytes({0x81}) << 8 << 5 << "-1";
        QTest::newRow("an unknown radix gives no text") << Bytes({0x03}) << 8 << 9 << "";
    }
    void valueText()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, width);
        QFETCH(int, radix);
        DrawBusCell cell;
        QTEST(cell.ValueText(reinterpret_cast<const uchar*>(value.constData()), width, radix), "text");
    }

    void analogScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<quint64>("minimum");
        QTest::addColumn<quint64>("maximum");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("pixels");
        QTest::newRow("12 bits, top of the range") << 12 << 60 << quint64(0) << quint64(4095) << Bytes({0xFF, 0x0F}) << 55;
        QTest::newRow("12 bits, bottom of the range") << 12 << 60 << quint64(0) << quint64(4095) << Bytes({0, 0}) << 0;
        QTest::newRow("12 bits, 2048 truncated") << 12 << 60 << quint64(0) << quint64(4095) << Bytes({0x00, 0x08}) << 27;
        QTest::newRow("below the minimum clamps") << 8 << 60 << quint64(100) << quint64(200) << Bytes({50}) << 0;
        QTest::newRow("above the maximum clamps") << 8 << 60 << quint64(100) << quint64(200) << Bytes({250}) << 55;
        QTest::newRow("24 bits read exactly 3 bytes")
            << 24 << 60 << quint64(0) << quint64(0xFFFFFF) << Bytes({0xFF, 0xFF, 0xFF, 0x7F}) << 55;
        QTest::newRow("56 bits read exactly 7 bytes")
            << 56 << 60 << quint64(0) << quint64(0xFFFFFFFFFFFFFF) << Bytes({0, 0, 0, 0, 0, 0, 0, 0x7F}) << 0;
        QTest::newRow("72 bits above 2^64 clamp to the top")
            << 72 << 60 << quint64(0) << ~quint64(0) << Bytes({0, 0, 0, 0, 0, 0, 0, 0, 1}) << 55;
        QTest::newRow("72 bits inside the range")
            << 72 << 60 << quint64(0) << ~quint64(0) << Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0}) << 27;
        QTest::newRow("an empty range maps to 0") << 8 << 60 << quint64(100) << quint64(100) << Bytes({150}) << 0;
        QTest::newRow("a row lower than its margins") << 8 << 3 << quint64(0) << quint64(255) << Bytes({255}) << 0;
    }
    void analogScale()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, value);
        auto row = Row(quint32(width), WaveCfg::Unsigned, quint32(height));
        QFETCH(quint64, minimum);
        QFETCH(quint64, maximum);
        row->AnalogSettings().rangeMinimum = minimum;
        row->AnalogSettings().rangeMaximum = maximum;
        std::unique_ptr<AnalogScaleBase> scale(AnalogScaleBase::Make(row.get(), 2, 2));
        QTEST(scale->Map(reinterpret_cast<const uchar*>(value.constData())), "pixels");
    }

    void signedAnalogSpansItsRange()
    {
        // 8 bits, two's complement, range 0..255 in offset binary: -128 at
        // the bottom (y 15), 127 at the top (y 2).
        AnalogDrawing d(WaveCfg::SignedTwos);
        WaveEventAnalogRaw low(d.row.get());
        WaveEventAnalogRaw high(d.row.get());
        WaveEventAnalogRaw end(d.row.get());
        FillEvent(&low, 0, Bytes({0x80}), 8, false);
        FillEvent(&high, 50, Bytes({0x7F}), 8, false);
        bool first = true;
        d.line.DrawRaw(&low, &high, first, false);
        first = false;
        d.line.DrawRaw(&high, &end, first, true);
        QVERIFY(IsColour(d.image, 25, 15, Green));
        QVERIFY(!IsColour(d.image, 25, 2, Green));
        QVERIFY(IsColour(d.image, 75, 2, Green));
        QCOMPARE(CountInColumn(d.image, 50, Green), 14);
    }

    void foldedAnalogCellEqualToThePreviousLastIsALevelOnly()
    {
        AnalogDrawing d(WaveCfg::Unsigned);
        WaveEventAnalogFolded active(d.row.get());
        WaveEventAnalogFolded quiet(d.row.get());
        WaveEventAnalogFolded end(d.row.get());
        // first, last, smallest, largest.
        FillEvent(&active, 0, Bytes({10, 100, 5, 200}), 8, true);
        FillEvent(&quiet, 50, Bytes({100, 100, 100, 100}), 8, true);
        bool first = true;
        d.line.DrawFolded(&active, &quiet, first, false);
        first = false;
        d.line.DrawFolded(&quiet, &end, first, true);
        // 100 of 0..255 on 13 pixels: 5 above the baseline 15.
        QCOMPARE(CountInColumn(d.image, 50, Green), 1);
        QVERIFY(IsColour(d.image, 50, 10, Green));
        QVERIFY(IsColour(d.image, 99, 10, Green));
        // The active cell spans its smallest to its largest value at x 0.
        QCOMPARE(CountInColumn(d.image, 0, Green), 11);
    }
};

ZAR_TEST(tst_WaveDrawing)
#include "tst_wavedrawing.moc"
