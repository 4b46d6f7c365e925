#include "ZarTest.h"

#include "WaveDrawFixture.h"

#include "viewer/painting/WaveAnalogScale.h"
#include "viewer/painting/WaveDrawPrimitives.h"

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

// Draws bus cells (timestamp, value byte) of an 8-bit row on a black
// image of width pixels; the last cell reaches the right edge.
QImage DrawBus(const QVector<QPair<quint64, int>>& values, int width, quint64 origin, double scale,
               qint32 radix = WaveCfg::Hexadecimal)
{
    auto row = Row(8, radix);
    QImage image = Black(width, 18);
    QPainter painter(&image);
    painter.setFont(WaveFont());
    DrawBusCell cell;
    cell.Setup(row.get(), Style);
    QVector<Cell> cells;
    for (const auto& value : values)
        cells.append({value.first, Bytes({value.second})});
    DrawCells(cell, *row, painter, Green, origin, scale, false, cells);
    return image;
}

// The same for a one-bit row.
QImage DrawBits(const QVector<QPair<quint64, int>>& values, int width, quint64 origin, double scale)
{
    auto row = Row(1);
    QImage image = Black(width, 18);
    QPainter painter(&image);
    DrawSingleBitLine line;
    line.Setup(row.get(), Style);
    QVector<Cell> cells;
    for (const auto& value : values)
        cells.append({value.first, Bytes({value.second})});
    DrawCells(line, *row, painter, Green, origin, scale, false, cells);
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
QImage DrawAnalog(qint32 radix, bool folded, const QVector<Cell>& cells)
{
    auto row = Row(8, radix);
    row->AnalogSettings().rangeMinimum = 0;
    row->AnalogSettings().rangeMaximum = 255;
    QImage image = Black(100, 18);
    QPainter painter(&image);
    DrawAnalogLine line;
    line.Setup(row.get(), Style);
    DrawCells(line, *row, painter, Green, 0, 1.0, folded, cells);
    return image;
}

// Random cells of a row kind, for drawing the same cells two ways.
QVector<Cell> RandomCells(int width, bool folded, int count, quint64 step, quint32 seed)
{
    QVector<Cell> cells;
    const int bytes = (width + 7) / 8;
    const int cellBytes = !folded ? bytes : width == 1 ? 1 : 4 * bytes;
    quint32 random = seed;
    auto next = [&random] {
        random = random * 1103515245u + 12345u;
        return random >> 16;
    };
    quint64 t = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray cell(cellBytes, '\0');
        for (int b = 0; b < cellBytes; ++b)
            cell[b] = char(next());
        if (width == 1)
            cell[0] = char(next() & (folded ? 7 : 1));
        cells.append({t, cell});
        t += 1 + next() % step;
    }
    return cells;
}

