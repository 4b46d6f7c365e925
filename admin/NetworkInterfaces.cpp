#include "NetworkInterfaces.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminNamed.h"
#include "AdminTables.h"

#include "common/ZarLineEdits.h"
#include "common/ZarMsgBox.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using AdminNamed::Named;

// ---------------------------------------------------------------------------
// Rules

QString NetworkAddressRules::ReadBack(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) ? address.toString() : QString();
}

bool NetworkAddressRules::IsValidIpv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

bool NetworkAddressRules::IsValidSubnetMask(const QString& text)
{
    if (!IsValidIpv4(text))
        return false;
    quint32 bits = 0;
    for (const QString& part : text.split(QLatin1Char('.')))
        bits = (bits << 8) | part.toUInt();
    // Ones from the top, then zeros: the inverted mask plus one is a power
    // of two (or wraps to zero for the mask of all ones).
    const quint32 hostBits = ~bits;
    return (hostBits & (hostBits + 1)) == 0;
}

QString NetworkAddressRules::Problems(const QString& address, const QString& mask, const QString& gateway)
{
    QString text;
    if (!IsValidIpv4(address))
        text += QStringLiteral("IP address %1 is not valid.\n").arg(address);
    if (!IsValidSubnetMask(mask))
        text += QStringLiteral("Subnet mask %1 is not valid.\n").arg(mask);
    if (!gateway.isEmpty() && !IsValidIpv4(gateway))
        text += QStringLiteral("Gateway %1 is not a valid IP address.").arg(gateway);
    return text;
}

// ---------------------------------------------------------------------------
// Dialog

namespace {

ZarIpv4LineEdit* NicAddressEdit(QWidget* parent, const char* name, const QHostAddress& value)
{
    auto* edit = Named(new ZarIpv4LineEdit(parent), name);
    edit->setFocusPolicy(Qt::StrongFocus);
    // A value that is no IPv4 text (such as "0.0.0.0") leaves it empty.
    edit->setAddressText(value.isNull() ? QString() : value.toString());
    return edit;
}


}  // namespace

