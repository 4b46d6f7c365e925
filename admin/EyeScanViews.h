// The views of a channel's eye scan: the colour scale of bit error rates,
// the eye itself (raw cells while a scan runs or when chosen, a smooth
// bicubic image of the complete grid otherwise), one channel's view with
// the choice of rendering and a busy indicator, and an overview of all
// channels in a grid of 2, 4 or 8 columns.
#pragma once

#include "unitclient/DsCmd.h"

#include <QVector>
#include <QWidget>

#include <memory>

class QComboBox;
class QGridLayout;
class QLabel;
class ZarCircularProgress;

class EyeScanScale : public QWidget
{
    Q_OBJECT
public:
    static constexpr int EntryCount = 12;

    explicit EyeScanScale(QWidget* parent = nullptr);

    // The colour of the smallest threshold above the value: at least the
    // first threshold takes entry 0, below the last takes entry 11.
    QColor ColorFor(double value) const;
    // The entry whose colour ColorFor gives.
    static int EntryFor(double value);
    static QColor EntryColour(int entry);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class EyeScanEye : public QWidget
{
    Q_OBJECT
public:
    explicit EyeScanEye(QWidget* parent = nullptr);
    ~EyeScanEye() override;

    void SetScale(EyeScanScale* colours) { scale = colours; }
    void SetSize(quint32 newHorizontalValues, quint32 newVerticalValues);
    // A point outside the grid is ignored.
    void SetValue(const DsEyeScanValue::Value& point);
    void SetSmooth(bool smooth);
    bool Smooth() const { return smooth; }
    void SetRunning(bool running);
    bool Running() const { return running; }

    int XSteps() const { return xSteps; }
    int YSteps() const { return ySteps; }
    // -1.0 while the point is not measured.
    double Value(int x, int y) const;
    bool Complete() const;
    // Whether the smooth image is what paints now.
    bool ShowsSmooth() const;
    int TileCount() const;
    // Interpolates the grid to width x height values, column by column.
    QVector<double> Interpolate(int width, int height) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ResetGrid(bool resetValues);
    void BuildTiles();
    void RenderSmooth();
    void Refresh();
    QSizeF CellSizeFor(const QSize& size) const;
    QColor ColourOf(double value) const;

    EyeScanScale* scale = nullptr;
    int xSteps = 0;
    int ySteps = 0;
    QSizeF cellSize;
    QVector<double> values;  // x * ySteps + y
    QVector<QVector<std::shared_ptr<QImage>>> tiles;
    std::unique_ptr<QImage> smoothImage;
    bool running = false;
    bool smooth = false;
};

class EyeScanWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EyeScanWidget(QWidget* parent = nullptr);

    void SetRunning(bool running);
    EyeScanEye* Eye() const { return eye; }
    QComboBox* TypeBox() const { return type; }

private Q_SLOTS:
    void on_type_comboBox_currentIndexChanged(int index);

private:
    QComboBox* type;
    ZarCircularProgress* progress;
    EyeScanEye* eye;
    EyeScanScale* scale;
};

class EyeScanOverviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EyeScanOverviewWidget(const QList<quint8>& channels, QWidget* parent = nullptr);

    EyeScanWidget* EyeScanWidgetAt(int index) const { return widgets.value(index); }
    int Columns() const { return columns; }
    QGridLayout* Grid() const { return grid; }

private Q_SLOTS:
    void ColumnsChosen(const QString& text);

private:
    void LayoutCells();

    QList<quint8> channels;
    QGridLayout* grid;
    QList<EyeScanWidget*> widgets;
    QList<QWidget*> cells;
    int columns = 2;
};
