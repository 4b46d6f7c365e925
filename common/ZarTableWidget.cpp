#include "ZarTableWidget.h"

#include <QHeaderView>
#include <QLabel>

ZarTableWidget::ZarTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

ZarTableWidget::~ZarTableWidget() = default;

void ZarTableWidget::SetColumnWidth(int column, ZarColumnSetting setting)
{
    if (column < 0 || column >= columnCount())
        return;
    columns.settings.insert(column, setting);
    setColumnWidth(column, setting.width);
}

void ZarTableWidget::doItemsLayout()
{
    QTableWidget::doItemsLayout();
    columns.Adjust(this, columnCount(), true);
}

void ZarTableWidget::resizeEvent(QResizeEvent* event)
{
    columns.Adjust(this, columnCount(), true);
    QTableWidget::resizeEvent(event);
}

void ZarTableWidget::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    columns.Adjust(this, columnCount(), true);
    if (!columns.resizeConnected) {
        columns.resizeConnected = true;
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, &ZarTableWidget::ColumnResized);
    }
}

void ZarTableWidget::ColumnResized(int logicalIndex, int oldSize, int newSize)
{
    {
        const QSignalBlocker blocker(horizontalHeader());
        setColumnWidth(logicalIndex, newSize);
    }
    columns.userResized = true;

    // Cell widgets follow at once: widen those of the resized column, move
    // those to its right. This comes before the adjustment because showing or
    // hiding the scroll bar there makes the table place its cell widgets
    // itself, which must not be widened a second time.
    const int delta = newSize - oldSize;
    for (int column = logicalIndex; column < columnCount(); ++column) {
        for (int row = 0; row < rowCount(); ++row) {
            QWidget* widget = cellWidget(row, column);
            if (!widget)
                continue;
            QRect geometry = widget->geometry();
            if (column == logicalIndex)
                geometry.setWidth(geometry.width() + delta);
            else
                geometry.moveLeft(columnViewportPosition(column));
            widget->setGeometry(geometry);
        }
    }

    columns.Adjust(this, columnCount(), false);
}

void ZarTableWidget::SetItem(int row, int column, const QString& text, int alignment, const QString& toolTip)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    item->setToolTip(toolTip.isEmpty() ? text : toolTip);
    setItem(row, column, item);
}

void ZarTableWidget::SetItem(int row, int column, const QString& text, const QColor& colour, int alignment,
                             const QString& toolTip)
{
    SetItem(row, column, text, alignment, toolTip);
    if (QTableWidgetItem* cell = item(row, column))
        cell->setForeground(QBrush(colour, Qt::SolidPattern));
}

void ZarTableWidget::SetCellPixmap(int row, int column, const QPixmap& pixmap, double heightFactor)
{
    const QSize box(columnWidth(column), int(rowHeight(row) * heightFactor));
    const QPixmap scaled = pixmap.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
    QWidget* widget = cellWidget(row, column);
    if (!widget) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        setCellWidget(row, column, label);
        widget = label;
    }
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setPixmap(scaled);
}

void ZarTableWidget::SetCellWidgetToolTip(int row, int column, const QString& text)
{
    if (QWidget* widget = cellWidget(row, column))
        widget->setToolTip(text);
}
