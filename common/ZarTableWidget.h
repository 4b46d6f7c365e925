// An item table whose columns keep their set widths (see ZarTableColumns),
// with helpers that fill cells.
#pragma once

#include "ZarTableColumns.h"

#include <QTableWidget>

class ZarTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit ZarTableWidget(QWidget* parent = nullptr);
    ~ZarTableWidget() override;

    // Ignored for a column index at or above the column count.
    void SetColumnWidth(int column, ZarColumnSetting setting);
    ZarColumnSetting ColumnSetting(int column) const { return columns.settings.value(column); }
    bool UserResized() const { return columns.userResized; }
    int AvailableWidth() const { return ZarTableColumns::AvailableWidth(this); }

    // The tool tip is the text when none is given.
    void SetItem(int row, int column, const QString& text, int alignment = Qt::AlignLeft | Qt::AlignVCenter,
                 const QString& toolTip = QString());
    void SetItem(int row, int column, const QString& text, const QColor& colour,
                 int alignment = Qt::AlignLeft | Qt::AlignVCenter, const QString& toolTip = QString());
    // Scales the pixmap into the cell (column width, row height x factor) and
    // shows it in the cell's label, made on first use.
    void SetCellPixmap(int row, int column, const QPixmap& pixmap, double heightFactor);
    void SetCellWidgetToolTip(int row, int column, const QString& text);

    void doItemsLayout() override;

public Q_SLOTS:
    void ColumnResized(int logicalIndex, int oldSize, int newSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ZarTableColumns columns;
};
