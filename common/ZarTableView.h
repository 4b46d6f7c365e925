// A model table whose columns keep their set widths (see ZarTableColumns).
#pragma once

#include "ZarTableColumns.h"

#include <QTableView>

class ZarTableView : public QTableView
{
    Q_OBJECT
public:
    explicit ZarTableView(QWidget* parent = nullptr);
    ~ZarTableView() override;

    // Ignored without a model or for a column at or above its column count.
    void SetColumnWidth(int column, ZarColumnSetting setting);
    ZarColumnSetting ColumnSetting(int column) const { return columns.settings.value(column); }
    bool UserResized() const { return columns.userResized; }
    int AvailableWidth() const { return ZarTableColumns::AvailableWidth(this); }

    void doItemsLayout() override;

public Q_SLOTS:
    void ColumnResized(int logicalIndex, int oldSize, int newSize);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int ColumnCount() const;
    void Adjust(bool keepMinimum);

    ZarTableColumns columns;
};
