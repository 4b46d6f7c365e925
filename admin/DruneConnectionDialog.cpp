#include "DruneConnectionDialog.h"

#include "common/ZarLineEdits.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcUserAccounts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString SavedPasswordHint = QStringLiteral("(saved password)");

}  // namespace

DruneConnectionDialog::DruneConnectionDialog(DcCfgLink* link, QWidget* parent, const QString& accountsFile)
    : QDialog(parent),
      link(link),
      drune(link ? link->Drune() : nullptr),
      accountsFile(accountsFile.isEmpty() ? DcUserAccounts::DefaultFilePath() : accountsFile)
{
    setObjectName(QStringLiteral("DruneConnectionDialog"));
    setWindowTitle(QStringLiteral("Drune Connection"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(400, 175);
    setMinimumWidth(400);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto addRow = [&](const char* labelName, const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(labelName));
        form->addRow(label, field);
        return label;
    };
    unitLabel = new QLabel(QStringLiteral("-"), this);
    unitLabel->setObjectName(QStringLiteral("druneNameValue_label"));
    unitLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addRow("druneName_label", QStringLiteral("Drune"), unitLabel);
    userNames = new QComboBox(this);
    userNames->setObjectName(QStringLiteral("userName_comboBox"));
    userNames->setEditable(true);
    userNames->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addRow("userName_label", QStringLiteral("Username"), userNames);
    password = new ZarPasswordLineEdit(this);
    password->setObjectName(QStringLiteral("password_lineEdit"));
    addRow("password_label", QStringLiteral("Password"), password);
    autoConnect = new QCheckBox(this);
    autoConnect->setObjectName(QStringLiteral("autoConnect_checkBox"));
    autoConnect->setEnabled(false);
    autoConnectLabel = addRow("autoConnect_label", QStringLiteral("Auto connect"), autoConnect);
    autoConnectLabel->setEnabled(false);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ok_pushButton"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    setTabOrder(userNames, password);
    setTabOrder(password, autoConnect);
    setTabOrder(autoConnect, cancel);
    setTabOrder(cancel, ok);
    QMetaObject::connectSlotsByName(this);

    // Typing replaces the saved password; choosing another user keeps the
    // field as it is.
    connect(password, &QLineEdit::textEdited, this, [this] {
        savedPassword = false;
        savedDigest.clear();
        password->setPlaceholderText(QString());
    });

    // The auto connect row is kept, hidden, so that a login writes the
    // link's flag back unchanged.
    autoConnectLabel->hide();
    autoConnect->hide();
    if (drune && link && link->nic)
        unitLabel->setText(
            QStringLiteral("%1\n%2\n%3").arg(drune->name, drune->serialNumber, link->nic->address.toString()));
    FillUserNames();
    LoadUser();
    autoConnect->setChecked(link && link->autoConnect);
}

DruneConnectionDialog::~DruneConnectionDialog() = default;

void DruneConnectionDialog::FillUserNames()
{
    QStringList names;
    if (drune) {
        QList<DcCfgLink*> links;
        drune->AppendLinks(links);
        for (const DcCfgLink* other : links)
            if (!other->userName.isEmpty() && !names.contains(other->userName))
                names << other->userName;
    }
    // A missing or unreadable accounts file leaves only the links' users.
    DcUserAccounts accounts(accountsFile);
    if (!accounts.Load().HasError()) {
        for (int i = 0; i < accounts.Count(); ++i) {
            const QString name = accounts.At(i).userName;
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    }
    userNames->clear();
    userNames->addItems(names);
}

void DruneConnectionDialog::LoadUser()
{
    if (link && !link->userName.isEmpty())
        userNames->setCurrentText(link->userName);
    else if (userNames->count() > 0)
        userNames->setCurrentIndex(0);

    const QSignalBlocker blocker(password);
    password->clear();
    password->setPlaceholderText(QString());
    savedPassword = false;
    savedDigest.clear();
    if (!link)
        return;
    DcUserAccounts accounts(accountsFile);
    bool present = false;
    if (accounts.Load(&present).HasError() || !present)
        return;
    const ZarResV<DcCfgUser> account = accounts.FindUser(link->userName);
    if (account.HasError())
        return;
    // The digest stands behind the field and is never shown in it.
    savedDigest = account.value.password;
    savedPassword = true;
    password->setPlaceholderText(SavedPasswordHint);
}

void DruneConnectionDialog::showEvent(QShowEvent* event)
{
    // The field rows share the height of the tallest field.
    const QList<QWidget*> fields{userNames, password, autoConnect};
    int height = 0;
    for (QWidget* field : fields)
        height = qMax(height, field->sizeHint().height());
    for (QWidget* field : fields)
        field->setFixedHeight(height);
    QDialog::showEvent(event);
}

void DruneConnectionDialog::on_cancel_pushButton_clicked()
{
    reject();
}

void DruneConnectionDialog::on_ok_pushButton_clicked()
{
    Connect();
    accept();
}

void DruneConnectionDialog::Connect()
{
    if (!link)
        return;
    link->userName = userNames->currentText();
    link->password = savedPassword ? savedDigest : HashPassword(password->text());
    link->autoConnect = autoConnect->isChecked();

    // A failed login drops the user list refresh queued behind it; the
    // panel's refresh always runs.
    auto* connectUser = new DcCmdDruneConnection(ZarCmd::AnyThread);
    connectUser->connectUser = true;
    connectUser->link = link;
    connectUser->SetDependsOnPrevious(true);
    Q_EMIT DcCmdSignal(connectUser);

    auto* users = new DcCmdUsersManagement(ZarCmd::GuiThread);
    users->getUserInfo = true;
    users->cfgDrune = drune;
    users->link = link;
    users->SetDependsOnPrevious(true);
    Q_EMIT DcCmdSignal(users);

    auto* refresh = new DcCmdDruneConnection(ZarCmd::GuiThread);
    refresh->updateUi = true;
    refresh->link = link;
    Q_EMIT DcCmdSignal(refresh);
}
