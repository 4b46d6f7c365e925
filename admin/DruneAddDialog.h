// Asks for the IP address of a unit to add to the client configuration and
// sends it to the unit client as a command; it adds nothing itself.
#pragma once

#include <QDialog>

class DcCmd;
class QPushButton;
class ZarIpv4LineEdit;

class DruneAddDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DruneAddDialog(QWidget* parent = nullptr);
    ~DruneAddDialog() override;

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_add_pushButton_clicked();
    // Add is enabled exactly for a dotted IPv4 address other than 0.0.0.0.
    void AddressChanged(QString text);

private:
    ZarIpv4LineEdit* addressEdit;
    QPushButton* cancelButton;
    QPushButton* addButton;
};
