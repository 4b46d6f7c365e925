#include "EyeScanViews.h"

#include "common/ZarCircularProgress.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct ScaleEntry
{
    const char* label;
    int r, g, b;
};

const ScaleEntry Entries[EyeScanScale::EntryCount] = {
    {"3.9e-01", 149, 37, 3},   {"1.0e-01", 214, 57, 6},   {"5.0e-02", 214, 69, 6},   {"1.0e-02", 223, 135, 1},
    {"5.0e-03", 230, 170, 0},  {"1.0e-03", 254, 253, 0},  {"5.0e-04", 206, 250, 0},  {"1.0e-04", 153, 248, 0},
    {"5.0e-05", 153, 248, 72}, {"1.0e-05", 156, 250, 255}, {"5.0e-06", 133, 214, 255}, {"1.0e-06", 80, 129, 255},
};

// The thresholds are the labels read as single-precision numbers: 0.05 lies
// just below "5.0e-02" and 0.01 just above "1.0e-02".
double Threshold(int entry)
{
    return double(QString::fromLatin1(Entries[entry].label).toFloat());
}

}  // namespace

// ---------------------------------------------------------------------------
// Scale

EyeScanScale::EyeScanScale(QWidget* parent) : QWidget(parent)
{
}

int EyeScanScale::EntryFor(double value)
{
    int entry = 0;
    for (int i = 0; i < EntryCount; ++i) {
        if (!(Threshold(i) > value))
            break;
        entry = i;
    }
    return entry;
}

QColor EyeScanScale::EntryColour(int entry)
{
    const ScaleEntry& e = Entries[qBound(0, entry, EntryCount - 1)];
    return QColor(e.r, e.g, e.b);
}

QColor EyeScanScale::ColorFor(double value) const
{
    return EntryColour(EntryFor(value));
}

QSize EyeScanScale::sizeHint() const
{
    const QFontMetrics metrics(QApplication::font());
    int widest = 0;
    for (const ScaleEntry& e : Entries)
        widest = qMax(widest, metrics.horizontalAdvance(QLatin1String(e.label)));
    return QSize(widest + 35, -1);
}

void EyeScanScale::paintEvent(QPaintEvent*)
{
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const double band = height() / double(EntryCount);
        const int fontHeight = painter.fontMetrics().height();
        for (int i = 0; i < EntryCount; ++i) {
            painter.fillRect(QRectF(0, i * band, 25, band), EntryColour(i));
            painter.setPen(Qt::white);
            const QRect text(30, int((band - fontHeight) * 0.5 + i * band), image.width() - 25, fontHeight);
            painter.drawText(text, QString::fromLatin1(Entries[i].label));
        }
    }
    QPainter(this).drawImage(0, 0, image);
}

// ---------------------------------------------------------------------------
// Eye

EyeScanEye::EyeScanEye(QWidget* parent) : QWidget(parent)
{
}

EyeScanEye::~EyeScanEye() = default;

QColor EyeScanEye::ColourOf(double value) const
{
    return scale ? scale->ColorFor(value) : EyeScanScale::EntryColour(EyeScanScale::EntryFor(value));
}

double EyeScanEye::Value(int x, int y) const
{
    if (x < 0 || y < 0 || x >= xSteps || y >= ySteps)
        return -1.0;
    return values.at(x * ySteps + y);
}

bool EyeScanEye::Complete() const
{
    return !values.contains(-1.0);
}

bool EyeScanEye::ShowsSmooth() const
{
    return smooth && !running && Complete();
}

int EyeScanEye::TileCount() const
{
    int count = 0;
    for (const auto& column : tiles)
        for (const auto& tile : column)
            count += tile ? 1 : 0;
    return count;
}

QSizeF EyeScanEye::CellSizeFor(const QSize& size) const
{
    if (xSteps == 0 || ySteps == 0)
        return QSizeF();
    // A single point in a direction spans the whole widget.
    return QSizeF(size.width() / double(qMax(1, xSteps - 1)), size.height() / double(qMax(1, ySteps - 1)));
}

void EyeScanEye::ResetGrid(bool resetValues)
{
    tiles.clear();
    if (xSteps == 0 || ySteps == 0) {
        if (resetValues)
            values.clear();
        return;
    }
    tiles = QVector<QVector<std::shared_ptr<QImage>>>(xSteps, QVector<std::shared_ptr<QImage>>(ySteps));
    if (resetValues)
        values = QVector<double>(xSteps * ySteps, -1.0);
}

