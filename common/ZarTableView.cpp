#include "ZarTableView.h"

#include <QHeaderView>

ZarTableView::ZarTableView(QWidget* parent) : QTableView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

ZarTableView::~ZarTableView() = default;

int ZarTableView::ColumnCount() const
{
    return model() ? model()->columnCount(QModelIndex()) : 0;
}

void ZarTableView::Adjust(bool keepMinimum)
{
    if (model())
        columns.Adjust(this, ColumnCount(), keepMinimum);
}

void ZarTableView::SetColumnWidth(int column, ZarColumnSetting setting)
{
    if (column < 0 || column >= ColumnCount())
        return;
    columns.settings.insert(column, setting);
    setColumnWidth(column, setting.width);
}

void ZarTableView::doItemsLayout()
{
    QTableView::doItemsLayout();
    Adjust(true);
}

void ZarTableView::resizeEvent(QResizeEvent* event)
{
    Adjust(true);
    QTableView::resizeEvent(event);
}

void ZarTableView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    Adjust(true);
    if (!columns.resizeConnected) {
        columns.resizeConnected = true;
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, &ZarTableView::ColumnResized);
    }
}

void ZarTableView::ColumnResized(int logicalIndex, int oldSize, int newSize)
{
    {
        const QSignalBlocker blocker(horizontalHeader());
        setColumnWidth(logicalIndex, newSize);
    }
    columns.userResized = true;
    Adjust(false);
}