NetworkSettingsDialog::NetworkSettingsDialog(const DcCfgNic* nic, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NetworkSettingsDialog"));
    setWindowTitle(QStringLiteral("Dialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(300, 166);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(50);
    address = NicAddressEdit(this, "ipAddress_lineEdit", nic ? nic->address : QHostAddress());
    mask = NicAddressEdit(this, "subnetMask_lineEdit", nic ? nic->subnetMask : QHostAddress());
    gateway = NicAddressEdit(this, "gateway_lineEdit", nic ? nic->gateway : QHostAddress());
    form->addRow(Named(new QLabel(QStringLiteral("IP address"), this), "ipAddress_label"), address);
    form->addRow(Named(new QLabel(QStringLiteral("Subnet mask"), this), "subnetMask_label"), mask);
    form->addRow(Named(new QLabel(QStringLiteral("Gateway"), this), "gateway_label"), gateway);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = AdminNamed::Button(this, "cancel_pushButton", QStringLiteral("Cancel"));
    auto* apply = AdminNamed::Button(this, "apply_pushButton", QStringLiteral("Apply"));
    apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    setTabOrder(cancel, apply);
    // Unchanged means as the dialog showed the card: a value that the edit
    // could not show (a gateway of 0.0.0.0) is not a change by itself.
    shown = QStringList{address->text(), mask->text(), gateway->text()};
    QMetaObject::connectSlotsByName(this);
}

NetworkSettingsDialog::~NetworkSettingsDialog() = default;

QList<QHostAddress> NetworkSettingsDialog::Addresses() const
{
    QList<QHostAddress> out;
    for (const ZarIpv4LineEdit* edit : {address, mask, gateway}) {
        const QString text = NetworkAddressRules::ReadBack(edit->text());
        out.append(text.isEmpty() ? QHostAddress() : QHostAddress(text));
    }
    return out;
}

void NetworkSettingsDialog::on_cancel_pushButton_clicked()
{
    reject();
}

void NetworkSettingsDialog::on_apply_pushButton_clicked()
{
    QStringList texts;
    for (ZarIpv4LineEdit* edit : {address, mask, gateway})
        texts.append(NetworkAddressRules::ReadBack(edit->text()));
    const QString problems = NetworkAddressRules::Problems(texts.at(0), texts.at(1), texts.at(2));
    if (!problems.isEmpty()) {
        ZarMsgBox::critical(this, problems);
        return;
    }
    changed = texts != QStringList{NetworkAddressRules::ReadBack(shown.at(0)), NetworkAddressRules::ReadBack(shown.at(1)),
                                   NetworkAddressRules::ReadBack(shown.at(2))};
    accept();
}

// ---------------------------------------------------------------------------
// Page

NetworkInterfaces::NetworkInterfaces(DcCfgLink* link, QWidget* parent) : QWidget(parent), link(link)
{
    AdminIcons::Init();
    setObjectName(QStringLiteral("NetworkInterfaces"));
    resize(1014, 513);
    table = AdminTables::BuildTablePage(
        this, "networkInterfaces_label", QStringLiteral("Network Interfaces"),
        {{"changeNetworkSettings_pushButton", "Change Network Settings"}}, "network_tableWidget",
        {QStringLiteral("Network Card"), QStringLiteral("IP Address"), QStringLiteral("Subnet Mask"),
         QStringLiteral("Default Gateway"), QStringLiteral("Type"), QStringLiteral("Used")},
        {{100, false}, {100, false}, {100, false}, {100, false}, {100, false}, {75, true}});
    changeButton = findChild<QPushButton*>(QStringLiteral("changeNetworkSettings_pushButton"));
    changeButton->setEnabled(false);
    QMetaObject::connectSlotsByName(this);
}

NetworkInterfaces::~NetworkInterfaces() = default;

void NetworkInterfaces::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh();
}

QList<DcCfgNic*> NetworkInterfaces::Nics() const
{
    const DcCfgDrune* drune = link ? link->Drune() : nullptr;
    return drune ? drune->nics : QList<DcCfgNic*>();
}

void NetworkInterfaces::Refresh()
{
    const QList<DcCfgNic*> nics = Nics();
    const QHostAddress used = link && link->nic ? link->nic->address : QHostAddress();
    table->setRowCount(nics.size());
    for (int row = 0; row < nics.size(); ++row) {
        const DcCfgNic* nic = nics.at(row);
        table->SetItem(row, NameColumn, nic->name, AdminTables::Centred);
        table->SetItem(row, AddressColumn, nic->address.isNull() ? QString() : nic->address.toString(),
                       AdminTables::Centred);
        table->SetItem(row, MaskColumn, nic->subnetMask.isNull() ? QString() : nic->subnetMask.toString(),
                       AdminTables::Centred);
        table->SetItem(row, GatewayColumn, nic->gateway.isNull() ? QString() : nic->gateway.toString(),
                       AdminTables::Centred);
        table->SetItem(row, TypeColumn,
                       nic->fixedAddress ? QStringLiteral("Fixed address") : QStringLiteral("User changeable address"),
                       AdminTables::Centred);
        AdminIcons::SetCellIcon(table, row, UsedColumn, nic->address == used ? AdminIcons::Green : AdminIcons::Red,
                                AdminIcons::CircleFactor);
    }
    on_network_tableWidget_currentCellChanged(table->currentRow(), 0, -1, -1);
}

void NetworkInterfaces::on_network_tableWidget_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                                                  int previousColumn)
{
    Q_UNUSED(currentColumn);
    Q_UNUSED(previousRow);
    Q_UNUSED(previousColumn);
    const DcCfgNic* nic = Nics().value(currentRow);
    changeButton->setEnabled(nic && !nic->fixedAddress);
}

void NetworkInterfaces::on_changeNetworkSettings_pushButton_clicked()
{
    DcCfgNic* nic = Nics().value(table->currentRow());
    if (!nic)
        return;
    QList<QHostAddress> addresses;
    {
        NetworkSettingsDialog dialog(nic, this);
        if (dialog.exec() != QDialog::Accepted || !dialog.Changed())
            return;
        addresses = dialog.Addresses();
    }
    auto* cmd = new DcCmdDruneNicManagement;
    cmd->changeNicAddress = true;
    cmd->useNic = false;
    cmd->link = link;
    cmd->nic = nic;
    cmd->newIpAddress = addresses.at(0);
    cmd->newSubnetMask = addresses.at(1);
    cmd->newGateway = addresses.at(2);
    ZarRes res = AdminCommands::SendAndWait(this, &NetworkInterfaces::DcCmdSignal, cmd, true);
    Refresh();
    if (!res.HasError()) {
        Q_EMIT Log(QStringLiteral("Successfully updated the network settings."), ZarLog::Info, true);
        return;
    }
    int last = -1;
    for (int i = res.Count() - 1; i >= 0 && last < 0; --i)
        if (res.Entry(i).code != 0)
            last = i;
    // The command queue may have shown it already.
    if (last >= 0 && res.Entry(last).shown)
        return;
    Q_EMIT Log(res.MessagesText(true), ZarLog::Error, true);
}
