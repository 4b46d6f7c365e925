// Asks for the user name and password with which to log in to a unit
// through one link, then sends the login, a refresh of the unit's user list
// and a refresh of the connection panel to the unit client. The password
// leaves the dialog only as its SHA-512 digest; a saved account's digest is
// used unchanged as long as the user types no password.
#pragma once

#include "common/ZarLog.h"

#include <QByteArray>
#include <QDialog>

class DcCfgDrune;
class DcCfgLink;
class DcCmd;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class ZarPasswordLineEdit;

class DruneConnectionDialog : public QDialog
{
    Q_OBJECT
public:
    // Neither the link nor its unit is owned. The saved accounts are read
    // from accountsFile (the client's ClientAccounts.bin).
    DruneConnectionDialog(DcCfgLink* link, QWidget* parent = nullptr, const QString& accountsFile = QString());
    ~DruneConnectionDialog() override;

    // Whether the password field stands for a saved account's digest.
    bool HasSavedPassword() const { return savedPassword; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_ok_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillUserNames();
    void LoadUser();
    void Connect();

    DcCfgLink* link;
    DcCfgDrune* drune;
    QString accountsFile;
    QLabel* unitLabel;
    QComboBox* userNames;
    ZarPasswordLineEdit* password;
    QCheckBox* autoConnect;
    QLabel* autoConnectLabel;
    bool savedPassword = false;
    QByteArray savedDigest;
};
