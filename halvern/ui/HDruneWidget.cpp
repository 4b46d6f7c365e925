#include "HDruneWidget.h"

#include "HDruneActions.h"
#include "HUnitNamed.h"
#include "HIpWidget.h"

#include "halvern/HCaptureActions.h"
#include "halvern/HalvernCfg.h"

#include "common/ZarLineEdits.h"
#include "common/ZarMsgBox.h"

#include <QApplication>
#include <QDrag>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

QString StateColour(bool running)
{
    return running ? QStringLiteral("#00CF00") : QStringLiteral("#CF0000");
}

}  // namespace

IpSection::IpSection(QWidget* parent) : QWidget(parent)
{
    HInitUnitImages();
    auto* grid = HUnitNamed(new QGridLayout(this), "mainLayout");
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    toggle = HUnitNamed(new QToolButton(this), "toggleButton");
    toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    toggle->setCheckable(true);
    toggle->setChecked(false);
    headerLine = HUnitNamed(new QFrame(this), "headerLine");
    headerLine->setFrameShape(QFrame::HLine);
    headerLine->setFrameShadow(QFrame::Sunken);
    headerLine->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    headerLine->setVisible(false);
    addMark = HUnitNamed(new QLabel(this), "addIp_label");
    addMark->setText(tr("Add IP"));
    addMark->setToolTip(tr("Add IP"));
    const int height = qMax(16, toggle->sizeHint().height());
    const QPixmap picture(QStringLiteral(":/resources/images/add-item-64.png"));
    if (!picture.isNull())
        addMark->setPixmap(picture.scaledToHeight(height, Qt::SmoothTransformation));
    content = HUnitNamed(new QWidget(this), "contentArea");
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content->setMaximumHeight(0);
    content->setVisible(false);
    grid->addWidget(toggle, 0, 0, 1, 1, Qt::AlignLeft);
    grid->addWidget(headerLine, 0, 1, 1, 1);
    grid->addWidget(addMark, 0, 2, 1, 1);
    grid->addWidget(content, 1, 0, 1, 3);
    connect(toggle, &QToolButton::clicked, this, [this](bool checked) { checked ? Expand() : Collapse(); });
    connect(&emitter, &HActionEmit::Action, this, &IpSection::Action);
    SetHeaderLineVisible(true);
}

void IpSection::SetTitle(const QString& title)
{
    toggle->setText(title);
}

QString IpSection::Title() const
{
    return toggle->text();
}

void IpSection::SetContentLayout(QLayout* layout)
{
    delete content->layout();
    content->setLayout(layout);
    UpdateHeights();
}

void IpSection::SetHeaderLineVisible(bool visible)
{
    headerLine->setVisible(visible);
}

bool IpSection::IsExpanded() const
{
    return toggle->isChecked();
}

void IpSection::Expand()
{
    toggle->setChecked(true);
    toggle->setArrowType(Qt::DownArrow);
    content->setVisible(true);
    UpdateHeights();
}

void IpSection::Collapse()
{
    toggle->setChecked(false);
    toggle->setArrowType(Qt::RightArrow);
    content->setVisible(false);
    UpdateHeights();
}

void IpSection::UpdateHeights()
{
    const int height = content->layout() ? content->layout()->sizeHint().height() : 0;
    content->setMinimumHeight(IsExpanded() ? height : 0);
    content->setMaximumHeight(IsExpanded() ? height : 0);
    updateGeometry();
}

void IpSection::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* under = childAt(event->pos());
    QObject* card = under;
    while (card && card->objectName() != QLatin1String("HDruneWidget"))
        card = card->parent();
    if (under == addMark) {
        auto* add = new HIpAction(HActionType::IpEdit);
        add->card = card;
        add->SetRunInGuiThread(true);
        emitter.EmitAction(add, true);
    }
    if (!IsExpanded())
        Expand();
}

void IpSection::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

HDruneWidget::HDruneWidget(HalvernCfg* project, QWidget* parent) : QWidget(parent), project(project)
{
    HInitUnitImages();
    BuildForm();
    addressEdit->setAcceptDrops(false);
    connect(ipSection, &IpSection::Action, this, &HDruneWidget::Action);
    connect(&emitter, &HActionEmit::Action, this, &HDruneWidget::Action);
    setMouseTracking(true);
    const QPixmap close(QStringLiteral(":/resources/images/close-button-64.png"));
    if (!close.isNull())
        closeMark->setPixmap(close.scaledToHeight(qMax(16, closeMark->sizeHint().height()), Qt::SmoothTransformation));
    ipSection->SetTitle(tr("Selected IPs"));
    ipLayout = new HIpListLayout(project);
    connect(ipLayout, &HIpListLayout::Action, this, &HDruneWidget::Action);
    connect(ipLayout, &HIpListLayout::Log, this, &HDruneWidget::Log);
    ipSection->SetContentLayout(ipLayout);
}

