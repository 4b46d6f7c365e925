#include "ZarTableColumns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>

int ZarTableColumns::AvailableWidth(const QTableView* table)
{
    // The widths the table lays its header and scroll bar out with, which
    // hold even before the first layout has placed them.
    const QHeaderView* header = table->verticalHeader();
    int headerWidth = 0;
    if (!header->isHidden())
        headerWidth = qMin(qMax(header->minimumWidth(), header->sizeHint().width()), header->maximumWidth());
    const QScrollBar* bar = table->verticalScrollBar();
    int barWidth = 0;
    const Qt::ScrollBarPolicy policy = table->verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && bar->isVisibleTo(table)))
        barWidth = bar->sizeHint().width();
    return table->width() - headerWidth - barWidth;
}

void ZarTableColumns::Adjust(QTableView* table, int columnCount, bool keepMinimum)
{
    int fixedSum = 0;
    int total = 0;
    for (int column = 0; column < columnCount; ++column) {
        const int width = table->columnWidth(column);
        total += width;
        if (settings.value(column).fixed)
            fixedSum += width;
    }

    const int available = AvailableWidth(table);
    double factor = 1.0;
    if (!userResized && available != lastAvailableWidth && total != fixedSum)
        factor = double(available - fixedSum) / double(total - fixedSum);
    lastAvailableWidth = available;

    int newTotal = 0;
    {
        QHeaderView* header = table->horizontalHeader();
        const QSignalBlocker blocker(header);
        for (int column = 0; column < columnCount; ++column) {
            const ZarColumnSetting setting = settings.value(column);
            if (!settings.contains(column))
                settings.insert(column, setting);
            int width = table->columnWidth(column);
            if (!setting.fixed) {
                width = int(width * factor);
                if (keepMinimum)
                    width = qMax(width, setting.width);
            }
            table->setColumnWidth(column, width);
            newTotal += table->columnWidth(column);
        }
    }

    // The widths just set decide, so that a table that fits after scaling
    // shows no scroll bar.
    const bool needed = available < newTotal;
    const Qt::ScrollBarPolicy policy = needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (table->horizontalScrollBarPolicy() != policy)
        table->setHorizontalScrollBarPolicy(policy);
    if (needed)
        table->horizontalScrollBar()->setMaximum(newTotal - available);
}
