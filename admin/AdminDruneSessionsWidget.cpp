#include "AdminDruneSessionsWidget.h"

#include "AdminCommands.h"
#include "AdminIcons.h"
#include "AdminNamed.h"
#include "AdminTables.h"
#include "EditSessionDialog.h"

#include "common/ZarMsgBox.h"
#include "common/ZarRes.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using AdminNamed::Named;

namespace {

// The first (slot, connector) pair of the first logical unit, if any.
bool FirstSlotConnector(const DcCfgSession* session, QPair<quint16, quint16>& pair)
{
    if (!session || session->logicalUnits.isEmpty() || session->logicalUnits.first()->connectorIds.isEmpty())
        return false;
    pair = session->logicalUnits.first()->connectorIds.first();
    return true;
}

QString SessionSlotText(const DcCfgSession* session)
{
    QPair<quint16, quint16> pair;
    return FirstSlotConnector(session, pair) ? QString::number(pair.first) : QString();
}

}  // namespace

AdminDruneSessionsWidget::AdminDruneSessionsWidget(DcCfgLink* link, QWidget* parent) : QDialog(parent), link(link)
{
    AdminIcons::Init();
    setObjectName(QStringLiteral("AdminDruneSessionsWidget"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(1161, 448);
    table = AdminTables::BuildTablePage(
        this, "druneSessions_label", QStringLiteral("Sessions"),
        {{"cloneSession_pushButton", "Clone Session"},
         {"removeSession_pushButton", "Remove Session"},
         {"editSession_pushButton", "Edit Session"},
         {"closeGuestConnection_pushButton", "Close Guest Connection"}},
        "sessions_tableWidget",
        {QStringLiteral("UUID"), QStringLiteral("Name"), QStringLiteral("Slot"), QStringLiteral("Connector"),
         QStringLiteral("In Use"), QStringLiteral("State"), QStringLiteral("User"), QStringLiteral("Guest")},
        {{100, false}, {100, false}, {75, false}, {75, false}, {75, false}, {100, false}, {100, false}, {100, false}});
    QMetaObject::connectSlotsByName(this);
    QTimer::singleShot(0, this, &AdminDruneSessionsWidget::PopulateTableFromDrune);
}

AdminDruneSessionsWidget::~AdminDruneSessionsWidget() = default;

void AdminDruneSessionsWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

DcCfgDrune* AdminDruneSessionsWidget::Unit() const
{
    return link ? link->Drune() : nullptr;
}

// ---------------------------------------------------------------------------
// Reading

int AdminDruneSessionsWidget::SessionCount(ZarRes& res)
{
    int count = -1;
    auto* cmd = new DcCmdSessionCount;
    cmd->link = link;
    cmd->count.SetTarget(&count);
    res.AddMessages(AdminCommands::SendAndWait(this, &AdminDruneSessionsWidget::DcCmdSignal, cmd));
    return count;
}

DcCfgSession* AdminDruneSessionsWidget::GetSessionInfo(quint32 index, ZarRes& res)
{
    auto record = std::make_unique<DcCfgSession>();
    auto* cmd = new DcCmdSessionGetInfo;
    cmd->link = link;
    cmd->byIndex = true;
    cmd->index = index;
    cmd->session.SetTarget(record.get());
    const ZarRes read = AdminCommands::SendAndWait(this, &AdminDruneSessionsWidget::DcCmdSignal, cmd);
    res.AddMessages(read);
    return read.HasError() ? nullptr : record.release();
}

void AdminDruneSessionsWidget::MergeSessions(const QList<DcCfgSession*>& read)
{
    DcCfgDrune* unit = Unit();
    for (DcCfgSession* record : read) {
        DcCfgSession* known = unit ? unit->SessionByUuid(record->uuid) : nullptr;
        if (known) {
            *known = *record;
            delete record;
        } else if (unit) {
            unit->AddSession(record);
        } else {
            delete record;
        }
    }
}

void AdminDruneSessionsWidget::PopulateTableFromDrune()
{
    DcCfgDrune* unit = Unit();
    if (!link || !link->userConnected || !unit) {
        table->setRowCount(0);
        return;
    }
    ZarRes res;
    const int count = SessionCount(res);
    if (res.HasError()) {
        Q_EMIT Log(QStringLiteral("Failed read the number of sessions from the drune %1.").arg(unit->name),
                   ZarLog::CriticalError, true);
        table->selectRow(0);
        return;
    }
    QList<DcCfgSession*> read;
    for (int i = 0; i < count; ++i) {
        DcCfgSession* record = GetSessionInfo(quint32(i), res);
        if (!record) {
            Q_EMIT Log(QStringLiteral("Failed read the session information from the drune %1.").arg(unit->name),
                       ZarLog::CriticalError, true);
            qDeleteAll(read);
            table->selectRow(0);
            return;
        }
        read.append(record);
    }
    MergeSessions(read);

    // Rows ordered by the slot's text (so "10" before "2"), as sorting the
    // column would; sessions of one slot keep the unit's order.
    QList<DcCfgSession*> sessions = unit->sessions;
    std::stable_sort(sessions.begin(), sessions.end(), [](const DcCfgSession* a, const DcCfgSession* b) {
        return SessionSlotText(a) < SessionSlotText(b);
    });
    table->clearContents();
    table->setRowCount(sessions.size());
    for (int row = 0; row < sessions.size(); ++row)
        FillRow(row, sessions.at(row));
    table->selectRow(0);
}

void AdminDruneSessionsWidget::FillRow(int row, const DcCfgSession* session)
{
    const int centred = AdminTables::Centred;
    QPair<quint16, quint16> pair;
    const bool hasPair = FirstSlotConnector(session, pair);
    table->SetItem(row, UuidColumn, QString::number(session->uuid), centred);
    table->SetItem(row, NameColumn, session->name, centred);
    table->SetItem(row, SlotColumn, hasPair ? QString::number(pair.first) : QString(), centred);
    table->SetItem(row, ConnectorColumn, hasPair ? QString::number(pair.second) : QString(), centred);
    const QString icon = !session->isFunctional ? AdminIcons::Error
                         : session->state.inUse ? AdminIcons::Green
                                                : AdminIcons::Red;
    AdminIcons::SetCellIcon(table, row, InUseColumn, icon, AdminIcons::CircleFactor);
    table->SetItem(row, StateColumn, session->statusMessage, centred);
    const auto inUseText = [session](const QString& text) {
        return !session->state.inUse ? QStringLiteral("-") : text.isEmpty() ? QStringLiteral("?") : text;
    };
    table->SetItem(row, UserColumn, inUseText(session->state.userName), centred);
    table->SetItem(row, GuestColumn, inUseText(session->state.clientName), centred);
}

void AdminDruneSessionsWidget::UpdateSessionName(int row)
{
    const QTableWidgetItem* cell = table->item(row, UuidColumn);
    const DcCfgSession* session = cell && Unit() ? Unit()->SessionByUuid(cell->text().toUInt()) : nullptr;
    if (session)
        table->SetItem(row, NameColumn, session->name, AdminTables::Centred);
}

DcCfgSession* AdminDruneSessionsWidget::SelectedSession() const
{
    const int row = table->currentRow();
    const QTableWidgetItem* cell = row >= 0 ? table->item(row, UuidColumn) : nullptr;
    if (!cell || !Unit() || table->selectedItems().isEmpty())
        return nullptr;
    return Unit()->SessionByUuid(cell->text().toUInt());
}

bool AdminDruneSessionsWidget::IsSlotConnectorShared(const DcCfgSession* session) const
{
    QPair<quint16, quint16> pair;
    // A session without a connector keeps no pair alive.
    if (!FirstSlotConnector(session, pair))
        return true;
    int count = 0;
    for (const DcCfgSession* other : Unit() ? Unit()->sessions : QList<DcCfgSession*>())
        for (const DcCfgLogicalUnit* logicalUnit : other->logicalUnits)
            count += logicalUnit->connectorIds.count(pair);
    return count > 1;
}

// ---------------------------------------------------------------------------
// Actions

void AdminDruneSessionsWidget::on_cloneSession_pushButton_clicked()
{
    const DcCfgSession* selected = SelectedSession();
    if (!selected)
        return;
    auto* copy = new DcCfgSession(*selected);
    {
        EditSessionDialog editor(link, copy, this);
        editor.SetAddMode(true);
        connect(&editor, &EditSessionDialog::DcCmdSignal, this, &AdminDruneSessionsWidget::DcCmdSignal);
        editor.exec();
        // Still the copy when the editor was left without adding it: the
        // unit took it on success, the editor dropped it on failure.
        delete editor.Session();
    }
    PopulateTableFromDrune();
}

void AdminDruneSessionsWidget::on_editSession_pushButton_clicked()
{
    DcCfgSession* selected = SelectedSession();
    if (!selected)
        return;
    const int row = table->currentRow();
    {
        EditSessionDialog editor(link, selected, this);
        editor.SetUpdateMode(true);
        connect(&editor, &EditSessionDialog::DcCmdSignal, this, &AdminDruneSessionsWidget::DcCmdSignal);
        editor.exec();
    }
    UpdateSessionName(row);
}

void AdminDruneSessionsWidget::on_removeSession_pushButton_clicked()
{
    const DcCfgSession* selected = SelectedSession();
    if (!selected)
        return;
    const QString title = QApplication::applicationDisplayName();
    if (!IsSlotConnectorShared(selected)) {
        ZarMsgBox::warning(this, title,
                           QStringLiteral("Session '%1' can not be removed.\nEvery slot / connecter pair must have at "
                                          "least one session defied.")
                               .arg(selected->name));
        return;
    }
    if (ZarMsgBox::question(this, title,
                            QStringLiteral("Are you sure you want to delete session '%1'?").arg(selected->name),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const quint32 uuid = selected->uuid;
    auto* cmd = new DcCmdSessionAddRemove;
    cmd->remove = true;
    cmd->session = *selected;
    cmd->link = link;
    AdminCommands::SendAndWait(this, &AdminDruneSessionsWidget::DcCmdSignal, cmd);
    // The unit client may have dropped the record already (it re-reads the
    // sessions after a removal): look it up again.
    if (DcCfgDrune* unit = Unit())
        if (DcCfgSession* gone = unit->SessionByUuid(uuid))
            unit->RemoveSession(gone, true);
    PopulateTableFromDrune();
}

void AdminDruneSessionsWidget::on_closeGuestConnection_pushButton_clicked()
{
    const DcCfgSession* selected = SelectedSession();
    if (!selected)
        return;
    const QString title = QStringLiteral("Sessions");
    if (!selected->state.inUse) {
        ZarMsgBox::warning(this, title,
                           QStringLiteral("Session %1 can not be closed because it is not in use.").arg(selected->uuid));
        return;
    }
    if (ZarMsgBox::question(this, title,
                            QStringLiteral("Closing a session will disconnect the guest should one still be "
                                           "connected.\nAre you sure you want to proceed?"),
                            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int row = table->currentRow();
    auto* cmd = new DcCmdSessionConnection;
    cmd->disconnectForce = true;
    cmd->uuid = selected->uuid;
    cmd->link = link;
    AdminCommands::SendAndWait(this, &AdminDruneSessionsWidget::DcCmdSignal, cmd, true);
    PopulateTableFromDrune();
    if (row < table->rowCount())
        table->setCurrentCell(row, 0);
}
