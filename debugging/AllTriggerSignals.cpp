#include "AllTriggerSignals.h"

#include "config/CfgDBDataGroup.h"
#include "config/CfgDBProbesDictionary.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

AllTriggerSignals::AllTriggerSignals(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AllTriggerSignals"));
    setWindowTitle(QStringLiteral("Trigger Signals"));
    resize(386, 493);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("allTriggers_listWidget"));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    const struct
    {
        const char* name;
        const char* text;
    } addButtons[] = {{"addSelected_pushButton", "Add Selected"}, {"addAll_pushButton", "Add All"}};
    for (const auto& entry : addButtons) {
        auto* button = new QPushButton(QLatin1String(entry.text), this);
        button->setObjectName(QLatin1String(entry.name));
        buttons->addWidget(button);
    }
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("done_pushButton"));
    buttons->addWidget(done);
    layout->addLayout(buttons);
    connect(list, &QListWidget::doubleClicked, this, &AllTriggerSignals::ItemDoubleClicked);
    QMetaObject::connectSlotsByName(this);
}

void AllTriggerSignals::SetSignals(const QList<CfgDBCaptureUnitSignal*>& signalList)
{
    list->clear();
    for (CfgDBCaptureUnitSignal* signal : signalList) {
        auto* item = new QListWidgetItem(signal->Probe() ? signal->Probe()->Name() : QString(), list);
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(signal)));
    }
}

QList<CfgDBCaptureUnitSignal*> AllTriggerSignals::SelectedSignals(bool remove)
{
    QList<CfgDBCaptureUnitSignal*> selected;
    const QList<QListWidgetItem*> items = list->selectedItems();
    for (QListWidgetItem* item : items)
        selected.append(static_cast<CfgDBCaptureUnitSignal*>(item->data(Qt::UserRole).value<void*>()));
    if (remove)
        qDeleteAll(items);
    return selected;
}

void AllTriggerSignals::on_addSelected_pushButton_clicked()
{
    offered = SelectedSignals(false);
    bool taken = false;
    Q_EMIT AddSignals(QList<CfgDBCaptureUnitSignal*>(offered), taken);
    if (taken)
        SelectedSignals(true);
}

void AllTriggerSignals::on_addAll_pushButton_clicked()
{
    list->selectAll();
    on_addSelected_pushButton_clicked();
    close();
}

void AllTriggerSignals::on_done_pushButton_clicked()
{
    close();
}

void AllTriggerSignals::ItemDoubleClicked(const QModelIndex&)
{
    on_addSelected_pushButton_clicked();
}
