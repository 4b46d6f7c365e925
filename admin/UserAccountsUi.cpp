#include "UserAccountsUi.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminNamed.h"
#include "AdminTables.h"

#include "common/ZarLineEdits.h"
#include "common/ZarMsgBox.h"
#include "common/ZarRes.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using AdminNamed::Named;

namespace {

const QString PasswordMismatchStyle = QStringLiteral("border: 1px solid red");

template <typename Edit>
Edit* AccountField(QWidget* parent, const char* name)
{
    return Named(new Edit(parent), name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Dialog

UserAccountDialog::UserAccountDialog(int mode, DcCfgDrune* unit, QWidget* parent)
    : QDialog(parent), mode(mode), unit(unit)
{
    setObjectName(QStringLiteral("UserAccountDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(500, 304);
    auto* layout = new QVBoxLayout(this);
    form = new QFormLayout;
    userName = AccountField<QLineEdit>(this, "userName_lineEdit");
    fullName = AccountField<QLineEdit>(this, "fullName_lineEdit");
    password = AccountField<ZarPasswordLineEdit>(this, "password_lineEdit");
    newPassword = AccountField<ZarPasswordLineEdit>(this, "newPassword_lineEdit");
    confirmPassword = AccountField<ZarPasswordLineEdit>(this, "confirmPassword_lineEdit");
    role = AccountField<QComboBox>(this, "role_comboBox");
    role->addItems({QStringLiteral("Standard User"), QStringLiteral("Administrator")});
    email = AccountField<QLineEdit>(this, "email_lineEdit");
    fullNameLabel = Named(new QLabel(QStringLiteral("Full name"), this), "fullName_label");
    passwordLabel = Named(new QLabel(QStringLiteral("Password"), this), "password_label");
    newPasswordLabel = Named(new QLabel(QStringLiteral("New password"), this), "newPassword_label");
    confirmPasswordLabel = Named(new QLabel(QStringLiteral("Confirm password"), this), "confirmPassword_label");
    roleLabel = Named(new QLabel(QStringLiteral("Role"), this), "role_label");
    emailLabel = Named(new QLabel(QStringLiteral("e-mail address"), this), "email_label");
    form->addRow(Named(new QLabel(QStringLiteral("User name"), this), "userlName_label"), userName);
    form->addRow(fullNameLabel, fullName);
    form->addRow(passwordLabel, password);
    form->addRow(newPasswordLabel, newPassword);
    form->addRow(confirmPasswordLabel, confirmPassword);
    form->addRow(roleLabel, role);
    form->addRow(emailLabel, email);
    layout->addLayout(form);
    layout->addWidget(Named(new QLabel(this), "errorMessage_label"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    cancel->setAutoDefault(false);
    actionButton = Named(new QPushButton(QStringLiteral("Action"), this), "action_pushButton");
    actionButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(actionButton);
    layout->addLayout(buttons);
    QWidget* order[] = {userName, fullName, password, newPassword, confirmPassword, role, email, cancel, actionButton};
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);

    SetupMode();
    resize(width(), sizeHint().height());
    if (parent) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre - rect().center());
    }
    EnableAction(QString());
    QMetaObject::connectSlotsByName(this);
}

UserAccountDialog::~UserAccountDialog() = default;

void UserAccountDialog::RemoveRow(QWidget*& field, QLabel*& label)
{
    // removeRow deletes the label and the field.
    form->removeRow(field);
    field = nullptr;
    label = nullptr;
}

void UserAccountDialog::SetupMode()
{
    QList<QLineEdit*> watched;
    auto remove = [this](auto*& field, QLabel*& label) {
        QWidget* widget = field;
        RemoveRow(widget, label);
        field = nullptr;
    };
    switch (mode) {
    case Add:
        setWindowTitle(QStringLiteral("Add User"));
        actionButton->setText(QStringLiteral("Add"));
        remove(newPassword, newPasswordLabel);
        watched = {userName, fullName, password, confirmPassword, email};
        break;
    case Edit:
        setWindowTitle(QStringLiteral("Edit User"));
        actionButton->setText(QStringLiteral("Apply"));
        remove(password, passwordLabel);
        remove(newPassword, newPasswordLabel);
        remove(confirmPassword, confirmPasswordLabel);
        userName->setReadOnly(true);
        watched = {userName, fullName, email};
        break;
    case ChangePassword:
        setWindowTitle(QStringLiteral("Change Password"));
        actionButton->setText(QStringLiteral("Apply"));
        remove(fullName, fullNameLabel);
        remove(role, roleLabel);
        remove(email, emailLabel);
        passwordLabel->setText(QStringLiteral("Current password"));
        watched = {password, newPassword, confirmPassword};
        break;
    default:
        break;
    }
    for (QLineEdit* edit : watched)
        connect(edit, &QLineEdit::textChanged, this, &UserAccountDialog::EnableAction);
}

void UserAccountDialog::EnableAction(const QString& text)
{
    Q_UNUSED(text);
    const auto filled = [](std::initializer_list<const QLineEdit*> edits) {
        for (const QLineEdit* edit : edits)
            if (edit->text().isEmpty())
                return false;
        return true;
    };
    bool enabled = false;
    if (mode == Add) {
        const bool same = password->text() == confirmPassword->text();
        confirmPassword->setStyleSheet(same ? QString() : PasswordMismatchStyle);
        enabled = filled({userName, fullName, password, confirmPassword, email}) && same;
    } else if (mode == Edit) {
        enabled = filled({userName, fullName, email});
    } else if (mode == ChangePassword) {
        const bool same = newPassword->text() == confirmPassword->text();
        confirmPassword->setStyleSheet(same ? QString() : PasswordMismatchStyle);
        enabled = filled({password, newPassword, confirmPassword}) && same;
    }
    actionButton->setEnabled(enabled);
}

void UserAccountDialog::SetUser(const DcCfgUser* user)
{
    if (!user)
        return;
    userName->setStyleSheet(QStringLiteral("color: grey"));
    userName->setText(user->userName);
    if (mode == Edit || mode == ChangePassword)
        userName->setFocusPolicy(Qt::NoFocus);
    if (mode != Edit)
        return;
    fullName->setText(user->fullName);
    email->setText(user->emailAddress);
    role->setCurrentIndex(user->role == 1 ? 1 : 0);
}

bool UserAccountDialog::IsUserConnected(const QString& name) const
{
    QList<DcCfgLink*> links;
    if (unit)
        unit->AppendLinks(links);
    for (const DcCfgLink* unitLink : links)
        if (unitLink->userName == name && unitLink->userConnected)
            return true;
    return false;
}

DcCfgUser* UserAccountDialog::GetNewUserConfiguration()
{
    auto* user = new DcCfgUser;
    user->userName = userName->text();
    if (mode == Add || mode == Edit) {
        user->fullName = fullName->text();
        user->role = role->currentIndex();
        user->emailAddress = email->text();
    }
    user->online = IsUserConnected(user->userName);
    return user;
}

ZarRes UserAccountDialog::Send(DcCmd* cmd)
{
    return AdminCommands::SendAndWait(this, &UserAccountDialog::DcCmdSignal, cmd);
}

void UserAccountDialog::on_cancel_pushButton_clicked()
{
    close();
}

void UserAccountDialog::on_action_pushButton_clicked()
{
    if (mode != Add && mode != Edit && mode != ChangePassword) {
        close();
        return;
    }
    if (mode == Add && userName->text().trimmed() != userName->text()) {
        // "demo " beside "demo": two accounts that look the same everywhere
        // they are listed.
        ZarMsgBox::warning(this, QStringLiteral("User Name"),
                           QStringLiteral("A user name may not begin or end with a blank: \"%1\" would look like "
                                          "\"%2\". Enter the name without them.")
                               .arg(userName->text(), userName->text().trimmed()));
        return;
    }
    std::unique_ptr<DcCfgUser> user(GetNewUserConfiguration());
    auto* cmd = new DcCmdUsersManagement;
    cmd->cfgDrune = unit;
    cmd->link = link;
    if (mode == Add) {
        user->password = HashPassword(password->text());
        cmd->addUser = true;
    } else if (mode == Edit) {
        cmd->editUser = true;
    } else {
        user->password = HashPassword(password->text());
        cmd->newPassword = HashPassword(newPassword->text());
        cmd->changePassword = true;
    }
    cmd->newCfgUser = *user;
    const ZarRes res = Send(cmd);
    applied = !res.HasError();
    // A refusal leaves the typed values for another try; the command queue
    // has reported it.
    if (applied)
        close();
}

// ---------------------------------------------------------------------------
// Page

UserAccountsUi::UserAccountsUi(DcCfgLink* link, QWidget* parent) : QWidget(parent), link(link)
{
    AdminIcons::Init();
    setObjectName(QStringLiteral("UserAccountsUi"));
    setWindowTitle(QStringLiteral("Form"));
    resize(981, 416);
    table = AdminTables::BuildTablePage(
        this, "users_label", QStringLiteral("Users"),
        {{"addUser_pushButton", "Add User"},
         {"removeUser_pushButton", "Remove User"},
         {"editUser_pushButton", "Edit User"},
         {"changePassword_pushButton", "Change Password"}},
        "users_tableWidget",
        {QStringLiteral("User Name"), QStringLiteral("Full Name"), QStringLiteral("Role"), QStringLiteral("Email"),
         QStringLiteral("Online")},
        {{100, false}, {150, false}, {75, false}, {200, false}, {100, true}});
    QMetaObject::connectSlotsByName(this);
}

UserAccountsUi::~UserAccountsUi() = default;

DcCfgDrune* UserAccountsUi::Unit() const
{
    return link ? link->Drune() : nullptr;
}

void UserAccountsUi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ReadUsers();
}

void UserAccountsUi::keyPressEvent(QKeyEvent* event)
{
    // Escape would close the administration panel.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UserAccountsUi::ReadUsers()
{
    if (!Unit())
        return;
    auto* cmd = new DcCmdUsersManagement;
    cmd->getUserInfo = true;
    cmd->cfgDrune = Unit();
    cmd->link = link;
    cmd->SetDependsOnPrevious(true);
    if (!AdminCommands::SendAndWait(this, &UserAccountsUi::DcCmdSignal, cmd).HasError())
        UpdateTable();
}

void UserAccountsUi::UpdateTable()
{
    const QList<DcCfgUser*> users = Unit() ? Unit()->users : QList<DcCfgUser*>();
    table->clearContents();
    table->setRowCount(users.size());
    for (int row = 0; row < users.size(); ++row) {
        const DcCfgUser* user = users.at(row);
        table->SetItem(row, UserNameColumn, user->userName, AdminTables::Centred);
        table->SetItem(row, FullNameColumn, user->fullName, AdminTables::Centred);
        table->SetItem(row, RoleColumn, user->RoleText(), AdminTables::Centred);
        table->SetItem(row, EmailColumn, user->emailAddress, AdminTables::Centred);
        AdminIcons::SetCellIcon(table, row, OnlineColumn, user->online ? AdminIcons::Green : AdminIcons::Red,
                                AdminIcons::CircleFactor);
    }
}

DcCfgUser* UserAccountsUi::SelectedUser() const
{
    const int row = table->currentRow();
    if (row < 0 || table->selectedItems().isEmpty() || !Unit())
        return nullptr;
    return Unit()->users.value(row);
}

void UserAccountsUi::RunDialog(int mode, const DcCfgUser* user)
{
    UserAccountDialog dialog(mode, Unit(), this);
    dialog.SetLink(link);
    connect(&dialog, &UserAccountDialog::DcCmdSignal, this, &UserAccountsUi::DcCmdSignal);
    if (user)
        dialog.SetUser(user);
    dialog.exec();
    if (dialog.IsApplied())
        UpdateTable();
}

void UserAccountsUi::on_addUser_pushButton_clicked()
{
    RunDialog(UserAccountDialog::Add, nullptr);
}

void UserAccountsUi::on_editUser_pushButton_clicked()
{
    if (const DcCfgUser* user = SelectedUser())
        RunDialog(UserAccountDialog::Edit, user);
}

void UserAccountsUi::on_changePassword_pushButton_clicked()
{
    if (const DcCfgUser* user = SelectedUser())
        RunDialog(UserAccountDialog::ChangePassword, user);
}

void UserAccountsUi::on_removeUser_pushButton_clicked()
{
    const DcCfgUser* user = SelectedUser();
    if (!user)
        return;
    if (ZarMsgBox::question(this, QApplication::applicationDisplayName(),
                            QStringLiteral("Delete user '%1'on Drune '%2' ?").arg(user->userName, Unit()->name),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    auto* cmd = new DcCmdUsersManagement;
    cmd->deleteUser = true;
    cmd->cfgDrune = Unit();
    cmd->cfgUser = *user;
    cmd->link = link;
    if (!AdminCommands::SendAndWait(this, &UserAccountsUi::DcCmdSignal, cmd).HasError())
        UpdateTable();
}