HDruneWidget::HDruneWidget(HalvernCfg* project, qint32 kind, QWidget* parent) : HDruneWidget(project, parent)
{
    this->kind = kind;
    ApplyKind();
}

HDruneWidget::~HDruneWidget()
{
    DetachEditors();
}

void HDruneWidget::DetachEditors()
{
    nameEdit->disconnect(this);
    addressEdit->disconnect(this);
    for (int i = 0; i < ipLayout->Count(); ++i)
        ipLayout->CardAt(i)->DetachEditors();
}

void HDruneWidget::BuildForm()
{
    setObjectName(QStringLiteral("HDruneWidget"));
    resize(316, 126);
    auto* outer = HUnitNamed(new QVBoxLayout(this), "verticalLayout_2");
    outer->setSpacing(3);
    outer->setContentsMargins(4, 4, 4, 4);
    outerFrame = HUnitNamed(new QFrame(this), "outer_frame");
    outerFrame->setFrameShape(QFrame::StyledPanel);
    outerFrame->setFrameShadow(QFrame::Raised);
    outerFrame->setStyleSheet(QStringLiteral("QFrame#outer_frame { border: 1px solid grey; }"));
    outer->addWidget(outerFrame);
    auto* row = HUnitNamed(new QHBoxLayout(outerFrame), "horizontalLayout");
    auto* form = HUnitNamed(new QFormLayout, "formLayout");
    form->setHorizontalSpacing(20);
    form->setVerticalSpacing(3);
    row->addLayout(form);
    auto* right = HUnitNamed(new QVBoxLayout, "verticalLayout");
    right->setSizeConstraint(QLayout::SetMinimumSize);
    row->addLayout(right);

    auto* nameRow = HUnitNamed(new QHBoxLayout, "druneName_horizontalLayout");
    nameLabel = HUnitNamed(new QLabel(QStringLiteral("-"), outerFrame), "druneNameValue_label");
    nameEdit = HUnitNamed(new QLineEdit(outerFrame), "druneName_lineEdit");
    nameRow->addWidget(nameLabel, 1);
    nameRow->addWidget(nameEdit, 1);
    form->addRow(HUnitNamed(new QLabel(tr("Drune name"), outerFrame), "druneName_label"), nameRow);

    auto* addressRow = HUnitNamed(new QHBoxLayout, "ipAddress_horizontalLayout");
    addressLabel = HUnitNamed(new QLabel(QStringLiteral("-"), outerFrame), "ipAddressValue_label");
    addressEdit = HUnitNamed(new ZarIpv4LineEdit(outerFrame), "ipAddress_lineEdit");
    addressEdit->setPlaceholderText(QStringLiteral("0.0.0.0"));
    addressRow->addWidget(addressLabel, 1);
    addressRow->addWidget(addressEdit, 1);
    form->addRow(HUnitNamed(new QLabel(tr("IP address"), outerFrame), "ipAddress_label"), addressRow);

    auto* stateRow = HUnitNamed(new QHBoxLayout, "state_horizontalLayout");
    stateLabel = HUnitNamed(new QLabel(QStringLiteral("-"), outerFrame), "stateValue_label");
    recheckButton = HUnitNamed(new QPushButton(tr("Recheck"), outerFrame), "recheckDruneState_pushButton");
    recheckButton->setAutoDefault(false);
    stateRow->addWidget(stateLabel, 1);
    stateRow->addWidget(recheckButton);
    form->addRow(HUnitNamed(new QLabel(tr("State"), outerFrame), "state_label"), stateRow);

    ipSection = HUnitNamed(new IpSection(outerFrame), "ipSection_widget");
    form->addRow(ipSection);

    closeMark = HUnitNamed(new QLabel(outerFrame), "closeButton_label");
    closeMark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    closeMark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    closeMark->setToolTip(tr("Remove Drune."));
    right->addWidget(closeMark);
    QMetaObject::connectSlotsByName(this);
}

