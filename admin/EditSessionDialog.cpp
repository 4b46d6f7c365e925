#include "EditSessionDialog.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminNamed.h"

#include "common/ZarRes.h"
#include "common/ZarToggleSwitch.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using AdminNamed::Named;

namespace {

QLabel* SessionLabel(QWidget* parent, const char* name, const QString& text)
{
    return Named(new QLabel(text, parent), name);
}

QTextEdit* SessionNotesEdit(QWidget* parent)
{
    auto* edit = Named(new QTextEdit(parent), "notes_textEdit");
    edit->setAcceptRichText(false);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return edit;
}

}  // namespace

// ---------------------------------------------------------------------------
// Logical unit

EditLogicalUnitWidget::EditLogicalUnitWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditLogicalUnitWidget"));
    resize(658, 484);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* group = Named(new QGroupBox(QStringLiteral("Logical Unit"), this), "groupBox");
    outer->addWidget(group);
    auto* form = new QFormLayout(group);
    uuid = SessionLabel(group, "uuid_label", QStringLiteral("-"));
    name = Named(new QLineEdit(group), "name_lineEdit");
    memory = SessionLabel(group, "memory_label", QStringLiteral("-"));
    slot = SessionLabel(group, "slot_label", QStringLiteral("-"));
    connector = SessionLabel(group, "connector_label", QStringLiteral("-"));
    form->addRow(SessionLabel(group, "uuidLabel_label", QStringLiteral("UUID")), uuid);
    form->addRow(SessionLabel(group, "name_label", QStringLiteral("Name")), name);
    form->addRow(SessionLabel(group, "memoryLabel_label", QStringLiteral("Memory")), memory);
    form->addRow(SessionLabel(group, "slotLabel_label", QStringLiteral("Slot")), slot);
    form->addRow(SessionLabel(group, "connectorLabel_label", QStringLiteral("Connector")), connector);
    auto* lanes = new QVBoxLayout;
    for (int lane = 0; lane < 4; ++lane) {
        auto* row = new QHBoxLayout;
        auto* number = new QLabel(QString::number(lane + 1), group);
        number->setObjectName(QStringLiteral("transceiver%1_label").arg(lane));
        number->setAlignment(Qt::AlignCenter);
        auto* toggle = new ZarToggleSwitch(group);
        toggle->setObjectName(QStringLiteral("transceiver%1_pushButton").arg(lane));
        row->addWidget(number);
        row->addWidget(toggle);
        row->addStretch();
        lanes->addLayout(row);
        transceivers.append(toggle);
    }
    form->addRow(SessionLabel(group, "transceivers_label", QStringLiteral("Transceivers")), lanes);
    notes = SessionNotesEdit(group);
    form->addRow(SessionLabel(group, "notes_label", QStringLiteral("Notes")), notes);
}

EditLogicalUnitWidget::~EditLogicalUnitWidget() = default;

void EditLogicalUnitWidget::SetLogicalUnit(DcCfgLogicalUnit* unit)
{
    logicalUnit = unit;
    if (!unit)
        return;
    uuid->setText(QString::number(unit->uuid));
    name->setText(unit->name);
    memory->setText(QString::number(unit->memory));
    // A logical unit without a connector shows none.
    const bool hasPair = !unit->connectorIds.isEmpty();
    slot->setText(hasPair ? QString::number(unit->connectorIds.first().first) : QStringLiteral("-"));
    connector->setText(hasPair ? QString::number(unit->connectorIds.first().second) : QStringLiteral("-"));
    for (int lane = 0; lane < transceivers.size(); ++lane)
        transceivers.at(lane)->setChecked(unit->usedLanes.contains(quint32(lane)));
    notes->setPlainText(unit->notes);
}

void EditLogicalUnitWidget::ApplyEdits()
{
    if (!logicalUnit)
        return;
    logicalUnit->name = name->text();
    logicalUnit->notes = notes->toPlainText();
    logicalUnit->usedLanes.clear();
    for (int lane = 0; lane < transceivers.size(); ++lane)
        if (transceivers.at(lane)->isChecked())
            logicalUnit->usedLanes.append(quint32(lane));
}

// ---------------------------------------------------------------------------
// Session

