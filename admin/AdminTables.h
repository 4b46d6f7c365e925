// How the administration pages set up their tables: read-only, one whole
// row selected at a time, per-pixel scrolling and the columns' widths.
#pragma once

#include "common/ZarTableWidget.h"

#include <QHeaderView>
#include <QStringList>

namespace AdminTables {

constexpr int Centred = Qt::AlignHCenter | Qt::AlignVCenter;

inline void Setup(ZarTableWidget* table, const QStringList& headers, const QList<ZarColumnSetting>& widths)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->setVisible(false);
    for (int column = 0; column < widths.size(); ++column)
        table->SetColumnWidth(column, widths.at(column));
}

}  // namespace AdminTables