void HDruneWidget::ApplyKind()
{
    const bool selectedCard = kind == SelectedCard;
    nameEdit->setVisible(!selectedCard);
    nameLabel->setVisible(selectedCard);
    addressEdit->setVisible(!selectedCard);
    addressEdit->setReadOnly(selectedCard);
    addressLabel->setVisible(selectedCard);
    ipSection->setVisible(selectedCard);
}

void HDruneWidget::SetDrune(HDrune* value)
{
    drune = value;
    nameEdit->setText(drune->Name());
    nameLabel->setText(drune->Name());
    const QString address = drune->Address().isNull() ? QString() : drune->Address().toString();
    addressEdit->setText(address);
    addressLabel->setText(address);
    // Showing a unit is no change of its state: nothing to log.
    ShowState(false);
    if (kind == SelectedCard) {
        ipLayout->SetIpList(&drune->Ips());
        for (int i = 0; i < ipLayout->Count(); ++i)
            ipLayout->CardAt(i)->UpdateChoices(drune->SlotTable());
        ipSection->UpdateHeights();
        UpdateSectionTitle();
    }
}

void HDruneWidget::UpdateSectionTitle()
{
    ipSection->SetTitle(QStringLiteral("%1 (%2)").arg(tr("Selected IPs")).arg(drune ? drune->Ips().Items().size() : 0));
}

void HDruneWidget::UpdateState()
{
    ShowState(true);
}

void HDruneWidget::ShowState(bool logChange)
{
    if (!drune)
        return;
    stateLabel->setText(drune->StateText());
    stateLabel->setStyleSheet(QStringLiteral("QFrame {    color: %1; }").arg(StateColour(drune->Up())));
    if (logChange && parentWidget() && parentWidget()->objectName().contains(QLatin1String("allDrunes")))
        Q_EMIT Log(QStringLiteral("The state of %1 '%2' with IP address %3 changed to '%4'.")
                       .arg(project->ModeName(), nameEdit->text(), addressEdit->text(), stateLabel->text()),
                   drune->Up() ? ZarLog::Info : ZarLog::Warning, false);
    for (int i = 0; i < ipLayout->Count(); ++i)
        ipLayout->CardAt(i)->UpdateChoices(drune->SlotTable());
    auto* leds = new HCaptureAction;
    leds->updateDruneLeds = true;
    leds->SetRunInGuiThread(true);
    emitter.EmitAction(leds, false);
}

void HDruneWidget::SetName(const QString& name)
{
    nameEdit->setText(name);
    nameLabel->setText(name);
    on_druneName_lineEdit_editingFinished();
}

void HDruneWidget::SetAddress(const QHostAddress& address)
{
    const QString text = address.isNull() ? QString() : address.toString();
    addressEdit->setText(text);
    addressLabel->setText(text);
    on_ipAddress_lineEdit_editingFinished();
}

void HDruneWidget::RecheckState()
{
    emitter.EmitAction(new HDruneActionCheckState, false);
}

qint32 HDruneWidget::ListId()
{
    qint32 id = -1;
    Q_EMIT GetListId(&id);
    return id;
}

qint32 HDruneWidget::ItemIndex()
{
    qint32 index = -1;
    Q_EMIT GetItemIndex(drune, &index);
    return index;
}

void HDruneWidget::on_druneName_lineEdit_editingFinished()
{
    if (!drune)
        return;
    drune->SetName(nameEdit->text());
    nameLabel->setText(nameEdit->text());
    const qint32 listId = ListId();
    const qint32 index = ItemIndex();
    if (listId != HDruneListId::Available)
        return;
    auto* sync = new HDruneAction(HDruneKind::SyncName);
    sync->SetRunInGuiThread(true);
    sync->column = HDruneListId::Available;
    sync->second = HDruneListId::Selected;
    sync->index = index;
    emitter.EmitAction(sync, false);
}

HDrune* HDruneWidget::AddressUser(const QHostAddress& address) const
{
    for (HDrune* other : project->Drunes().All()) {
        if (other->Address() == address)
            return other;
    }
    return nullptr;
}

