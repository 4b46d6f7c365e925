#include "AdminConnectionDialog.h"

#include "unitclient/DcCmd.h"

#include <QListWidget>

AdminConnectionDialog::AdminConnectionDialog(DcCfgList* units, QWidget* parent)
    : AdminDialog(QStringLiteral("Drune Administration"), parent), units(units)
{
    unitList = AddUnitList(QStringLiteral("Drune units:"));
    FillUnitList(unitList, units);
    resize(480, 320);
}

AdminConnectionDialog::~AdminConnectionDialog() = default;

void AdminConnectionDialog::HandleDruneAddRemove(ZarCmd* cmd)
{
    if (cmd && cmd->type == DcCmdType::DruneAddRemove)
        FillUnitList(unitList, units);
}
