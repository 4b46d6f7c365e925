#include "AdminIcons.h"

#include "common/ZarTableWidget.h"

#include <QPixmap>

// The resource macro must stand outside any namespace.
static void InitAdminIconResources()
{
    Q_INIT_RESOURCE(AdminIcons);
}

void AdminIcons::Init()
{
    InitAdminIconResources();
}

void AdminIcons::SetCellIcon(ZarTableWidget* table, int row, int column, const QString& icon, double factor,
                             const QString& toolTip)
{
    table->SetCellPixmap(row, column, QPixmap(icon), factor);
    if (QWidget* widget = table->cellWidget(row, column)) {
        widget->setToolTip(toolTip);
        widget->setProperty("icon", icon);
    }
}
