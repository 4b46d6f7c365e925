// The unit client's dialogs for programs with a user interface: the
// add-unit dialog, the login dialog and the unit connection dialog with its
// panel. Install once at start-up; while message boxes are off (shell,
// headless, Python API) no dialog opens.
#pragma once

#include "unitclient/DruneClient.h"

class AdminClientUi : public DcClientUi
{
public:
    static AdminClientUi* Instance();
    // Makes it the unit client's user interface.
    static void Install();

    void RunAddDruneDialog(DruneClient& client) override;
    void RunConnectionDialog(DruneClient& client, DcCfgLink* link) override;
    void RunAdminConsole(DruneClient& client, DcCfgLink* link) override;
    std::unique_ptr<DcConnectionView> MakeConnectionView(QWidget* parent) override;
};