EditSessionDialog::EditSessionDialog(DcCfgLink* link, DcCfgSession* session, QWidget* parent)
    : QDialog(parent),
      link(link),
      unit(link ? link->Drune() : nullptr),
      session(session)
{
    AdminIcons::Init();
    allowedIcon = QIcon(AdminIcons::Green);
    refusedIcon = QIcon(AdminIcons::Red);
    setObjectName(QStringLiteral("EditSessionDialog"));
    setWindowTitle(QStringLiteral("Session Properties"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(405, 502);
    auto* layout = new QVBoxLayout(this);

    auto* sessionGroup = Named(new QGroupBox(QStringLiteral("Session"), this), "session_groupBox");
    auto* sessionForm = new QFormLayout(sessionGroup);
    statusFrame = Named(new QFrame(sessionGroup), "status_frame");
    statusFrame->setFrameShape(QFrame::StyledPanel);
    statusFrame->setFrameShadow(QFrame::Raised);
    statusFrame->setStyleSheet(QStringLiteral("background: #F07B79"));
    auto* statusRow = new QHBoxLayout(statusFrame);
    statusRow->setSpacing(20);
    auto* statusIcon = SessionLabel(statusFrame, "statusIcon_label", QString());
    statusIcon->setPixmap(QPixmap(AdminIcons::Warning).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    statusText = SessionLabel(statusFrame, "statusText_label", QString());
    statusText->setWordWrap(true);
    statusRow->addWidget(statusIcon);
    statusRow->addWidget(statusText, 1);
    sessionForm->addRow(statusFrame);
    statusFrame->hide();
    uuid = SessionLabel(sessionGroup, "uuid_label", QStringLiteral("-"));
    name = Named(new QLineEdit(sessionGroup), "name_lineEdit");
    logicalUnits = SessionLabel(sessionGroup, "logicalUnits_label", QStringLiteral("-"));
    notes = SessionNotesEdit(sessionGroup);
    sessionForm->addRow(SessionLabel(sessionGroup, "uuidLabel_label", QStringLiteral("UUID")), uuid);
    sessionForm->addRow(SessionLabel(sessionGroup, "name_label", QStringLiteral("Name")), name);
    sessionForm->addRow(SessionLabel(sessionGroup, "logicalUnitsLabel_label", QStringLiteral("Logical units")), logicalUnits);
    sessionForm->addRow(SessionLabel(sessionGroup, "notes_label", QStringLiteral("Notes")), notes);
    layout->addWidget(sessionGroup);

    auto* usersGroup = Named(new QGroupBox(QStringLiteral("Users"), this), "users_groupBox");
    auto* usersForm = new QFormLayout(usersGroup);
    allowAllUsers = Named(new QCheckBox(usersGroup), "allowAllUsers_checkBox");
    usersForm->addRow(SessionLabel(usersGroup, "allowAllUsers_label", QStringLiteral("Allow all users")), allowAllUsers);
    allowedUsersLabel = SessionLabel(usersGroup, "allowedUsers_label", QStringLiteral("Allowed users"));
    filterEdit = Named(new QLineEdit(usersGroup), "allowedUsersFilter_lineEdit");
    filterEdit->setPlaceholderText(QStringLiteral("filter names"));
    usersForm->addRow(allowedUsersLabel, filterEdit);
    userList = Named(new QListView(usersGroup), "allowedUsers_listView");
    userList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    userModel = new QStandardItemModel(this);
    userList->setModel(userModel);
    usersForm->addRow(userList);
    layout->addWidget(usersGroup);

    logicalUnitEditor = Named(new EditLogicalUnitWidget(this), "logicalUnit0_widget");
    layout->addWidget(logicalUnitEditor);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    cancel->setAutoDefault(false);
    auto* apply = Named(new QPushButton(QStringLiteral("Apply"), this), "apply_pushButton");
    apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    setTabOrder(name, cancel);
    setTabOrder(cancel, apply);

    connect(userList, &QListView::clicked, this, &EditSessionDialog::UserChanged);
    QMetaObject::connectSlotsByName(this);
}

EditSessionDialog::~EditSessionDialog() = default;

void EditSessionDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    backup = session ? std::make_unique<DcCfgSession>(*session) : nullptr;
    ZarRes res;
    LoadSession(res);
    if (!res.HasError() && unit) {
        auto* read = new DcCmdUsersManagement(ZarCmd::AnyThread);
        read->getUserInfo = true;
        read->cfgDrune = unit;
        read->link = link;
        res.AddMessages(AdminCommands::SendAndWait(this, &EditSessionDialog::DcCmdSignal, read));
    }
    // The unit client has reported the failure; the dialog just goes.
    if (res.HasError()) {
        QTimer::singleShot(0, this, &QDialog::close);
        return;
    }
    FillUsers();
    if (session)
        for (DcCfgLogicalUnit* logicalUnit : session->logicalUnits)
            logicalUnitEditor->SetLogicalUnit(logicalUnit);
}

void EditSessionDialog::LoadSession(ZarRes& res)
{
    if (!session)
        return;
    if (addMode) {
        quint32 newUuid = 0;
        auto* cmd = new DcCmdSessionNewUuid;
        cmd->link = link;
        cmd->uuid.SetTarget(&newUuid);
        ZarRes asked = AdminCommands::SendAndWait(this, &EditSessionDialog::DcCmdSignal, cmd);
        res.AddMessages(asked);
        if (!asked.HasError())
            session->uuid = newUuid;
    }
    if (res.HasError())
        return;
    allowedUsers = session->allowedUsers;
    statusFrame->setVisible(!session->isFunctional);
    statusText->setText(session->statusMessage);
    uuid->setText(QString::number(session->uuid));
    name->setText(session->name);
    logicalUnits->setText(QString::number(session->logicalUnits.size()));
    notes->setPlainText(session->notes);
}

void EditSessionDialog::FillUsers()
{
    allowAllUsers->setChecked(session && session->allowAllUsers);
    on_allowAllUsers_checkBox_stateChanged(allowAllUsers->checkState());
    userModel->clear();
    QComboBox probe;
    userList->setIconSize(probe.iconSize());
    if (!unit)
        return;
    for (const DcCfgUser* user : unit->users) {
        if (!filter.isEmpty() && !user->userName.contains(filter, Qt::CaseSensitive))
            continue;
        auto* item = new QStandardItem(allowedUsers.contains(user->userName) ? allowedIcon : refusedIcon,
                                       user->userName);
        item->setEditable(false);
        userModel->appendRow(item);
    }
}

void EditSessionDialog::UserChanged(const QModelIndex& index)
{
    QStandardItem* item = userModel->itemFromIndex(index);
    if (!item)
        return;
    const QString user = item->text();
    if (allowedUsers.contains(user)) {
        allowedUsers.removeOne(user);
        item->setIcon(refusedIcon);
    } else {
        allowedUsers.append(user);
        item->setIcon(allowedIcon);
    }
}

void EditSessionDialog::on_allowAllUsers_checkBox_stateChanged(int arg1)
{
    const bool listed = arg1 == Qt::Unchecked;
    allowedUsersLabel->setEnabled(listed);
    userList->setEnabled(listed);
}

void EditSessionDialog::on_allowedUsersFilter_lineEdit_textChanged(const QString& arg1)
{
    filter = arg1;
    FillUsers();
}

void EditSessionDialog::on_cancel_pushButton_clicked()
{
    close();
}

void EditSessionDialog::on_apply_pushButton_clicked()
{
    // After a failed add there is no record left to write into or send.
    if (!session)
        return;
    session->name = name->text();
    session->notes = notes->toPlainText();
    session->allowAllUsers = allowAllUsers->isChecked();
    session->allowedUsers = allowedUsers;
    if (!session->logicalUnits.isEmpty())
        logicalUnitEditor->ApplyEdits();

    ZarRes res;
    if (updateMode) {
        auto* cmd = new DcCmdSessionUpdate;
        cmd->session = *session;
        cmd->link = link;
        res = AdminCommands::SendAndWait(this, &EditSessionDialog::DcCmdSignal, cmd);
    } else if (addMode) {
        auto* cmd = new DcCmdSessionAddRemove;
        cmd->add = true;
        cmd->session = *session;
        cmd->link = link;
        res = AdminCommands::SendAndWait(this, &EditSessionDialog::DcCmdSignal, cmd);
        if (!res.HasError() && unit) {
            // The unit client may have read the new session into the unit's
            // list already; the unit holds each session once.
            if (unit->SessionByUuid(session->uuid))
                delete session;
            else
                unit->AddSession(session);
            session = nullptr;
        } else if (res.HasError()) {
            delete session;
            session = nullptr;
        }
    }
    if (res.HasError()) {
        // The backup stays until an Apply succeeds, so that every failed
        // update restores the record as the dialog showed it.
        if (session && backup)
            *session = *backup;
        return;
    }
    backup.reset();
    close();
}
