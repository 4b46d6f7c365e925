#include "EmergencyDialog.h"

#include "unitclient/DcCmd.h"
#include "unitclient/DruneClient.h"

#include <QListWidget>

EmergencyDialog::EmergencyDialog(DruneClient* client, QWidget* parent)
    : AdminDialog(QStringLiteral("Emergency"), parent), druneClient(client)
{
    unitList = AddUnitList(QStringLiteral("Drune units:"));
    FillUnitList(unitList, client ? client->Cfg() : nullptr);
    resize(480, 320);
}

EmergencyDialog::~EmergencyDialog() = default;

void EmergencyDialog::HandleDruneAddRemove(ZarCmd* cmd)
{
    if (cmd && cmd->type == DcCmdType::DruneAddRemove)
        FillUnitList(unitList, druneClient ? druneClient->Cfg() : nullptr);
}