void EyeScanEye::SetSize(quint32 newHorizontalValues, quint32 newVerticalValues)
{
    // A grid the size of which no unit would report is refused rather than
    // allocated.
    const quint32 limit = 4096;
    xSteps = int(qMin(newHorizontalValues, limit));
    ySteps = int(qMin(newVerticalValues, limit));
    ResetGrid(true);
    smoothImage.reset();
    cellSize = CellSizeFor(size());
    update();
}

void EyeScanEye::BuildTiles()
{
    if (!cellSize.isValid())
        return;
    for (int x = 0; x + 1 < xSteps; ++x) {
        for (int y = 0; y + 1 < ySteps; ++y) {
            if (tiles[x][y])
                continue;
            const double corners[4] = {Value(x, y), Value(x + 1, y), Value(x + 1, y + 1), Value(x, y + 1)};
            bool measured = true;
            for (double v : corners)
                measured = measured && v != -1.0;
            if (!measured)
                continue;
            auto tile = std::make_shared<QImage>(int(cellSize.width() + 1), int(cellSize.height() + 1),
                                                 QImage::Format_ARGB32);
            tile->fill(QColor(0, 0, 0, 0));
            QPainter painter(tile.get());
            const double w = tile->width();
            const double h = tile->height();
            painter.fillRect(QRectF(0, 0, w / 2, h / 2), ColourOf(corners[0]));
            painter.fillRect(QRectF(w / 2, 0, w / 2, h / 2), ColourOf(corners[1]));
            painter.fillRect(QRectF(w / 2, h / 2, w / 2, h / 2), ColourOf(corners[2]));
            painter.fillRect(QRectF(0, h / 2, w / 2, h / 2), ColourOf(corners[3]));
            tiles[x][y] = tile;
        }
    }
}

QVector<double> EyeScanEye::Interpolate(int width, int height) const
{
    QVector<double> out(width * height, 0.0);
    if (xSteps < 2 || ySteps < 2 || width < xSteps || height < ySteps)
        return out;
    const auto weight = [](double l, double m) { return l * l * m * m * (9 - 6 * l - 6 * m + 4 * l * m); };
    for (int i = 0; i < height; ++i) {
        const double e = i / (double(height) / (ySteps - 1));
        const int f = qMin(int(std::floor(e)), ySteps - 2);
        const double fy = e - f;
        const double ly = 1 - fy;
        for (int j = 0; j < width; ++j) {
            const double t = j / (double(width) / (xSteps - 1));
            const int v = qMin(int(std::floor(t)), xSteps - 2);
            const double fx = t - v;
            const double lx = 1 - fx;
            const double a = Value(v, f);
            const double b = Value(v + 1, f);
            const double c = Value(v, f + 1);
            const double d = Value(v + 1, f + 1);
            out[j * height + i] = weight(ly, lx) * a + weight(ly, fx) * b + weight(fy, lx) * c + weight(fy, fx) * d;
        }
    }
    return out;
}

void EyeScanEye::RenderSmooth()
{
    smoothImage = std::make_unique<QImage>(width() + 1, height() + 1, QImage::Format_RGB32);
    smoothImage->fill(Qt::black);
    const int w = smoothImage->width();
    const int h = smoothImage->height();
    if (w < xSteps || h < ySteps || xSteps < 2 || ySteps < 2)
        return;
    const QVector<double> pixels = Interpolate(w, h);
    for (int i = 0; i < h; ++i) {
        auto* line = reinterpret_cast<QRgb*>(smoothImage->scanLine(i));
        for (int j = 0; j < w; ++j)
            line[j] = ColourOf(pixels.at(j * h + i)).rgb();
    }
}

void EyeScanEye::Refresh()
{
    if (ShowsSmooth())
        RenderSmooth();
    else
        BuildTiles();
    update();
}

void EyeScanEye::SetValue(const DsEyeScanValue::Value& point)
{
    if (int(point.xPos) >= xSteps || int(point.yPos) >= ySteps || point.xPos >= 4096 || point.yPos >= 4096)
        return;
    values[int(point.xPos) * ySteps + int(point.yPos)] = point.value;
    BuildTiles();
    Refresh();
}

