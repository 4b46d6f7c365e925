#include "DruneAddDialog.h"

#include "common/ZarLineEdits.h"
#include "unitclient/DcCmd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DruneAddDialog::DruneAddDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DruneAddDialog"));
    setWindowTitle(QStringLiteral("Add Drune"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(236, 76);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(30);
    auto* label = new QLabel(QStringLiteral("IP address"), this);
    label->setObjectName(QStringLiteral("ipAddress_label"));
    addressEdit = new ZarIpv4LineEdit(this);
    addressEdit->setObjectName(QStringLiteral("ipAddress_lineEdit"));
    addressEdit->setPlaceholderText(QStringLiteral("0.0.0.0"));
    form->addRow(label, addressEdit);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel_pushButton"));
    cancelButton->setAutoDefault(false);
    addButton = new QPushButton(QStringLiteral("Add"), this);
    addButton->setObjectName(QStringLiteral("add_pushButton"));
    addButton->setEnabled(false);
    addButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(addButton);
    layout->addLayout(buttons);

    setTabOrder(addressEdit, cancelButton);
    setTabOrder(cancelButton, addButton);
    QMetaObject::connectSlotsByName(this);
    connect(addressEdit, &ZarIpv4LineEdit::AddressChanged, this, &DruneAddDialog::AddressChanged);
}

DruneAddDialog::~DruneAddDialog() = default;

void DruneAddDialog::AddressChanged(QString text)
{
    Q_UNUSED(text);
    addButton->setEnabled(addressEdit->isTextValid());
}

void DruneAddDialog::on_add_pushButton_clicked()
{
    // The default button also answers Return; an address that is not valid
    // never leaves the dialog.
    if (!addressEdit->isTextValid())
        return;
    auto* cmd = new DcCmdDruneAddRemove(ZarCmd::AnyThread);
    cmd->addDrune = true;
    cmd->address = QHostAddress(addressEdit->text());
    Q_EMIT DcCmdSignal(cmd);
    accept();
}

void DruneAddDialog::on_cancel_pushButton_clicked()
{
    reject();
}
