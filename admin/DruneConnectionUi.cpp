#include "DruneConnectionUi.h"

#include "AdminIcons.h"
#include "ConnectionContextMenus.h"
#include "ProjectFileWidget.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcCmdEmit.h"
#include "unitclient/DruneClient.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

namespace {

// The configuration's lock, when there is a client.
QRecursiveMutex* CfgLock(const DruneClient* client)
{
    return client ? &client->CfgMutex() : nullptr;
}

ZarTableWidget* MakeTable(QWidget* parent, const char* name, const QStringList& headers,
                          const QList<ZarColumnSetting>& widths)
{
    auto* table = new ZarTableWidget(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    for (int column = 0; column < widths.size(); ++column)
        table->SetColumnWidth(column, widths.at(column));
    return table;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

constexpr int Centred = Qt::AlignHCenter | Qt::AlignVCenter;

}  // namespace

DruneConnectionUi::DruneConnectionUi(QWidget* parent) : QWidget(parent)
{
    AdminIcons::Init();
    DcCmd::RegisterMetaType();
    qRegisterMetaType<DcCfgLink*>();
    BuildForm();
    QMetaObject::connectSlotsByName(this);
    connect(drunesTable, &QTableWidget::clicked, this, &DruneConnectionUi::DrunesTableWidgetClicked);
    connect(drunesTable, &QTableWidget::currentCellChanged, this,
            &DruneConnectionUi::DrunesTableWidgetCurrentCellChanged);
    connect(sessionsTable, &QTableWidget::clicked, this, &DruneConnectionUi::SessionsTableWidgetClicked);

    updateStateTimer.setObjectName(QStringLiteral("updateStateTimer"));
    updateStateTimer.setSingleShot(true);
    updateStateTimer.setInterval(RefreshIntervalMs);
    connect(&updateStateTimer, &QTimer::timeout, this, &DruneConnectionUi::UpdateDruneState);
    updateStateTimer.start();
}

DruneConnectionUi::~DruneConnectionUi() = default;

void DruneConnectionUi::BuildForm()
{
    setObjectName(QStringLiteral("DruneConnectionUi"));
    resize(1000, 700);
    auto* layout = new QVBoxLayout(this);

    outerSplitter = new QSplitter(Qt::Vertical, this);
    outerSplitter->setObjectName(QStringLiteral("sessionLogicalUnit_splitter"));
    innerSplitter = new QSplitter(Qt::Vertical, outerSplitter);
    innerSplitter->setObjectName(QStringLiteral("druneSession_splitter"));

    // Units: the heading row with the detection state and the controls,
    // then the table.
    auto* unitsPane = new QWidget(innerSplitter);
    auto* unitsLayout = new QVBoxLayout(unitsPane);
    unitsLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QHBoxLayout;
    heading->addWidget(MakeLabel(unitsPane, "druneConnections_label", QStringLiteral("Drune Connections")));
    progress = new ZarCircularProgress(unitsPane);
    progress->setObjectName(QStringLiteral("circularProgress_widget"));
    progress->setFixedSize(20, 20);
    heading->addWidget(progress);
    stateLabel = MakeLabel(unitsPane, "scanNetworkState_label", QStringLiteral("Idle"));
    heading->addWidget(stateLabel);
    heading->addStretch();
    autoDetect = new QCheckBox(QStringLiteral("Auto Detect Drunes"), unitsPane);
    autoDetect->setObjectName(QStringLiteral("autoDetectDrunes_checkBox"));
    autoDetect->setChecked(true);
    heading->addWidget(autoDetect);
    onlyAccessibleBox = new QCheckBox(QStringLiteral("Only show accessible Drunes"), unitsPane);
    onlyAccessibleBox->setObjectName(QStringLiteral("onlyShowAccessibleDrunes_checkBox"));
    onlyAccessibleBox->setChecked(true);
    heading->addWidget(onlyAccessibleBox);
    detectButton = new QPushButton(QStringLiteral("Detect Drunes"), unitsPane);
    detectButton->setObjectName(QStringLiteral("detectDrunes_pushButton"));
    detectButton->setAutoDefault(false);
    heading->addWidget(detectButton);
    addButton = new QPushButton(QStringLiteral("Add Drune"), unitsPane);
    addButton->setObjectName(QStringLiteral("addDrune_pushButton"));
    addButton->setAutoDefault(false);
    heading->addWidget(addButton);
    unitsLayout->addLayout(heading);
    drunesTable = MakeTable(unitsPane, "drunes_tableWidget",
                            {QStringLiteral("Name"), QStringLiteral("Serial Number"), QStringLiteral("State"),
                             QStringLiteral("NIC"), QStringLiteral("IP Address"), QStringLiteral("Online"),
                             QStringLiteral("Connected"), QStringLiteral("Session Id"), QString()},
                            {{100, false}, {80, false}, {100, false}, {50, false}, {50, false}, {80, true},
                             {100, true}, {40, false}, {50, true}});
    unitsLayout->addWidget(drunesTable);

    auto* sessionsPane = new QWidget(innerSplitter);
    auto* sessionsLayout = new QVBoxLayout(sessionsPane);
    sessionsLayout->setContentsMargins(0, 0, 0, 0);
    sessionsLayout->addWidget(MakeLabel(sessionsPane, "druneSessions_label", QStringLiteral("Drune Sessions")));
    sessionsTable = MakeTable(sessionsPane, "druneSessions_tableWidget",
                              {QStringLiteral("UUID"), QStringLiteral("Name"), QStringLiteral("Slot"),
                               QStringLiteral("Connector"), QStringLiteral("Free"), QStringLiteral("Connected"),
                               QStringLiteral("State"), QString()},
                              {{50, false}, {100, false}, {50, false}, {50, false}, {100, true}, {100, true},
                               {150, false}, {50, true}});
    sessionsLayout->addWidget(sessionsTable);

    auto* unitsOfSessionPane = new QWidget(outerSplitter);
    auto* luLayout = new QVBoxLayout(unitsOfSessionPane);
    luLayout->setContentsMargins(0, 0, 0, 0);
    luLayout->addWidget(
        MakeLabel(unitsOfSessionPane, "sessionLogicalUnits_label", QStringLiteral("Session Logical Units")));
    logicalUnitsTable = MakeTable(unitsOfSessionPane, "logicalUnits_tableWidget",
                                  {QStringLiteral("UUID"), QStringLiteral("Name"), QStringLiteral("Memory"),
                                   QStringLiteral("Capture Units"), QStringLiteral("Slot"),
                                   QStringLiteral("Connector"), QStringLiteral("Project File"), QString()},
                                  {{100, false}, {100, false}, {50, false}, {50, false}, {50, false},
                                   {50, false}, {100, false}, {50, true}});
    luLayout->addWidget(logicalUnitsTable);

    outerSplitter->addWidget(innerSplitter);
    outerSplitter->addWidget(unitsOfSessionPane);
    outerSplitter->setSizes({850, 150});
    layout->addWidget(outerSplitter);
}

// ---------------------------------------------------------------------------
// Context and results for the opener

void DruneConnectionUi::SetSessionContext(DruneClient* druneClient)
{
    if (client)
        disconnect(client, nullptr, this, nullptr);
    client = druneClient;
    RebuildDrunesTable();
    if (client) {
        connect(client, &DruneClient::DiscoveredServerLink, this, &DruneConnectionUi::DiscoveredServer);
        connect(client, &DruneClient::UpdateServerState, this, &DruneConnectionUi::UpdateServerState);
    }
}

void DruneConnectionUi::SetProjectFilePath(const QString& path)
{
    projectFilePath = path;
}

QString DruneConnectionUi::SessionText() const
{
    if (!client)
        return QString();
    QMutexLocker lock(CfgLock(client));
    for (const DcCfgLink* link : client->Cfg()->Links())
        if (link->userConnected && link->Drune())
            return link->Drune()->serialNumber;
    return QString();
}

// ---------------------------------------------------------------------------
// Units table

void DruneConnectionUi::CollectVisibleLinks()
{
    visibleLinks.clear();
    if (!client)
        return;
    for (DcCfgLink* link : client->Cfg()->Links())
        if (!onlyAccessible || (link->nic && link->nic->online && link->nic->accessible))
            visibleLinks << link;
}

void DruneConnectionUi::RebuildDrunesTable()
{
    QMutexLocker lock(CfgLock(client));
    CollectVisibleLinks();
    drunesTable->clearContents();
    drunesTable->setRowCount(visibleLinks.size());
    for (int row = 0; row < visibleLinks.size(); ++row)
        SetDruneRow(row, visibleLinks.at(row));
}

void DruneConnectionUi::SetDruneRow(int row, DcCfgLink* link)
{
    const DcCfgDrune* drune = link->Drune();
    drunesTable->SetItem(row, 0, drune ? drune->name : QString(), Centred);
    drunesTable->SetItem(row, 1, drune ? drune->serialNumber : QString(), Centred);
    drunesTable->SetItem(row, 2, QString(), Centred);
    SetLinkCells(row, link);
}

void DruneConnectionUi::SetLinkCells(int row, DcCfgLink* link)
{
    const DcCfgNic* nic = link->nic;
    drunesTable->SetItem(row, 3, nic ? nic->name : QString(), Centred);
    QString address = nic ? nic->address.toString() : QString();
    if (link->userConnected)
        address += QStringLiteral(":%1").arg(link->port);
    drunesTable->SetItem(row, 4, address, Centred);
    if (!nic || !nic->online)
        AdminIcons::SetCellIcon(drunesTable, row, 5, AdminIcons::Red, AdminIcons::CircleFactor,
                                QStringLiteral("Not online, or not detectable."));
    else if (nic->accessible)
        AdminIcons::SetCellIcon(drunesTable, row, 5, AdminIcons::Green, AdminIcons::CircleFactor,
                                QStringLiteral("Online."));
    else
        AdminIcons::SetCellIcon(drunesTable, row, 5, AdminIcons::Orange, AdminIcons::CircleFactor,
                                QStringLiteral("Online but not accessible."));
    AdminIcons::SetCellIcon(drunesTable, row, 6, link->userConnected ? AdminIcons::Green : AdminIcons::Red,
                            AdminIcons::CircleFactor);
    drunesTable->SetItem(row, 7, link->sessionConnected ? QString::number(link->sessionId) : QStringLiteral("-"),
                         Centred);
    AdminIcons::SetCellIcon(drunesTable, row, DruneGearColumn, AdminIcons::Gear, AdminIcons::GearFactor);
}

void DruneConnectionUi::DiscoveredServer(DcCfgLink* cfgLink)
{
    UpdateServerState(cfgLink);
}

void DruneConnectionUi::UpdateServerState(DcCfgLink* cfgLink)
{
    if (!client || !cfgLink)
        return;
    DcCfgNic* nic = nullptr;
    {
        QMutexLocker lock(CfgLock(client));
        if (!client->Cfg()->Contains(cfgLink))
            return;
        const int row = visibleLinks.indexOf(cfgLink);
        if (row < 0) {
            if (cfgLink->nic && cfgLink->nic->online)
                RebuildDrunesTable();
            return;
        }
        const DcCfgDrune* drune = cfgLink->Drune();
        drunesTable->SetItem(row, 0, drune ? drune->name : QString(), Centred);
        drunesTable->SetItem(row, 1, drune ? drune->serialNumber : QString(), Centred);
        nic = cfgLink->nic;
    }
    // Asked without holding the configuration: the unit may take a while.
    bool answered = false;
    const QString text = client->InitStateText(nic, &answered);

    QMutexLocker lock(CfgLock(client));
    if (!client->Cfg()->Contains(cfgLink))
        return;
    if (answered && text == QLatin1String("?")) {
        // The unit answered that it is not available: it is gone until a
        // detection finds it again.
        if (DcCfgDrune* drune = cfgLink->Drune())
            for (DcCfgNic* card : drune->nics) {
                card->online = false;
                card->accessible = false;
            }
        RebuildDrunesTable();
    }
    const int row = visibleLinks.indexOf(cfgLink);
    if (row < 0)
        return;
    drunesTable->SetItem(row, 2, text, Centred);
    SetLinkCells(row, cfgLink);
}

void DruneConnectionUi::UpdateDruneState()
{
    if (!adding) {
        bool reachable = false;
        {
            QMutexLocker lock(CfgLock(client));
            for (const DcCfgLink* link : visibleLinks)
                reachable = reachable || (Alive(link) && link->nic && link->nic->online && link->nic->accessible);
        }
        if (!reachable) {
            updateStateTimer.setInterval(DetectIntervalMs);
            on_detectDrunes_pushButton_clicked();
        } else {
            updateStateTimer.setInterval(RefreshIntervalMs);
            // A refresh may rebuild the table: walk a copy.
            const QList<DcCfgLink*> links = visibleLinks;
            for (DcCfgLink* link : links)
                UpdateServerState(link);
        }
    }
    // Unchecking "Auto Detect Drunes" during the tick's work ends the ticks.
    if (autoDetect->isChecked())
        updateStateTimer.start();
}

void DruneConnectionUi::on_autoDetectDrunes_checkBox_stateChanged(int arg1)
{
    if (arg1 == Qt::Checked)
        updateStateTimer.start();
    else
        updateStateTimer.stop();
}

void DruneConnectionUi::on_onlyShowAccessibleDrunes_checkBox_stateChanged(int arg1)
{
    const bool only = arg1 == Qt::Checked;
    if (only == onlyAccessible)
        return;
    onlyAccessible = only;
    RebuildDrunesTable();
}

// ---------------------------------------------------------------------------
// Detection

void DruneConnectionUi::on_detectDrunes_pushButton_clicked()
{
    if (detecting || !client)
        return;
    detecting = true;
    detectButton->setEnabled(false);
    addButton->setEnabled(false);
    stateLabel->setText(QStringLiteral("Detecting Drunes..."));
    progress->setColor(QColor(255, 192, 0));
    progress->startAnimation();

    client->DiscoverServers(false, true);
    RefreshSessionInfo();
    SelectConnectedSession();

    stateLabel->setText(QString());
    progress->stopAnimation();
    detectButton->setEnabled(true);
    addButton->setEnabled(true);
    detecting = false;
    ++detectionCount;
}

void DruneConnectionUi::RefreshSessionInfo()
{
    struct Query
    {
        DcCfgLink* link;
        quint32 uuid;
    };
    QList<Query> queries;
    {
        QMutexLocker lock(CfgLock(client));
        QSet<quint32> asked;
        for (DcCfgLink* link : client->Cfg()->Links()) {
            if (!link->userConnected || !link->Drune())
                continue;
            for (DcCfgSession* session : link->Drune()->sessions) {
                if (asked.contains(session->uuid))
                    continue;
                asked.insert(session->uuid);
                queries.append({link, session->uuid});
            }
        }
    }
    for (const Query& query : queries) {
        auto* cmd = new DcCmdSessionGetInfo;
        cmd->byUuid = true;
        cmd->uuid = query.uuid;
        cmd->link = query.link;
        // Read into a copy: the engine may replace the unit's session
        // records while this waits.
        DcCfgSession read;
        cmd->session.SetTarget(&read);
        ZarRes res;
        cmd->result = &res;
        // The wait serves events: a command queued before this one may need
        // the GUI thread (the views' refresh) before the engine gets here.
        DcCmdEmit emitter;
        connect(&emitter, &DcCmdEmit::DcCmdSignal, this, &DruneConnectionUi::DcCmdSignal);
        if (!emitter.Emit(cmd, true, true) || res.HasError() || !client)
            continue;
        QMutexLocker lock(CfgLock(client));
        if (!client->Cfg()->Contains(query.link) || !query.link->Drune())
            continue;
        if (DcCfgSession* session = query.link->Drune()->SessionByUuid(query.uuid))
            *session = read;
    }
}

void DruneConnectionUi::SelectConnectedSession()
{
    const QUuid me = DcClientName::Uuid();
    const QList<DcCfgLink*> links = visibleLinks;
    for (int row = 0; row < links.size(); ++row) {
        DcCfgLink* link = links.at(row);
        if (!Alive(link) || !link->userConnected)
            continue;
        drunesTable->setCurrentCell(row, 0);
        ShowSessions(link);
        ShowLogicalUnits(link);
        QMutexLocker lock(CfgLock(client));
        const DcCfgDrune* drune = link->Drune();
        if (!drune)
            continue;
        for (const DcCfgSession* session : drune->sessions) {
            if (!session->state.inUse || session->state.userName != link->userName || session->state.clientUuid != me)
                continue;
            const QString uuid = QString::number(session->uuid);
            for (int sessionRow = 0; sessionRow < sessionsTable->rowCount(); ++sessionRow) {
                const QTableWidgetItem* cell = sessionsTable->item(sessionRow, 0);
                if (cell && cell->text() == uuid) {
                    sessionsTable->setCurrentCell(sessionRow, 0);
                    break;
                }
            }
            link->sessionId = session->uuid;
            ShowLogicalUnits(link);
        }
    }
}

// ---------------------------------------------------------------------------
// Sessions and logical units

bool DruneConnectionUi::Alive(const DcCfgLink* link) const
{
    if (!client || !link)
        return false;
    QMutexLocker lock(CfgLock(client));
    return client->Cfg()->Contains(link);
}

DcCfgLink* DruneConnectionUi::CurrentLink() const
{
    const int row = drunesTable->currentRow();
    DcCfgLink* link = row >= 0 && row < visibleLinks.size() ? visibleLinks.at(row) : nullptr;
    return Alive(link) ? link : nullptr;
}

void DruneConnectionUi::DrunesTableWidgetCurrentCellChanged(int currentRow, int currentColumn, int previousRow,
                                                           int previousColumn)
{
    Q_UNUSED(currentColumn);
    Q_UNUSED(previousRow);
    Q_UNUSED(previousColumn);
    if (currentRow < 0 || currentRow >= visibleLinks.size() || !Alive(visibleLinks.at(currentRow)))
        return;
    ShowSessions(visibleLinks.at(currentRow));
    ShowLogicalUnits(visibleLinks.at(currentRow));
}

void DruneConnectionUi::ShowSessions(DcCfgLink* link)
{
    QMutexLocker lock(CfgLock(client));
    if (!link || !link->userConnected || !link->Drune()) {
        sessionsTable->clearContents();
        sessionsTable->setRowCount(0);
        return;
    }
    int remembered = sessionsTable->currentRow();
    const QList<DcCfgSession*> sessions = link->Drune()->sessions;
    sessionsTable->clearContents();
    sessionsTable->setRowCount(sessions.size());
    for (int row = 0; row < sessions.size(); ++row)
        SetSessionRow(row, sessions.at(row));
    sessionsTable->sortItems(2, Qt::AscendingOrder);
    if (remembered < 0)
        remembered = 0;
    if (remembered < sessionsTable->rowCount()) {
        // Column 0: applying the selection never opens the session menu.
        sessionsTable->setCurrentCell(remembered, 0);
        lock.unlock();
        SessionsTableWidgetClicked(sessionsTable->currentIndex());
    } else {
        sessionsTable->setCurrentCell(-1, -1);
    }
}

void DruneConnectionUi::SetSessionRow(int row, const DcCfgSession* session)
{
    sessionsTable->SetItem(row, 0, QString::number(session->uuid), Centred);
    sessionsTable->SetItem(row, 1, session->name, Centred);
    // A session without a logical unit or a pair shows "?".
    QString slot = QStringLiteral("?");
    QString connector = QStringLiteral("?");
    if (!session->logicalUnits.isEmpty() && !session->logicalUnits.first()->connectorIds.isEmpty()) {
        const QPair<quint16, quint16> pair = session->logicalUnits.first()->connectorIds.first();
        slot = QString::number(pair.first);
        connector = QString::number(pair.second);
    }
    sessionsTable->SetItem(row, 2, slot, Centred);
    sessionsTable->SetItem(row, 3, connector, Centred);
    const bool mine = session->state.clientUuid == DcClientName::Uuid();
    if (!session->isFunctional)
        AdminIcons::SetCellIcon(sessionsTable, row, 4, AdminIcons::Error, AdminIcons::CircleFactor);
    else
        AdminIcons::SetCellIcon(sessionsTable, row, 4, session->state.inUse ? AdminIcons::Red : AdminIcons::Green,
                                AdminIcons::CircleFactor);
    AdminIcons::SetCellIcon(sessionsTable, row, 5, mine ? AdminIcons::Green : AdminIcons::Red,
                            AdminIcons::CircleFactor);
    QString state;
    if (!session->isFunctional)
        state = session->statusMessage;
    else if (mine)
        state = QStringLiteral("User %1 is connected from this client.").arg(session->state.userName);
    else if (session->state.inUse)
        state = QStringLiteral("User %1 connected from client %2.")
                    .arg(session->state.userName, session->state.clientName);
    else
        state = QStringLiteral("Session ready to be used.");
    sessionsTable->SetItem(row, 6, state, Centred);
    AdminIcons::SetCellIcon(sessionsTable, row, SessionGearColumn, AdminIcons::Gear, AdminIcons::GearFactor);
}

void DruneConnectionUi::SessionsTableWidgetClicked(QModelIndex index)
{
    DcCfgLink* link = CurrentLink();
    if (!link || !index.isValid() || !client)
        return;
    DcCfgSession* session = nullptr;
    int sessionCount = 0;
    {
        QMutexLocker lock(CfgLock(client));
        const QTableWidgetItem* cell = sessionsTable->item(index.row(), 0);
        DcCfgDrune* drune = link->Drune();
        if (!cell || !drune)
            return;
        bool ok = false;
        const quint32 uuid = cell->text().toUInt(&ok);
        session = ok ? drune->SessionByUuid(uuid) : nullptr;
        if (!session)
            return;
        sessionCount = drune->sessions.size();
        link->sessionId = session->uuid;
    }
    ShowLogicalUnits(link);
    if (index.column() != SessionGearColumn || index.row() >= sessionCount)
        return;
    SessionContextMenu menu(link, session, this);
    connect(&menu, &SessionContextMenu::DcCmdSignal, this, &DruneConnectionUi::DcCmdSlot);
    connect(&menu, &SessionContextMenu::Log, this, &DruneConnectionUi::Log);
    menu.exec(QCursor::pos());
}

void DruneConnectionUi::ShowLogicalUnits(DcCfgLink* link)
{
    QMutexLocker lock(CfgLock(client));
    logicalUnitsTable->clearContents();
    if (!link || !link->userConnected || !link->Drune()) {
        logicalUnitsTable->setRowCount(0);
        return;
    }
    const DcCfgSession* session = link->Drune()->SessionByUuid(link->sessionId);
    const int count = session ? session->logicalUnits.size() : 0;
    logicalUnitsTable->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        DcCfgLogicalUnit* unit = session->logicalUnits.at(row);
        if (unit->projectFilePath.isEmpty() || count == 1)
            unit->projectFilePath = projectFilePath;
        logicalUnitsTable->SetItem(row, 0, QString::number(unit->uuid), Centred);
        logicalUnitsTable->SetItem(row, 1, unit->name, Centred);
        logicalUnitsTable->SetItem(row, 2, unit->memory ? QString::number(unit->memory) : QStringLiteral("?"),
                                   Centred);
        logicalUnitsTable->SetItem(
            row, 3, unit->captureUnits.isEmpty() ? QStringLiteral("?") : QString::number(unit->captureUnits.size()),
            Centred);
        const bool onePair = unit->connectorIds.size() == 1;
        logicalUnitsTable->SetItem(
            row, 4, onePair ? QString::number(unit->connectorIds.first().first) : QStringLiteral("?"), Centred);
        logicalUnitsTable->SetItem(
            row, 5, onePair ? QString::number(unit->connectorIds.first().second) : QStringLiteral("?"), Centred);
        auto* file = new ProjectFileWidget(count > 1);
        file->SetFileName(unit->projectFilePath.isEmpty() ? QStringLiteral("?") : unit->projectFilePath);
        file->SetUuid(unit->uuid);
        connect(file, &ProjectFileWidget::ProjectFileChanged, this, &DruneConnectionUi::ProjectFileChanged);
        logicalUnitsTable->setCellWidget(row, 6, file);
        AdminIcons::SetCellIcon(logicalUnitsTable, row, 7, AdminIcons::Gear, AdminIcons::GearFactor);
    }
}

void DruneConnectionUi::ProjectFileChanged(quint32 uuid, QString fileName)
{
    if (!client)
        return;
    QMutexLocker lock(CfgLock(client));
    for (const DcCfgLink* link : client->Cfg()->Links()) {
        if (!link->userConnected || !link->Drune())
            continue;
        for (DcCfgSession* session : link->Drune()->sessions) {
            if (!session->state.inUse || session->state.userName != link->userName)
                continue;
            for (DcCfgLogicalUnit* unit : session->logicalUnits)
                if (unit->uuid == uuid)
                    unit->projectFilePath = fileName;
        }
    }
}

// ---------------------------------------------------------------------------
// Unit menu, adding, commands

bool DruneConnectionUi::IsUpAndRunning(DcCfgLink* link)
{
    if (!client || !link)
        return true;
    bool answered = false;
    const QString text = client->InitStateText(link->nic, &answered);
    return answered ? text.toLower().contains(QLatin1String("up and running")) : true;
}

void DruneConnectionUi::DrunesTableWidgetClicked(QModelIndex index)
{
    if (!index.isValid() || index.column() != DruneGearColumn || index.row() >= visibleLinks.size())
        return;
    DcCfgLink* link = visibleLinks.at(index.row());
    // A link that left the configuration keeps its row until the refresh.
    if (!Alive(link))
        return;
    DruneConnectionContextMenu menu(link, IsUpAndRunning(link), this);
    connect(&menu, &DruneConnectionContextMenu::DcCmdSignal, this, &DruneConnectionUi::DcCmdSignal);
    menu.exec(QCursor::pos());
}

void DruneConnectionUi::on_addDrune_pushButton_clicked()
{
    if (!client || adding)
        return;
    // Nobody would ever answer a command that reaches no one.
    if (receivers(SIGNAL(DcCmdSignal(DcCmd*))) == 0)
        return;
    adding = true;
    auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
    cmd->showAddDruneDialog = true;
    DcCmdFlag done = NewDcCmdFlag();
    cmd->done = done;
    // The command is deleted once served: a command the engine dropped
    // ends the wait as well as the dialog closing does.
    QPointer<DcCmd> pending(cmd);
    Q_EMIT DcCmdSignal(cmd);
    QPointer<DruneConnectionUi> self(this);
    while (!done->load() && pending) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
    if (self)
        adding = false;
}

void DruneConnectionUi::HandleCmd(ZarCmd* cmd)
{
    if (!cmd || cmd->handled)
        return;
    if (auto* connection = qobject_cast<DcCmdDruneConnection*>(cmd)) {
        if (!connection->updateUi)
            return;
        RebuildDrunesTable();
        DcCfgLink* link = nullptr;
        {
            QMutexLocker lock(CfgLock(client));
            if (client && client->Cfg()->Contains(connection->link))
                link = connection->link;
        }
        // The link's row becomes the current one, so that its sessions stay
        // in view.
        const int row = visibleLinks.indexOf(link);
        if (row >= 0)
            drunesTable->setCurrentCell(row, 0);
        ShowSessions(link);
        ShowLogicalUnits(link);
        cmd->handled = true;
    } else if (auto* addRemove = qobject_cast<DcCmdDruneAddRemove*>(cmd)) {
        if (!addRemove->updateUi)
            return;
        RebuildDrunesTable();
        // The engine waits for this call to return; a detection sends
        // commands and waits for them, so it runs once the engine goes on.
        if (addRemove->scanNetwork)
            QTimer::singleShot(0, this, &DruneConnectionUi::on_detectDrunes_pushButton_clicked);
        cmd->handled = true;
    }
}

void DruneConnectionUi::DcCmdSlot(DcCmd* cmd)
{
    if (auto* session = qobject_cast<DcCmdSessionConnection*>(cmd)) {
        if (!session->connect) {
            if (session->reconnect)
                sessionReconnected = true;
            else if (session->disconnect || session->disconnectForce)
                sessionReconnected = false;
        }
    }
    Q_EMIT DcCmdSignal(cmd);
}

void DruneConnectionUi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, &DruneConnectionUi::on_detectDrunes_pushButton_clicked);
}

// ---------------------------------------------------------------------------

DruneConnectionUiDialog::DruneConnectionUiDialog(QWidget* parent)
    : AdminDialog(QStringLiteral("Connect to Zarnith Drune"), parent)
{
    setObjectName(QStringLiteral("DruneConnectionUiDialog"));
    resize(1200, 800);
    panel = new DruneConnectionUi(this);
    Body()->addWidget(panel, 1);
}

DruneConnectionUiDialog::~DruneConnectionUiDialog() = default;