void EyeScanEye::SetSmooth(bool wanted)
{
    smooth = wanted;
    Refresh();
}

void EyeScanEye::SetRunning(bool run)
{
    running = run;
    if (run) {
        smooth = false;
        ResetGrid(true);
        smoothImage.reset();
    }
    Refresh();
}

void EyeScanEye::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (ShowsSmooth()) {
        if (smoothImage)
            painter.drawImage(0, 0, *smoothImage);
        return;
    }
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter tilesPainter(&image);
        for (int x = 0; x < tiles.size(); ++x)
            for (int y = 0; y < tiles.at(x).size(); ++y)
                if (const auto& tile = tiles.at(x).at(y))
                    tilesPainter.drawImage(QRectF(cellSize.width() * x, cellSize.height() * y, tile->width(),
                                                  tile->height()),
                                           *tile);
    }
    painter.drawImage(0, 0, image);
}

void EyeScanEye::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSizeF next = CellSizeFor(size());
    if (cellSize.isValid() && next.isValid() && qFuzzyCompare(next.width(), cellSize.width())
        && qFuzzyCompare(next.height(), cellSize.height()))
        return;
    cellSize = next;
    ResetGrid(false);
    smoothImage.reset();
    Refresh();
}

// ---------------------------------------------------------------------------
// One channel

EyeScanWidget::EyeScanWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EyeScanWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(682, 494);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_2"));
    type = new QComboBox(this);
    type->setObjectName(QStringLiteral("type_comboBox"));
    type->addItems({QStringLiteral("Bicubic Interpolation"), QStringLiteral("Raw Data")});
    progress = new ZarCircularProgress(this);
    progress->setObjectName(QStringLiteral("progress_widget"));
    progress->setColor(QColor(255, 192, 0, 255));
    top->addWidget(type);
    top->addStretch();
    top->addWidget(progress);
    layout->addLayout(top);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    eye = new EyeScanEye(this);
    eye->setObjectName(QStringLiteral("eye_widget"));
    scale = new EyeScanScale(this);
    scale->setObjectName(QStringLiteral("scale_widget"));
    row->addWidget(eye, 1);
    row->addWidget(scale);
    layout->addLayout(row, 1);
    progress->startAnimation();
    progress->hide();
    eye->SetScale(scale);
    connect(type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &EyeScanWidget::on_type_comboBox_currentIndexChanged);
}

void EyeScanWidget::SetRunning(bool running)
{
    progress->setVisible(running);
    if (running) {
        progress->startAnimation();
    } else {
        progress->stopAnimation();
        eye->SetSmooth(type->currentIndex() == 0);
    }
    eye->SetRunning(running);
}

void EyeScanWidget::on_type_comboBox_currentIndexChanged(int index)
{
    eye->SetSmooth(index != 1);
}

// ---------------------------------------------------------------------------
// Overview

EyeScanOverviewWidget::EyeScanOverviewWidget(const QList<quint8>& channelNumbers, QWidget* parent)
    : QWidget(parent), channels(channelNumbers)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("Number of columns"), this));
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("columns_comboBox"));
    box->addItems({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8")});
    box->setMinimumWidth(50);
    row->addWidget(box);
    layout->addLayout(row);
    grid = new QGridLayout;
    layout->addLayout(grid, 1);
    for (quint8 channel : channels) {
        auto* cell = new QWidget(this);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->addWidget(new QLabel(QStringLiteral("Channel %1").arg(int(channel) + 1), cell));
        auto* view = new EyeScanWidget(cell);
        cellLayout->addWidget(view, 1);
        widgets << view;
        cells << cell;
    }
    LayoutCells();
    connect(box, &QComboBox::currentTextChanged, this, &EyeScanOverviewWidget::ColumnsChosen);
}

void EyeScanOverviewWidget::LayoutCells()
{
    for (int i = 0; i < cells.size(); ++i)
        grid->addWidget(cells.at(i), i / columns, i % columns);
}

void EyeScanOverviewWidget::ColumnsChosen(const QString& text)
{
    for (QWidget* cell : cells)
        grid->removeWidget(cell);
    columns = qMax(1, text.toInt());
    LayoutCells();
}
