// The unit recovery dialog: reaching a unit that no longer answers normally.
// While it runs, the unit interface's requests for the user reach it through
// HandleDruneAddRemove.
#pragma once

#include "AdminDialog.h"

class DruneClient;
class ZarCmd;

class EmergencyDialog : public AdminDialog
{
    Q_OBJECT
public:
    // The client is not owned and must outlive the dialog.
    EmergencyDialog(DruneClient* client, QWidget* parent = nullptr);
    ~EmergencyDialog() override;

    DruneClient* Client() const { return druneClient; }

    // Shows the unit list again; the command stays for the handlers behind.
    Q_INVOKABLE void HandleDruneAddRemove(ZarCmd* cmd);

private:
    DruneClient* druneClient;
    QListWidget* unitList;
};
