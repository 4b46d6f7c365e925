#include "AdminClientUi.h"

#include "AdminPanel.h"
#include "DruneAddDialog.h"
#include "DruneConnectionDialog.h"
#include "DruneConnectionUi.h"

#include "common/ZarMsgBox.h"
#include "unitclient/DcCmd.h"

#include <QPointer>

namespace {

class ConnectionView : public DcConnectionView
{
public:
    explicit ConnectionView(QWidget* parent) : dialog(new DruneConnectionUiDialog(parent)) {}
    ~ConnectionView() override { delete dialog.data(); }

    QObject* Panel() const override { return dialog ? dialog->Panel() : nullptr; }
    void SetSessionContext(DruneClient* client) override
    {
        if (dialog)
            dialog->Panel()->SetSessionContext(client);
    }
    void SetProjectFilePath(const QString& path) override
    {
        if (dialog)
            dialog->Panel()->SetProjectFilePath(path);
    }
    void Exec() override
    {
        if (dialog)
            dialog->exec();
    }
    QString SessionText() const override { return dialog ? dialog->Panel()->SessionText() : QString(); }
    bool SessionReconnected() const override { return dialog && dialog->Panel()->SessionReconnected(); }

private:
    // Owned; gone early only when its parent window went first.
    QPointer<DruneConnectionUiDialog> dialog;
};

}  // namespace

AdminClientUi* AdminClientUi::Instance()
{
    static AdminClientUi ui;
    return &ui;
}

void AdminClientUi::Install()
{
    DruneClient::SetUi(Instance());
}

void AdminClientUi::RunAddDruneDialog(DruneClient& client)
{
    if (!ZarMsgBox::guiEnabled())
        return;
    DruneAddDialog dialog;
    QObject::connect(&dialog, &DruneAddDialog::DcCmdSignal, &client, &DruneClient::DcCmdSignal);
    dialog.exec();
}

void AdminClientUi::RunConnectionDialog(DruneClient& client, DcCfgLink* link)
{
    if (!ZarMsgBox::guiEnabled())
        return;
    DruneConnectionDialog dialog(link, nullptr, client.AccountsFilePath());
    QObject::connect(&dialog, &DruneConnectionDialog::DcCmdSignal, &client, &DruneClient::DcCmdSlot);
    QObject::connect(&dialog, &DruneConnectionDialog::Log, &client, &DruneClient::Log);
    dialog.exec();
}

void AdminClientUi::RunAdminConsole(DruneClient& client, DcCfgLink* link)
{
    if (!ZarMsgBox::guiEnabled()) {
        // The administrator connection lasts as long as the panel: without
        // one it ends at once.
        auto* cmd = new DcCmdDruneConnection;
        cmd->disconnectUser = true;
        cmd->link = link;
        client.DcCmdSlot(cmd);
        return;
    }
    AdminPanel panel(link);
    panel.SetMaintenancePort(client.LinkSettings().maintenancePort);
    QObject::connect(&panel, &AdminPanel::DcCmdSignal, &client, &DruneClient::DcCmdSlot);
    QObject::connect(&panel, &AdminPanel::Log, &client, &DruneClient::Log);
    panel.exec();
}

std::unique_ptr<DcConnectionView> AdminClientUi::MakeConnectionView(QWidget* parent)
{
    if (!ZarMsgBox::guiEnabled())
        return nullptr;
    return std::make_unique<ConnectionView>(parent);
}
