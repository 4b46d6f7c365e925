#include "AdminConnectionDialog.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminNamed.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarLineEdits.h"
#include "common/ZarMsgBox.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcDruneVersion.h"
#include "unitclient/DcErrorCodes.h"
#include "unitclient/DruneClient.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using AdminNamed::Named;

namespace {


}  // namespace

AdminConnectionDialog::AdminConnectionDialog(DcCfgList* units, QWidget* parent)
    : AdminDialog(QStringLiteral("Administration Login"), parent), units(units)
{
    AdminIcons::Init();
    setObjectName(QStringLiteral("AdminConnectionDialog"));
    // Cancel and Connect take the place of the common Close button.
    delete findChild<QPushButton*>(QStringLiteral("close_pushButton"));

    auto* form = new QFormLayout;
    drunes = Named(new QComboBox(this), "drunes_comboBox");
    userName = Named(new QLineEdit(this), "userName_lineEdit");
    password = Named(new ZarPasswordLineEdit(this), "password_lineEdit");
    form->addRow(Named(new QLabel(QStringLiteral("Drunes"), this), "drunes_label"), drunes);
    form->addRow(Named(new QLabel(QStringLiteral("Username"), this), "userName_label"), userName);
    form->addRow(Named(new QLabel(QStringLiteral("Password"), this), "password_label"), password);
    Body()->addLayout(form);

    auto* units_row = new QHBoxLayout;
    addButton = AdminNamed::Button(this, "addDrune_pushButton", QStringLiteral("Add Drune"));
    removeButton = AdminNamed::Button(this, "removeDrune_pushButton", QStringLiteral("Remove Drune"));
    units_row->addWidget(addButton);
    units_row->addWidget(removeButton);
    units_row->addStretch();
    progress = Named(new ZarCircularProgress(this), "circularProgress_widget");
    progress->setColor(QColor(255, 192, 0));
    progress->setFixedSize(24, 24);
    progress->hide();
    units_row->addWidget(progress);
    stateLabel = Named(new QLabel(QStringLiteral("Detecting Drunes..."), this), "state_label");
    stateLabel->hide();
    units_row->addWidget(stateLabel);
    scanAgainButton = AdminNamed::Button(this, "scanAgain_pushButton", QStringLiteral("Scan Again"));
    scanAgainButton->setToolTip(QStringLiteral("Scan network again"));
    scanAgainButton->hide();
    units_row->addWidget(scanAgainButton);
    Body()->addLayout(units_row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton = AdminNamed::Button(this, "cancel_pushButton", QStringLiteral("Cancel"));
    connectButton = AdminNamed::Button(this, "connect_pushButton", QStringLiteral("Connect"));
    connectButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(connectButton);
    Body()->addLayout(buttons);

    QWidget* order[] = {userName, password, addButton, removeButton, cancelButton, connectButton, drunes};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(520, 220);
    UpdateDrunesComboBox();
    QMetaObject::connectSlotsByName(this);
    connectButton->setEnabled(IsCurrentDruneAccessible());
}

AdminConnectionDialog::~AdminConnectionDialog() = default;

void AdminConnectionDialog::showEvent(QShowEvent* event)
{
    AdminDialog::showEvent(event);
    QTimer::singleShot(0, this, &AdminConnectionDialog::ScanNetwork);
}

QList<DcCfgLink*> AdminConnectionDialog::Links() const
{
    QList<DcCfgLink*> links;
    if (!units)
        return links;
    QMutexLocker lock(druneClient ? &druneClient->CfgMutex() : nullptr);
    CollectDcCfgLinks(units->Drunes(), links);
    return links;
}

void AdminConnectionDialog::ScanNetwork()
{
    userName->setFocus();
    for (QPushButton* button : {addButton, removeButton, cancelButton, connectButton})
        button->setEnabled(false);
    scanAgainButton->hide();
    progress->show();
    stateLabel->show();
    progress->setColor(QColor(255, 192, 0));
    progress->startAnimation();

    if (druneClient)
        druneClient->DiscoverServers(false, true);
    UpdateDrunesComboBox();

    progress->stopAnimation();
    progress->hide();
    stateLabel->hide();
    scanAgainButton->show();
    for (QPushButton* button : {addButton, removeButton, cancelButton})
        button->setEnabled(true);
    connectButton->setEnabled(IsCurrentDruneAccessible());
}

void AdminConnectionDialog::UpdateDrunesComboBox()
{
    const QSignalBlocker blocker(drunes);
    drunes->clear();
    const QList<DcCfgLink*> links = Links();
    int firstAccessible = -1;
    for (int i = 0; i < links.size(); ++i) {
        const DcCfgLink* link = links.at(i);
        const DcCfgNic* nic = link->nic;
        const bool online = nic && nic->online;
        const bool accessible = online && nic->accessible;
        const QString icon = !online ? AdminIcons::Red : accessible ? AdminIcons::Green : AdminIcons::Orange;
        const QString state = !online     ? QStringLiteral("Not online, or not detectable")
                              : accessible ? QStringLiteral("Online")
                                           : QStringLiteral("Online but not accessible");
        const DcCfgDrune* unit = link->Drune();
        drunes->addItem(QIcon(icon), QStringLiteral("%1 (%2 - %3)")
                                         .arg(unit ? unit->name : QString(),
                                              nic ? nic->address.toString() : QString(), state));
        if (accessible && firstAccessible < 0)
            firstAccessible = i;
        if (i == lastIndex && !accessible)
            lastIndex = -1;
    }
    if (druneAdded && drunes->count() > 0)
        drunes->setCurrentIndex(drunes->count() - 1);
    else if (lastIndex != -1 && lastIndex < drunes->count())
        drunes->setCurrentIndex(lastIndex);
    else if (firstAccessible >= 0)
        drunes->setCurrentIndex(firstAccessible);
    lastIndex = drunes->currentIndex();
}

bool AdminConnectionDialog::IsCurrentDruneAccessible()
{
    int index = drunes->currentIndex();
    if (index < 0)
        return false;
    QList<DcCfgLink*> links = Links();
    if (index >= links.size()) {
        UpdateDrunesComboBox();
        index = drunes->currentIndex();
        links = Links();
        if (index < 0 || index >= links.size())
            return false;
    }
    const DcCfgNic* nic = links.at(index)->nic;
    return nic && nic->online && nic->accessible;
}

void AdminConnectionDialog::on_drunes_comboBox_currentIndexChanged(int index)
{
    // The user's choice is the one a later rebuild keeps while it stays
    // reachable (rebuilds themselves do not come here).
    lastIndex = index;
    connectButton->setEnabled(IsCurrentDruneAccessible());
}

void AdminConnectionDialog::on_scanAgain_pushButton_clicked()
{
    ScanNetwork();
}

void AdminConnectionDialog::on_cancel_pushButton_clicked()
{
    close();
}

void AdminConnectionDialog::on_addDrune_pushButton_clicked()
{
    if (!druneClient)
        return;
    druneAdded = true;
    auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
    cmd->showAddDruneDialog = true;
    Q_EMIT DcCmdSignal(cmd);
}

void AdminConnectionDialog::on_removeDrune_pushButton_clicked()
{
    if (ZarMsgBox::question(this, QApplication::applicationDisplayName(),
                            QStringLiteral("Remove Drne '%1' from the list.").arg(drunes->currentText()),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int index = drunes->currentIndex();
    const QList<DcCfgLink*> links = Links();
    if (index >= 0 && index < links.size()) {
        auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
        cmd->removeDrune = true;
        cmd->link = links.at(index);
        Q_EMIT DcCmdSignal(cmd);
    } else if (index >= 0) {
        drunes->removeItem(index);
    }
}

void AdminConnectionDialog::HandleDruneAddRemove(ZarCmd* cmd)
{
    auto* addRemove = qobject_cast<DcCmdDruneAddRemove*>(cmd);
    if (!addRemove || cmd->handled || cmd->type != DcCmdType::DruneAddRemove || !addRemove->updateUi)
        return;
    UpdateDrunesComboBox();
    connectButton->setEnabled(IsCurrentDruneAccessible());
    // The engine waits for this call; the detection runs once it returned.
    if (addRemove->scanNetwork)
        QTimer::singleShot(0, this, &AdminConnectionDialog::ScanNetwork);
    cmd->handled = true;
}

bool AdminConnectionDialog::CheckDruneVersion()
{
    const int index = drunes->currentIndex();
    const QList<DcCfgLink*> links = Links();
    // A selection outside the list is reported by the login step.
    if (index < 0 || index >= links.size())
        return true;
    QHostAddress address;
    QString name;
    {
        const DcCfgLink* link = links.at(index);
        address = link->nic ? link->nic->address : QHostAddress();
        name = link->Drune() ? link->Drune()->name : QString();
    }
    DcDruneVersion version;
    connect(&version, &DcDruneVersion::Log, this, &AdminDialog::Log);
    const quint32 port = druneClient ? druneClient->LinkSettings().managementPort : DcDruneVersion::DefaultPort;
    const ZarResV<bool> checked = version.Check(address, port, name);
    if (checked.HasError()) {
        ZarRes report = checked;
        Q_EMIT Log(report.MessagesText(true), ZarLog::Error, true);
        return false;
    }
    // A mismatch has logged its own message.
    return checked.value;
}

void AdminConnectionDialog::ConnectAdministrator()
{
    // Only the digest leaves the dialog.
    const QByteArray digest = HashPassword(password->text());
    const int index = drunes->currentIndex();
    const QList<DcCfgLink*> links = Links();
    if (index < 0 || index >= links.size()) {
        Q_EMIT Log(ZarRes::ErrorText(DcErr::UnitLinkNotFound), ZarLog::Error, true);
        return;
    }
    DcCfgLink* link = links.at(index);
    {
        QMutexLocker lock(druneClient ? &druneClient->CfgMutex() : nullptr);
        link->userName = userName->text();
        link->password = digest;
        link->role = 1;
    }
    auto* connectCmd = new DcCmdDruneConnection;
    connectCmd->connectUser = true;
    connectCmd->adminConnection = true;
    connectCmd->link = link;
    // A login still unanswered when the wait ends counts as failed.
    const ZarRes res = AdminCommands::SendAndWait(static_cast<AdminDialog*>(this), &AdminDialog::DcCmdSignal, connectCmd);
    if (res.HasError()) {
        // Such a login may still succeed once the wait is over; the logout
        // queued behind it leaves no administrator connection without a
        // panel. (A failed login was not connected before: nothing to end.)
        auto* logout = new DcCmdDruneConnection;
        logout->disconnectUser = true;
        logout->link = link;
        Q_EMIT DcCmdSignal(logout);
        return;
    }
    auto* console = new DcCmdStartAdminConsole;
    console->link = link;
    Q_EMIT DcCmdSignal(console);
}

void AdminConnectionDialog::on_connect_pushButton_clicked()
{
    if (!CheckDruneVersion())
        return;
    ConnectAdministrator();
    close();
}