void HDruneWidget::on_ipAddress_lineEdit_editingFinished()
{
    if (editing || !drune)
        return;
    editing = true;
    const QHostAddress address(addressEdit->text());
    if (address != drune->Address()) {
        HDrune* user = AddressUser(address);
        if (user)
            ZarMsgBox::information(this,
                                   QStringLiteral("IP address %1 is already used by %2 '%3'.\nPlease change the IP "
                                                  "address or remove the newly added %2.")
                                       .arg(address.toString(), project->ModeName(), user->Name()));
        drune->SetAddress(address);
        addressLabel->setText(addressEdit->text());
        if (!user)
            emitter.EmitAction(new HDruneActionCheckState, false);
        const qint32 listId = ListId();
        const qint32 index = ItemIndex();
        if (listId == HDruneListId::Available) {
            auto* sync = new HDruneAction(HDruneKind::SyncAddress);
            sync->SetRunInGuiThread(true);
            sync->column = HDruneListId::Available;
            sync->second = HDruneListId::Selected;
            sync->index = index;
            emitter.EmitAction(sync, false);
        }
    }
    editing = false;
}

void HDruneWidget::on_recheckDruneState_pushButton_clicked()
{
    RecheckState();
}

bool HDruneWidget::CloseMarkHit(const QPoint& globalPos) const
{
    const QPixmap picture = closeMark->pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return false;
    const QPoint local = closeMark->mapFromGlobal(globalPos);
    const QRect drawn = QStyle::alignedRect(closeMark->layoutDirection(), closeMark->alignment(),
                                            picture.size() / picture.devicePixelRatio(), closeMark->contentsRect());
    return drawn.contains(local);
}

void HDruneWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragStart = event->pos();
        QWidget* under = childAt(event->pos());
        if (under == closeMark && CloseMarkHit(event->globalPos())) {
            auto* close = new HDruneAction(HDruneKind::Close);
            close->SetRunInGuiThread(true);
            close->column = ListId();
            close->index = ItemIndex();
            emitter.EmitAction(close, false);
        }
    }
    QWidget::mousePressEvent(event);
}

void HDruneWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - dragStart).manhattanLength() < QApplication::startDragDistance())
        return;
    const qint32 listId = ListId();
    HDruneAction action(listId == HDruneListId::Available ? HDruneKind::Select : HDruneKind::Drag);
    action.column = listId;
    action.index = ItemIndex();
    auto* mime = new QMimeData;
    mime->setData(HDruneDrag::Format(), HDruneDrag::Encode(action));
    mime->setText(HDruneDrag::Text());
    QPixmap picture(size());
    picture.fill(Qt::black);
    render(&picture);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->exec(Qt::MoveAction);
    QWidget::mouseMoveEvent(event);
    mouseReleaseEvent(event);
}

void HDruneWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (firstShow && kind == AvailableCard)
        nameEdit->setFocus(Qt::OtherFocusReason);
    firstShow = false;
}

void HDruneWidget::AddIp(const QString& name, const QString& projectFile, qint32 slot, qint32 connector)
{
    auto* ip = new HIp(true);
    ip->SetName(name);
    ip->SetProjectFile(projectFile);
    ip->SetSlot(slot);
    ip->SetConnector(connector);
    AppendIpCard(ip);
}

void HDruneWidget::AddNewIp()
{
    AppendIpCard(new HIp(true));
}

void HDruneWidget::AppendIpCard(HIp* ip)
{
    if (!drune) {
        delete ip;
        return;
    }
    HIpWidget* card = ipLayout->AppendIp(ip);
    card->UpdateChoices(drune->SlotTable());
    ipSection->UpdateHeights();
    UpdateSectionTitle();
    card->SetProjectFile(ip->ProjectFile());
}

void HDruneWidget::RemoveIpCard(int position)
{
    ipLayout->RemoveAt(position);
    ipSection->UpdateHeights();
    UpdateSectionTitle();
}

HIpWidget* HDruneWidget::IpCardAt(int position) const
{
    return ipLayout->CardAt(position);
}

int HDruneWidget::IpCardCount() const
{
    return ipLayout->Count();
}

void HDruneWidget::ShowIps()
{
    if (!ipSection->IsExpanded())
        ipSection->Expand();
}

void HDruneWidget::HideIps()
{
    if (ipSection->IsExpanded())
        ipSection->Collapse();
}

void HDruneWidget::HandleIpAction(HAction* action)
{
    if (action->Type() == HActionType::IpEdit || action->Type() == HActionType::IpRemove) {
        auto* request = static_cast<HIpAction*>(action);
        if (request->card != this)
            return;
        if (action->Type() == HActionType::IpEdit)
            AddNewIp();
        else
            RemoveIpCard(request->value);
        action->SetDone(true);
    } else if (action->Type() == HActionType::DpfProject && static_cast<HADpfProject*>(action)->loaded) {
        ipLayout->UpdateColours();
        action->SetDone(true);
    }
}
