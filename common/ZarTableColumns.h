// Column widths kept by ZarTableWidget and ZarTableView: columns fill the
// available width, fixed columns keep their width, the others scale with the
// table and never shrink below their set width during layout. Once the user
// resizes a column by hand, stretching stops for good and the horizontal
// scroll bar appears when the columns no longer fit.
#pragma once

#include <QMap>

class QTableView;

struct ZarColumnSetting
{
    int width = 0;
    bool fixed = false;
};

class ZarTableColumns
{
public:
    // The table's width less its vertical header and vertical scroll bar.
    static int AvailableWidth(const QTableView* table);

    void Adjust(QTableView* table, int columnCount, bool keepMinimum);

    QMap<int, ZarColumnSetting> settings;
    bool userResized = false;
    int lastAvailableWidth = 0;
    bool resizeConnected = false;
};
