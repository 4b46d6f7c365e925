// The "Network Interfaces" page of the administration panel: the network
// cards of the administered unit, and a dialog that gives a card whose
// address the user may change a new address, subnet mask and gateway. The
// change itself is the unit client's (a DcCmdDruneNicManagement).
#pragma once

#include "common/ZarLog.h"

#include <QDialog>
#include <QHostAddress>
#include <QWidget>

class DcCfgLink;
class DcCfgNic;
class DcCmd;
class QPushButton;
class ZarIpv4LineEdit;
class ZarTableWidget;

// The rules the settings dialog checks, on texts already read back through
// QHostAddress (a text that is no address reads as empty).
namespace NetworkAddressRules {

// The text of the address the text reads as, or empty.
QString ReadBack(const QString& text);
// Four dot-separated decimal parts of at most 255 each.
bool IsValidIpv4(const QString& text);
// A valid address whose 32 bits are ones from the top followed by zeros.
bool IsValidSubnetMask(const QString& text);
// The messages for what fails, in the order address, mask, gateway; empty
// when all pass. The gateway is optional: an empty one passes.
QString Problems(const QString& address, const QString& mask, const QString& gateway);

}  // namespace NetworkAddressRules

class NetworkSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // The card is not owned and must outlive the dialog.
    NetworkSettingsDialog(const DcCfgNic* nic, QWidget* parent = nullptr);
    ~NetworkSettingsDialog() override;

    // Address, subnet mask and gateway as the edits read (null when empty).
    QList<QHostAddress> Addresses() const;
    // Whether Apply closed the dialog with values other than it showed.
    bool Changed() const { return changed; }

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_apply_pushButton_clicked();

private:
    ZarIpv4LineEdit* address;
    ZarIpv4LineEdit* mask;
    ZarIpv4LineEdit* gateway;
    QStringList shown;
    bool changed = false;
};

class NetworkInterfaces : public QWidget
{
    Q_OBJECT
public:
    enum Column { NameColumn, AddressColumn, MaskColumn, GatewayColumn, TypeColumn, UsedColumn };

    // The link is not owned and must outlive the page.
    NetworkInterfaces(DcCfgLink* link, QWidget* parent = nullptr);
    ~NetworkInterfaces() override;

    void Refresh();

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_network_tableWidget_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                                   int previousColumn);
    void on_changeNetworkSettings_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<DcCfgNic*> Nics() const;

    DcCfgLink* link;
    QPushButton* changeButton;
    ZarTableWidget* table;
};
