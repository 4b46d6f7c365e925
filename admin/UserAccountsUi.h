// The "Users" page of the administration panel and its dialog: lists the
// administered unit's accounts, adds a user, edits a user's full name, role
// and e-mail address, changes a password and deletes a user, each through a
// DcCmdUsersManagement on the administration link. Passwords leave the
// dialog only as their SHA-512 digests; the unit decides who may do what.
#pragma once

#include <QDialog>
#include <QWidget>

class DcCfgDrune;
class DcCfgLink;
class DcCfgUser;
class DcCmd;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class ZarPasswordLineEdit;
class ZarRes;
class ZarTableWidget;

class UserAccountDialog : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Add = 0, Edit = 1, ChangePassword = 2 };

    // The unit is not owned and must outlive the dialog.
    UserAccountDialog(int mode, DcCfgDrune* unit, QWidget* parent = nullptr);
    ~UserAccountDialog() override;

    // The link the commands go through (the administration link).
    void SetLink(DcCfgLink* value) { link = value; }
    void SetUser(const DcCfgUser* user);
    bool IsApplied() const { return applied; }
    int Mode() const { return mode; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_action_pushButton_clicked();
    void EnableAction(const QString& text);
    // A new record from the form; the caller owns it.
    DcCfgUser* GetNewUserConfiguration();

private:
    void SetupMode();
    bool IsUserConnected(const QString& userName) const;
    void RemoveRow(QWidget*& field, QLabel*& label);
    ZarRes Send(DcCmd* cmd);

    int mode;
    DcCfgDrune* unit;
    DcCfgLink* link = nullptr;
    bool applied = false;
    QFormLayout* form;
    QLineEdit* userName;
    QLineEdit* fullName;
    ZarPasswordLineEdit* password;
    ZarPasswordLineEdit* newPassword;
    ZarPasswordLineEdit* confirmPassword;
    QComboBox* role;
    QLineEdit* email;
    QLabel* fullNameLabel;
    QLabel* passwordLabel;
    QLabel* newPasswordLabel;
    QLabel* confirmPasswordLabel;
    QLabel* roleLabel;
    QLabel* emailLabel;
    QPushButton* actionButton;
};

class UserAccountsUi : public QWidget
{
    Q_OBJECT
public:
    enum Column { UserNameColumn, FullNameColumn, RoleColumn, EmailColumn, OnlineColumn };

    // The link is not owned and must outlive the page.
    UserAccountsUi(DcCfgLink* link, QWidget* parent = nullptr);
    ~UserAccountsUi() override;

    void ReadUsers();
    void UpdateTable();

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void on_addUser_pushButton_clicked();
    void on_removeUser_pushButton_clicked();
    void on_editUser_pushButton_clicked();
    void on_changePassword_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    DcCfgDrune* Unit() const;
    DcCfgUser* SelectedUser() const;
    void RunDialog(int mode, const DcCfgUser* user);

    DcCfgLink* link;
    ZarTableWidget* table;
};
