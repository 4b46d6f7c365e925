#include "HIpWidget.h"

#include "HDruneActions.h"
#include "HUnitNamed.h"

#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

HIpWidget::HIpWidget(HalvernCfg* project, HIp* ip, QWidget* parent) : QWidget(parent), project(project), ip(ip)
{
    HInitUnitImages();
    setObjectName(QStringLiteral("HIpWidget"));
    resize(392, 168);
    auto* outer = HUnitNamed(new QVBoxLayout(this), "verticalLayout_3");
    auto* frame = HUnitNamed(new QFrame(this), "frame");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    auto* row = HUnitNamed(new QHBoxLayout(frame), "horizontalLayout_2");
    auto* form = HUnitNamed(new QFormLayout, "formLayout");
    row->addLayout(form);
    auto* right = HUnitNamed(new QVBoxLayout, "verticalLayout");
    right->setSizeConstraint(QLayout::SetMinimumSize);
    row->addLayout(right);

    nameEdit = HUnitNamed(new QLineEdit(frame), "name_lineEdit");
    form->addRow(HUnitNamed(new QLabel(tr("Name"), frame), "name_label"), nameEdit);
    auto* fileRow = HUnitNamed(new QHBoxLayout, "projectFile_horizontalLayout");
    projectFileEdit = HUnitNamed(new QLineEdit(frame), "projectFile_lineEdit");
    selectButton = HUnitNamed(new QPushButton(QStringLiteral("..."), frame), "selectProjectFile_pushButton");
    selectButton->setMinimumWidth(32);
    selectButton->setAutoDefault(false);
    fileRow->addWidget(projectFileEdit, 1);
    fileRow->addWidget(selectButton);
    form->addRow(HUnitNamed(new QLabel(tr("Project file"), frame), "projectFile_label"), fileRow);
    slotBox = HUnitNamed(new QComboBox(frame), "slot_comboBox");
    form->addRow(HUnitNamed(new QLabel(tr("Slot"), frame), "slot_label"), slotBox);
    connectorBox = HUnitNamed(new QComboBox(frame), "connector_comboBox");
    form->addRow(HUnitNamed(new QLabel(tr("Connector"), frame), "connector_label"), connectorBox);

    closeMark = HUnitNamed(new QLabel(frame), "closeButton_label");
    closeMark->setPixmap(QPixmap(QStringLiteral(":/resources/images/close-button-64.png"))
                             .scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    closeMark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    closeMark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    closeMark->setToolTip(tr("Remove IP."));
    right->addWidget(closeMark);

    QMetaObject::connectSlotsByName(this);
    connect(&emitter, &HActionEmit::Action, this, &HIpWidget::Action);
    nameEdit->setText(ip->Name());
    projectFileEdit->setText(ip->ProjectFile());
    UpdateColour();
}

HIpWidget::~HIpWidget()
{
    DetachEditors();
}

void HIpWidget::DetachEditors()
{
    // The project-file editor may live in the probe box by now.
    nameEdit->disconnect(this);
    projectFileEdit->disconnect(this);
    slotBox->disconnect(this);
    connectorBox->disconnect(this);
}

void HIpWidget::UpdateChoices(const QMap<qint32, QList<HSlotConnector>>& slotTable)
{
    if (slotTable.isEmpty())
        return;
    const QSignalBlocker blockSlots(slotBox);
    const QSignalBlocker blockConnectors(connectorBox);
    slotBox->clear();
    connectorBox->clear();
    for (auto it = slotTable.constBegin(); it != slotTable.constEnd(); ++it)
        slotBox->addItem(QString::number(it.key()));
    int slotIndex = slotBox->findText(QString::number(ip->Slot()));
    if (slotIndex < 0) {
        slotIndex = 0;
        ip->SetSlot(slotBox->itemText(0).toInt());
    }
    slotBox->setCurrentIndex(slotIndex);
    for (const HSlotConnector& entry : slotTable.value(ip->Slot()))
        connectorBox->addItem(QString::number(entry.connector));
    const int connectorIndex = connectorBox->findText(QString::number(ip->Connector()));
    if (connectorIndex >= 0)
        connectorBox->setCurrentIndex(connectorIndex);
    else
        ip->SetConnector(connectorBox->count() ? connectorBox->currentText().toInt() : 0);
}

void HIpWidget::UpdateColour()
{
    projectFileEdit->setStyleSheet(
        QStringLiteral("color: %1;").arg(ip->IsProjectLoaded() ? QStringLiteral("#FFFFFF") : QStringLiteral("#CF0000")));
}

void HIpWidget::SetName(const QString& name)
{
    nameEdit->setText(name);
    ip->SetName(nameEdit->text());
}

void HIpWidget::SetProjectFile(const QString& path)
{
    projectFileEdit->setText(path);
    on_projectFile_lineEdit_editingFinished();
}

ZarRes HIpWidget::SetSlot(qint32 slot)
{
    ZarRes res;
    const int index = slotBox->findText(QString::number(slot));
    if (index >= 0)
        slotBox->setCurrentIndex(index);
    if (slotBox->currentText() != QString::number(slot))
        res.AddEntry(ErrInvalidSlot, QStringLiteral("Slot number %1 is invalid.").arg(slot), 4);
    return res;
}

ZarRes HIpWidget::SetConnector(qint32 connector)
{
    ZarRes res;
    const int index = connectorBox->findText(QString::number(connector));
    if (index >= 0)
        connectorBox->setCurrentIndex(index);
    if (connectorBox->currentText() != QString::number(connector))
        res.AddEntry(ErrInvalidConnector, QStringLiteral("Connector number %1 is invalid.").arg(connector), 4);
    return res;
}

void HIpWidget::on_name_lineEdit_editingFinished()
{
    ip->SetName(nameEdit->text());
}

void HIpWidget::on_projectFile_lineEdit_editingFinished()
{
    const QString path = projectFileEdit->text();
    if (path == ip->ProjectFile() && ip->IsProjectRead())
        return;
    if (!ip->ProjectFile().isEmpty()) {
        // The signals of the former design project leave the project's lists.
        project->TriggerSignals()->RemoveIpSignals(ip);
        project->SelectedSignals().RemoveIpSignals(ip);
        project->Ips().AllSignals().RemoveIpSignals(ip);
    }
    ip->SetProjectFile(path);
    EmitSessionsChanged();
    auto* load = new HADpfProject;
    load->ip = ip;
    load->SetRunInGuiThread(true);
    emitter.EmitAction(load, false);
}

void HIpWidget::on_selectProjectFile_pushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("Select Project File"), projectFileEdit->text(),
                                                      tr("Projet Files (*.dpf);;All files (*.*)"));
    if (path.isEmpty())
        return;
    projectFileEdit->setText(path);
    on_projectFile_lineEdit_editingFinished();
}

