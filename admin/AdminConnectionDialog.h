// The administration login: the user picks the unit to administer. While it
// runs, the unit interface's requests for the user (a unit appearing or
// going) reach it through HandleDruneAddRemove.
#pragma once

#include "AdminDialog.h"

class DruneClient;
class ZarCmd;

class AdminConnectionDialog : public AdminDialog
{
    Q_OBJECT
public:
    // The unit list is not owned and must outlive the dialog.
    AdminConnectionDialog(DcCfgList* units, QWidget* parent = nullptr);
    ~AdminConnectionDialog() override;

    void SetDruneClient(DruneClient* client) { druneClient = client; }
    DruneClient* Client() const { return druneClient; }

    // Shows the unit list again; the command stays for the handlers behind.
    Q_INVOKABLE void HandleDruneAddRemove(ZarCmd* cmd);

private:
    DcCfgList* units;
    DruneClient* druneClient = nullptr;
    QListWidget* unitList;
};