// Draws the cells on a row of the kind either straight into the pixels
// (an opaque colour on RGB32) or through the painter (an image format the
// row canvas leaves to the painter), as an RGB32 picture.
QImage DrawKind(const QString& kind, bool folded, const QVector<Cell>& cells, int width, double scale,
                bool direct)
{
    const bool bit = kind == QLatin1String("bit");
    auto row = Row(bit ? 1 : 8, WaveCfg::Hexadecimal, 30);
    row->AnalogSettings().rangeMinimum = 0;
    row->AnalogSettings().rangeMaximum = 255;
    QImage image(width, 30, direct ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        painter.setFont(WaveFont());
        if (bit) {
            DrawSingleBitLine line;
            line.Setup(row.get(), Style);
            DrawCells(line, *row, painter, Green, 5, scale, folded, cells);
        } else if (kind == QLatin1String("bus")) {
            DrawBusCell cell;
            cell.Setup(row.get(), Style);
            DrawCells(cell, *row, painter, Green, 5, scale, folded, cells);
        } else {
            DrawAnalogLine line;
            line.Setup(row.get(), Style);
            DrawCells(line, *row, painter, Green, 5, scale, folded, cells);
        }
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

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

    // Written straight into the pixels, the cells give the picture the
    // painter draws from the same lines, whether they share pixels (up to
    // 16 a column) or spread over many.
    void straightPixelsAreThePaintersPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("folded");
        QTest::addColumn<double>("scale");
        QTest::addColumn<quint64>("step");
        for (const char* kind : {"bit", "bus", "analog"}) {
            for (bool folded : {false, true}) {
                const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kind), folded ? "folded" : "raw");
                QTest::newRow(qPrintable(name + ", 16 a pixel")) << kind << folded << 1.0 / 16 << quint64(2);
                QTest::newRow(qPrintable(name + ", 2 pixels a cell")) << kind << folded << 0.5 << quint64(8);
                QTest::newRow(qPrintable(name + ", spread")) << kind << folded << 3.7 << quint64(30);
            }
        }
    }
    void straightPixelsAreThePaintersPicture()
    {
        QFETCH(QString, kind);
        QFETCH(bool, folded);
        QFETCH(double, scale);
        QFETCH(quint64, step);
        const QVector<Cell> cells = RandomCells(kind == QLatin1String("bit") ? 1 : 8, folded, 2000, step, 7);
        const QImage direct = DrawKind(kind, folded, cells, 300, scale, true);
        const QImage painted = DrawKind(kind, folded, cells, 300, scale, false);
        QCOMPARE(direct, painted);
        QVERIFY(BoxOf(direct, 0, 300, Green).width() > 200);
    }

    void foldedBitCellsSharingPixelsShowABlockOfEdges()
    {
        // 2000 folded cells of changing levels on 100 pixels: every column
        // holds an edge.
        QVector<Cell> cells;
        for (int i = 0; i < 2000; ++i)
            cells.append({quint64(i) * 16, Bytes({i % 2 ? 0x5 : 0x2})});
        auto row = Row(1);
        QImage image = Black(100, 18);
        {
            QPainter painter(&image);
            DrawSingleBitLine line;
            line.Setup(row.get(), Style);
            DrawCells(line, *row, painter, Green, 0, 100.0 / 32000.0, true, cells);
        }
        for (int x : {1, 50, 99})
            QCOMPARE(CountInColumn(image, x, Green), 14);
    }

    // A bus cell's outline written into the pixels is the polygon the
    // painter draws, for every width, row height and margin, anywhere in
    // the row and cut off at the right edge.
    void busOutlinesAreThePaintersPolygons()
    {
        int compared = 0;
        for (int height : {3, 5, 8, 12, 18, 25, 40}) {
            for (int margin : {0, 1, 2, 3}) {
                WavePaintStyle style{Qt::black, margin, margin + (height % 2)};
                auto row = Row(8, 9, quint32(height));
                const int yTop = style.marginTop;
                const int yBottom = height - style.marginLow - 1;
                const int yMid = (height - style.marginTop - style.marginLow) / 2 + style.marginTop;
                for (int w : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 18, 31, 100}) {
                    for (int x : {0, 3, 90 - w / 2}) {
                        // One cell from x, w pixels wide (a pixel a sample),
                        // and one from its end to the right edge.
                        QImage image = Black(90, height);
                        {
                            QPainter painter(&image);
                            DrawBusCell cell;
                            cell.Setup(row.get(), style);
                            DrawCells(cell, *row, painter, Green, 0, 1.0, false,
                                      {{quint64(x), Bytes({1})}, {quint64(x + w), Bytes({2})}});
                        }
                        QImage expected = Black(90, height);
                        {
                            QPainter painter(&expected);
                            painter.setPen(QPen(Green, 1));
                            for (const QPair<int, int>& shape : {qMakePair(x, w), qMakePair(x + w, 90 - x - w)}) {
                                const int s = DrawBusCell::Slope(shape.second);
                                const int a = shape.first;
                                const int b = shape.first + shape.second;
                                if (shape.second <= 0)
                                    continue;
                                const QPointF outline[6] = {{qreal(a), qreal(yMid)},     {qreal(a + s), qreal(yTop)},
                                                            {qreal(b - s), qreal(yTop)}, {qreal(b), qreal(yMid)},
                                                            {qreal(b - s), qreal(yBottom)},
                                                            {qreal(a + s), qreal(yBottom)}};
                                painter.drawPolygon(outline, 6, Qt::OddEvenFill);
                            }
                        }
                        QVERIFY2(image == expected, qPrintable(QStringLiteral("height %1, margin %2, width %3 at %4")
                                                                   .arg(height)
                                                                   .arg(margin)
                                                                   .arg(w)
                                                                   .arg(x)));
                        ++compared;
                    }
                }
            }
        }
        QVERIFY(compared > 500);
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
        const QImage image = DrawAnalog(WaveCfg::SignedTwos, false, {{0, Bytes({0x80})}, {50, Bytes({0x7F})}});
        QVERIFY(IsColour(image, 25, 15, Green));
        QVERIFY(!IsColour(image, 25, 2, Green));
        QVERIFY(IsColour(image, 75, 2, Green));
        QCOMPARE(CountInColumn(image, 50, Green), 14);
    }

    void foldedAnalogCellEqualToThePreviousLastIsALevelOnly()
    {
        // first, last, smallest, largest.
        const QImage image =
            DrawAnalog(WaveCfg::Unsigned, true, {{0, Bytes({10, 100, 5, 200})}, {50, Bytes({100, 100, 100, 100})}});
        // 100 of 0..255 on 13 pixels: 5 above the baseline 15.
        QCOMPARE(CountInColumn(image, 50, Green), 1);
        QVERIFY(IsColour(image, 50, 10, Green));
        QVERIFY(IsColour(image, 99, 10, Green));
        // The active cell spans its smallest to its largest value at x 0.
        QCOMPARE(CountInColumn(image, 0, Green), 11);
    }
};

ZAR_TEST(tst_WaveDrawing)
#include "tst_wavedrawing.moc"
