#include "CreateBusDialog.h"

#include "viewer/model/BusProposal.h"
#include "viewer/model/CfgObject.h"
#include "viewer/model/SyrinthPersistentSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

CreateBusDialog::CreateBusDialog(QVector<CfgObject*>* members, SyrinthPersistentSettings* settings, QWidget* parent)
    : QDialog(parent), settings(settings), given(*members), members(members)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Create Bus"));
    resize(600, 700);

    auto* form = new QFormLayout;
    auto* orderLabel = new QLabel(tr("Signal order"), this);
    orderLabel->setObjectName(QStringLiteral("signalOrder_label"));
    orderBox = new QComboBox(this);
    orderBox->setObjectName(QStringLiteral("signalOrder_comboBox"));
    orderBox->addItems({tr("Original list"), tr("Swapped list"), tr("Bus detection")});
    form->addRow(orderLabel, orderBox);

    auto* nameLabel = new QLabel(tr("Bus name"), this);
    nameLabel->setObjectName(QStringLiteral("busName_label"));
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("busName_lineEdit"));
    form->addRow(nameLabel, nameEdit);

    auto* signalsLabel = new QLabel(tr("Signals"), this);
    signalsLabel->setObjectName(QStringLiteral("signals_label"));
    signalList = new QListWidget(this);
    signalList->setObjectName(QStringLiteral("signals_listWidget"));
    signalList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    signalList->setDragDropMode(QAbstractItemView::InternalMove);
    signalList->setDefaultDropAction(Qt::MoveAction);
    signalList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    signalList->setDropIndicatorShown(false);
    QFont small = font();
    small.setPointSize(10);
    auto* msb = new QLabel(tr("msb"), this);
    msb->setObjectName(QStringLiteral("msb_label"));
    msb->setFont(small);
    auto* lsb = new QLabel(tr("lsb"), this);
    lsb->setObjectName(QStringLiteral("msb_label_2"));
    lsb->setFont(small);
    auto* ends = new QVBoxLayout;
    ends->addWidget(msb);
    ends->addStretch(1);
    ends->addWidget(lsb);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(signalList, 1);
    listRow->addLayout(ends);
    form->addRow(signalsLabel, listRow);

    dontShowAgain = new QCheckBox(tr("Don't show again"), this);
    dontShowAgain->setObjectName(QStringLiteral("dontShowAgain_checkBox"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel_pushButton"));
    cancel->setAutoDefault(false);
    auto* apply = new QPushButton(tr("Apply"), this);
    apply->setObjectName(QStringLiteral("apply_pushButton"));
    apply->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dontShowAgain);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);

    const int order = settings ? settings->BusSignalOrder() : int(BusOrder::Original);
    {
        const QSignalBlocker blocker(orderBox);
        orderBox->setCurrentIndex(order >= 0 && order < orderBox->count() ? order : 0);
    }
    Propose(orderBox->currentIndex());
    QMetaObject::connectSlotsByName(this);
}

QString CreateBusDialog::BusName() const
{
    return nameEdit->text();
}

void CreateBusDialog::Propose(int order)
{
    const BusProposal proposal = ProposeBus(given, order);
    *members = proposal.members;
    nameEdit->setText(proposal.name);
    signalList->clear();
    for (const CfgObject* member : proposal.members) {
        if (member->Type() == CfgObject::Wave)
            signalList->addItem(member->Name());
    }
}

void CreateBusDialog::on_signalOrder_comboBox_currentIndexChanged(int index)
{
    if (settings)
        settings->SetBusSignalOrder(index);
    Propose(index);
}

void CreateBusDialog::on_dontShowAgain_checkBox_stateChanged(int state)
{
    if (settings)
        settings->SetBusSignalOrderShowDialog(state == Qt::Unchecked);
}

void CreateBusDialog::on_cancel_pushButton_clicked()
{
    close();
}

void CreateBusDialog::on_apply_pushButton_clicked()
{
    // The rows' order, each member taken once by its name.
    QVector<CfgObject*> remaining = *members;
    QVector<CfgObject*> ordered;
    for (int row = 0; row < signalList->count(); ++row) {
        const QString text = signalList->item(row)->text();
        for (int i = 0; i < remaining.size(); ++i) {
            if (remaining[i]->Name() == text) {
                ordered.append(remaining.takeAt(i));
                break;
            }
        }
    }
    *members = ordered;
    applied = true;
    close();
}
