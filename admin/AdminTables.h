// How the administration pages set up their tables: read-only, one whole
// row selected at a time, per-pixel scrolling and the columns' widths; and
// the pages that are a title row with buttons above such a table.
#pragma once

#include "AdminNamed.h"

#include "common/ZarTableWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStringList>
#include <QVBoxLayout>

#include <initializer_list>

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

struct PageButton
{
    const char* name;
    const char* text;
};

// Fills the page: the bold title and the buttons (found by name) in a row,
// the table below taking the rest. Returns the table.
inline ZarTableWidget* BuildTablePage(QWidget* page, const char* titleName, const QString& title,
                                      std::initializer_list<PageButton> buttons, const char* tableName,
                                      const QStringList& headers, const QList<ZarColumnSetting>& widths)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(AdminNamed::BoldTitle(page, titleName, title));
    top->addStretch();
    for (const PageButton& button : buttons)
        top->addWidget(AdminNamed::Button(page, button.name, QString::fromLatin1(button.text)));
    layout->addLayout(top);
    auto* table = AdminNamed::Named(new ZarTableWidget(page), tableName);
    Setup(table, headers, widths);
    layout->addWidget(table, 1);
    return table;
}

}  // namespace AdminTables
