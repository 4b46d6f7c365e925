#include "HSelectUserDialog.h"

#include "halvern/HalvernCfg.h"
#include "halvern/HalvernSettings.h"

#include "common/ZarMsgBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int HSelectUserDialog::AccountMode(int mode)
{
    return mode == HalvernCfg::Probe ? int(HalvernCfg::Probe) : int(HalvernCfg::Drune);
}

HSelectUserDialog::HSelectUserDialog(int projectMode, const QString& reason, QWidget* parent)
    : QDialog(parent), mode(AccountMode(projectMode))
{
    setObjectName(QStringLiteral("HSelectUserDialog"));
    setWindowTitle(QStringLiteral("Select User"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QString modeName = mode == HalvernCfg::Probe ? QStringLiteral("Probe") : QStringLiteral("Drune");

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        (reason.isEmpty() ? QString() : reason + QStringLiteral("\n\n")) +
            QStringLiteral("The %1 account Halvern and its capture clients log in with.").arg(modeName),
        this);
    intro->setObjectName(QStringLiteral("selectUserIntro_label"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    userEdit = new QLineEdit(HAccountStore::ReadUser(mode), this);
    userEdit->setObjectName(QStringLiteral("userName_lineEdit"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("password_lineEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    // Neither kept by the input method nor offered to other programs.
    passwordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    form->addRow(QStringLiteral("User name"), userEdit);
    form->addRow(QStringLiteral("Password"), passwordEdit);
    layout->addLayout(form);

    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("selectUserError_label"));
    errorLabel->setWordWrap(true);
    errorLabel->hide();
    layout->addWidget(errorLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &HSelectUserDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HSelectUserDialog::reject);
    connect(userEdit, &QLineEdit::textChanged, this, &HSelectUserDialog::UpdateOk);
    connect(passwordEdit, &QLineEdit::textChanged, this, &HSelectUserDialog::UpdateOk);
    UpdateOk();
    passwordEdit->setFocus();
}

void HSelectUserDialog::UpdateOk()
{
    okButton->setEnabled(!userEdit->text().trimmed().isEmpty() && !passwordEdit->text().isEmpty());
}

void HSelectUserDialog::accept()
{
    if (!okButton->isEnabled())
        return;
    if (!HAccountStore::WriteAccount(mode, userEdit->text(), passwordEdit->text())) {
        errorLabel->setText(
            QStringLiteral("The account could not be stored in '%1'.").arg(HAccountStore::FilePath()));
        errorLabel->show();
        return;
    }
    passwordEdit->clear();
    QDialog::accept();
}

bool HSelectUserDialog::Ask(int projectMode, QWidget* parent, const QString& reason)
{
    if (!ZarMsgBox::guiEnabled())
        return false;
    HSelectUserDialog dialog(projectMode, reason, parent);
    return dialog.exec() == QDialog::Accepted;
}