void HIpWidget::on_slot_comboBox_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    ip->SetSlot(slotBox->itemText(index).toInt());
    EmitSessionsChanged();
}

void HIpWidget::on_connector_comboBox_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    ip->SetConnector(connectorBox->itemText(index).toInt());
    EmitSessionsChanged();
}

void HIpWidget::EmitSessionsChanged()
{
    auto* sessions = new HCaptureAction;
    sessions->createSessions = true;
    sessions->updateSessionLeds = true;
    sessions->SetRunInGuiThread(true);
    emitter.EmitAction(sessions, false);
}

void HIpWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget* under = event->button() == Qt::LeftButton ? childAt(event->pos()) : nullptr;
    if (!under || under->objectName() != QLatin1String("closeButton_label")) {
        QWidget::mousePressEvent(event);
        return;
    }
    qint32 index = -1;
    Q_EMIT GetItemIndex(ip, &index);
    QObject* card = under;
    while (card && card->objectName() != QLatin1String("HDruneWidget"))
        card = card->parent();
    auto* remove = new HIpAction(HActionType::IpRemove);
    remove->value = index;
    remove->ip = ip;
    remove->card = card;
    remove->SetRunInGuiThread(true);
    emitter.EmitAction(remove, false);
    EmitSessionsChanged();
}

HIpListLayout::HIpListLayout(HalvernCfg* project, QWidget* parent) : QVBoxLayout(parent), project(project)
{
    listView = new QListWidget;
    listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listView->setObjectName(QStringLiteral("ips_listWidget"));
    addWidget(listView);
}

void HIpListLayout::SetIpList(HIpList* list)
{
    ipList = list;
    Rebuild();
}

void HIpListLayout::Rebuild()
{
    listView->clear();
    if (!ipList)
        return;
    for (HIp* ip : ipList->Items())
        AddRow(ip);
}

HIpWidget* HIpListLayout::AddRow(HIp* ip)
{
    auto* card = new HIpWidget(project, ip);
    connect(card, &HIpWidget::Action, this, &HIpListLayout::Action);
    connect(card, &HIpWidget::GetItemIndex, this, &HIpListLayout::GetItemIndex, Qt::DirectConnection);
    connect(card, &HIpWidget::Log, this, &HIpListLayout::Log);
    auto* item = new QListWidgetItem(listView);
    item->setSizeHint(card->sizeHint());
    listView->setItemWidget(item, card);
    return card;
}

HIpWidget* HIpListLayout::AppendIp(HIp* ip)
{
    if (ipList)
        ipList->Append(ip);
    return AddRow(ip);
}

void HIpListLayout::RemoveAt(int position)
{
    if (position < 0 || position >= listView->count())
        return;
    delete listView->takeItem(position);
}

HIpWidget* HIpListLayout::CardAt(int position) const
{
    if (position < 0 || position >= listView->count())
        return nullptr;
    return qobject_cast<HIpWidget*>(listView->itemWidget(listView->item(position)));
}

int HIpListLayout::Count() const
{
    return listView->count();
}

void HIpListLayout::UpdateColours()
{
    for (int i = 0; i < Count(); ++i)
        CardAt(i)->UpdateColour();
}

void HIpListLayout::GetItemIndex(HIp* mIp, qint32* index)
{
    if (index)
        *index = ipList ? qint32(ipList->Items().indexOf(mIp)) : -1;
}

QSize HIpListLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    int height = margins.top() + margins.bottom();
    if (Count() > 0)
        height += (Count() - 1) * spacing();
    for (int i = 0; i < Count(); ++i)
        height += CardAt(i)->sizeHint().height();
    return QSize(QVBoxLayout::sizeHint().width(), height);
}
