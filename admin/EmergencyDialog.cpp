#include "EmergencyDialog.h"

#include "AdminIcons.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarLineEdits.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarTableWidget.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCfgList.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DruneClient.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int RecoveryDelay = 3;
constexpr int CellAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
const QString FoundNote = QStringLiteral("Found");

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

struct ActionTexts
{
    QString title;
    QString question;
    QString failure;
    QString success;
};

ActionTexts TextsOf(int action)
{
    const QString consequence =
        QStringLiteral("\n\nAll running jobs will be cancelled and all clients will be disconnected.");
    switch (action) {
    case 1:
        return {QStringLiteral("Reboot Drune"), QStringLiteral("Are you sure you want to reboot Drune '%1'?") + consequence,
                QStringLiteral("Failed to configure Drune '%1' for reboot.\n\nTo resolve the issue, try to reboot the "
                               "Drune once again.\nIf this still fails, power cycle the Drune."),
                QStringLiteral("Successfully configured Drune '%1' for reboot.")};
    case 2:
        return {QStringLiteral("Shutdown Drune"),
                QStringLiteral("Are you sure you want to shut down Drune '%1'?") + consequence,
                QStringLiteral("Failed to configure Drune '%1' for shutdown.\n\nTo resolve the issue, try to shutdown "
                               "the Drune once again.\nIf this still fails, power cycle the Drune."),
                QStringLiteral("Successfully configured Drune '%1' for shutdown.")};
    default:
        return {QStringLiteral("Restart Drune Software"),
                QStringLiteral("Are you sure you want to restart the software on Drune '%1'?") + consequence,
                QStringLiteral("Failed to restart the Drune software on Drune '%1'.\n\nTo resolve the issue, try to "
                               "restart the software once again.\nIf this still fails, use the 'Reboot' button to "
                               "remotely reboot the Drune."),
                QStringLiteral("Successfully restarted the Drune software on Drune '%1'.")};
    }
}

}  // namespace

// ---------------------------------------------------------------------------

EmergencyLogin::EmergencyLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EmergencyLogin"));
    setWindowTitle(QStringLiteral("Emergency Login"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(400, 158);
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Use administrator credentials to execute the selected action."), this);
    hint->setObjectName(QStringLiteral("hint_label"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* form = new QFormLayout;
    auto* loginLabel = new QLabel(QStringLiteral("Login"), this);
    loginLabel->setObjectName(QStringLiteral("login_label"));
    userName = new QLineEdit(this);
    userName->setObjectName(QStringLiteral("userName_lineEdit"));
    form->addRow(loginLabel, userName);
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), this);
    passwordLabel->setObjectName(QStringLiteral("password_label"));
    password = new ZarPasswordLineEdit(this);
    password->setObjectName(QStringLiteral("password_lineEdit"));
    form->addRow(passwordLabel, password);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MakeButton(this, "cancel_pushButton", QStringLiteral("Cancel")));
    auto* execute = MakeButton(this, "execute_pushButton", QStringLiteral("Execute"));
    execute->setDefault(true);
    buttons->addWidget(execute);
    layout->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);
}

EmergencyLogin::~EmergencyLogin() = default;

QString EmergencyLogin::UserName() const
{
    return userName->text();
}

QByteArray EmergencyLogin::PasswordHash() const
{
    return HashPassword(password->text());
}

void EmergencyLogin::on_cancel_pushButton_clicked()
{
    close();
}

void EmergencyLogin::on_execute_pushButton_clicked()
{
    accepted = true;
    close();
}

// ---------------------------------------------------------------------------

EmergencyDialog::EmergencyDialog(DruneClient* client, QWidget* parent)
    : AdminDialog(QStringLiteral("Drune Recovery"), parent), druneClient(client)
{
    AdminIcons::Init();
    setObjectName(QStringLiteral("EmergencyDialog"));
    resize(1000, 500);

    auto* controls = new QHBoxLayout;
    addButton = MakeButton(this, "addDrune_pushButton", QStringLiteral("Add Drune"));
    removeButton = MakeButton(this, "removeDrune_pushButton", QStringLiteral("Remove Drune"));
    controls->addWidget(addButton);
    controls->addWidget(removeButton);
    controls->addStretch();
    progress = new ZarCircularProgress(this);
    progress->setObjectName(QStringLiteral("circularProgress_widget"));
    progress->setColor(QColor(255, 192, 0));
    progress->setFixedSize(24, 24);
    progress->hide();
    controls->addWidget(progress);
    detectButton = MakeButton(this, "detectDrunes_pushButton", QStringLiteral("Detect Drunes"));
    restartButton = MakeButton(this, "restart_pushButton", QStringLiteral("Restart"));
    rebootButton = MakeButton(this, "reboot_pushButton", QStringLiteral("Reboot"));
    shutdownButton = MakeButton(this, "shutdown_pushButton", QStringLiteral("Shut Down"));
    for (QPushButton* button : {detectButton, restartButton, rebootButton, shutdownButton})
        controls->addWidget(button);
    Body()->addLayout(controls);

    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    table = new ZarTableWidget(splitter);
    table->setObjectName(QStringLiteral("drunes_tableWidget"));
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Serial Number"),
                                      QStringLiteral("IP Address"), QStringLiteral("Online"),
                                      QStringLiteral("Notes")});
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    const int widths[] = {100, 100, 75, 100, 150};
    for (int column = 0; column < 5; ++column)
        table->SetColumnWidth(column, {widths[column], column == OnlineColumn});
    logPane = new ZarLogWidget(splitter);
    logPane->setObjectName(QStringLiteral("zarLog_widget"));
    logPane->SetColor(ZarLog::Info, QColor(12, 219, 12));
    logPane->SetColor(ZarLog::Warning, QColor(135, 205, 222));
    logPane->SetColor(ZarLog::Error, QColor(255, 85, 85));
    logPane->SetColor(ZarLog::CriticalError, QColor(255, 85, 85));
    splitter->addWidget(table);
    splitter->addWidget(logPane);
    Body()->addWidget(splitter, 1);

    closeButton = findChild<QPushButton*>(QStringLiteral("close_pushButton"));
    QMetaObject::connectSlotsByName(this);

    if (druneClient) {
        connect(druneClient, &DruneClient::DiscoveredServer, this, &EmergencyDialog::DiscoveredServer);
        connect(druneClient, &DruneClient::Log, this, &EmergencyDialog::LogSlot);
    }
    UpdateDrunesTable();
    SetControlsEnabled(true, true, true, true, true);
}

EmergencyDialog::~EmergencyDialog() = default;

void EmergencyDialog::showEvent(QShowEvent* event)
{
    AdminDialog::showEvent(event);
    QTimer::singleShot(0, this, &EmergencyDialog::on_detectDrunes_pushButton_clicked);
}

void EmergencyDialog::SetControlsEnabled(bool addRemove, bool idle, bool close, bool restartReboot, bool shutdown)
{
    addButton->setEnabled(addRemove);
    removeButton->setEnabled(addRemove);
    progress->setVisible(!idle);
    detectButton->setVisible(idle);
    if (idle)
        progress->stopAnimation();
    else
        progress->startAnimation();
    const bool found = CurrentRowFound();
    restartButton->setEnabled(restartReboot && found);
    rebootButton->setEnabled(restartReboot && found);
    shutdownButton->setEnabled(shutdown && found);
    if (closeButton)
        closeButton->setEnabled(close);
}

bool EmergencyDialog::CurrentRowFound() const
{
    const int row = table->currentRow();
    const QTableWidgetItem* notes = row >= 0 ? table->item(row, NotesColumn) : nullptr;
    return notes && notes->text() == FoundNote;
}

void EmergencyDialog::on_drunes_tableWidget_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                                               int previousColumn)
{
    Q_UNUSED(currentRow);
    Q_UNUSED(currentColumn);
    Q_UNUSED(previousRow);
    Q_UNUSED(previousColumn);
    const bool found = CurrentRowFound();
    restartButton->setEnabled(found);
    rebootButton->setEnabled(found);
    shutdownButton->setEnabled(found);
}

// ---------------------------------------------------------------------------
// Rows

DcCfgLink* EmergencyDialog::LinkAtRow(int row) const
{
    if (!druneClient || row < 0)
        return nullptr;
    QMutexLocker lock(&druneClient->CfgMutex());
    QList<DcCfgLink*> links;
    CollectDcCfgLinks(druneClient->Cfg()->Drunes(), links);
    return row < links.size() ? links.at(row) : nullptr;
}

void EmergencyDialog::UpdateDrunesTable()
{
    QList<DcCfgLink*> links;
    if (druneClient) {
        QMutexLocker lock(&druneClient->CfgMutex());
        CollectDcCfgLinks(druneClient->Cfg()->Drunes(), links);
    }
    int current = table->currentRow();
    table->clearContents();
    table->setRowCount(links.size());
    for (int row = 0; row < links.size(); ++row)
        SetDruneRow(row, links.at(row));
    if (links.isEmpty())
        return;
    if (current < 0 || current >= links.size())
        current = 0;
    table->setCurrentCell(current, 0);
}

void EmergencyDialog::SetDruneRow(int row, DcCfgLink* link)
{
    QString name;
    QString serial;
    QString address;
    {
        QMutexLocker lock(&druneClient->CfgMutex());
        if (const DcCfgDrune* drune = link->Drune()) {
            name = drune->name;
            serial = drune->serialNumber;
        }
        address = link->nic ? link->nic->address.toString() : QString();
        if (link->userConnected)
            address += QStringLiteral(":%1").arg(link->port);
    }
    table->SetItem(row, NameColumn, name, CellAlignment);
    table->SetItem(row, SerialColumn, serial, CellAlignment);
    table->SetItem(row, AddressColumn, address, CellAlignment);
    SetDruneOnline(row, false);
    // Empty until a detection marks the row.
    table->SetItem(row, NotesColumn, QString(), CellAlignment);
}

void EmergencyDialog::SetDruneOnline(int row, bool online, const QString& name, const QString& serial)
{
    if (DcCfgLink* link = LinkAtRow(row)) {
        QMutexLocker lock(&druneClient->CfgMutex());
        if (link->nic)
            link->nic->online = online;
    }
    AdminIcons::SetCellIcon(table, row, OnlineColumn, online ? AdminIcons::Green : AdminIcons::Red,
                            AdminIcons::CircleFactor,
                            online ? QStringLiteral("Online.") : QStringLiteral("Not online, or not detectable."));
    if (!name.isEmpty())
        table->SetItem(row, NameColumn, name, CellAlignment);
    if (!serial.isEmpty())
        table->SetItem(row, SerialColumn, serial, CellAlignment);
    // Only a row marked online was found; marking a row offline while it
    // is refilled leaves its notes to the detection.
    if (online)
        table->SetItem(row, NotesColumn, FoundNote, CellAlignment);
}

int EmergencyDialog::RowOfAddress(const QString& address) const
{
    const QHostAddress wanted(address);
    if (wanted.isNull())
        return -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* cell = table->item(row, AddressColumn);
        // A connected link shows its port after the address: never a match.
        if (cell && QHostAddress(cell->text()) == wanted)
            return row;
    }
    return -1;
}

void EmergencyDialog::DiscoveredServer(QString address, QString druneName, QString serialNumber)
{
    const int row = RowOfAddress(address);
    DcCfgLink* link = LinkAtRow(row);
    if (row < 0 || !link)
        return;
    SetDruneRow(row, link);
    SetDruneOnline(row, true, druneName, serialNumber);
    if (row == table->currentRow())
        on_drunes_tableWidget_currentCellChanged(row, 0, row, 0);
}

// ---------------------------------------------------------------------------
// Detection, log, list changes

void EmergencyDialog::LogBoth(const QString& text, ZarLog::MessageType type)
{
    Q_EMIT Log(text, type, false);
    logPane->Log(text, type, false);
}

void EmergencyDialog::LogSlot(QString text, ZarLog::MessageType type, bool msgBox)
{
    Q_EMIT Log(text, type, false);
    logPane->Log(text, type, msgBox);
}

void EmergencyDialog::on_detectDrunes_pushButton_clicked()
{
    if (!druneClient)
        return;
    LogBoth(QStringLiteral("Scanning network for known Drunes..."), ZarLog::Info);
    SetControlsEnabled(false, false, false, false, false);
    UpdateDrunesTable();
    for (int row = 0; row < table->rowCount(); ++row)
        table->SetItem(row, NotesColumn, QStringLiteral("Scanning..."), CellAlignment);
    druneClient->DiscoverServers(true, true);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* notes = table->item(row, NotesColumn);
        if (!notes || notes->text() != FoundNote)
            table->SetItem(row, NotesColumn, QStringLiteral("Not found"), CellAlignment);
    }
    SetControlsEnabled(true, true, true, true, true);
    LogBoth(QStringLiteral("Scan finished."), ZarLog::Info);
}

void EmergencyDialog::HandleDruneAddRemove(ZarCmd* cmd)
{
    auto* addRemove = qobject_cast<DcCmdDruneAddRemove*>(cmd);
    if (!addRemove || cmd->handled || cmd->type != DcCmdType::DruneAddRemove || !addRemove->updateUi)
        return;
    UpdateDrunesTable();
    // The engine waits for this call; the detection runs once it returned.
    if (addRemove->scanNetwork)
        QTimer::singleShot(0, this, &EmergencyDialog::on_detectDrunes_pushButton_clicked);
    cmd->handled = true;
}

void EmergencyDialog::on_addDrune_pushButton_clicked()
{
    auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
    cmd->showAddDruneDialog = true;
    Q_EMIT DcCmdSignal(cmd);
}

void EmergencyDialog::on_removeDrune_pushButton_clicked()
{
    DcCfgLink* link = LinkAtRow(table->currentRow());
    if (!link)
        return;
    auto* cmd = new DcCmdDruneAddRemove(ZarCmd::GuiThread);
    cmd->showRemoveDruneDialog = true;
    cmd->link = link;
    Q_EMIT DcCmdSignal(cmd);
}

void EmergencyDialog::on_close_pushButton_clicked()
{
    close();
}

// ---------------------------------------------------------------------------
// Recovery actions

void EmergencyDialog::on_restart_pushButton_clicked()
{
    AskAndRun(RestartAction);
}

void EmergencyDialog::on_reboot_pushButton_clicked()
{
    AskAndRun(RebootAction);
}

void EmergencyDialog::on_shutdown_pushButton_clicked()
{
    AskAndRun(ShutdownAction);
}

void EmergencyDialog::AskAndRun(Action action)
{
    const ActionTexts texts = TextsOf(action);
    const int row = table->currentRow();
    const QTableWidgetItem* nameCell = row >= 0 ? table->item(row, NameColumn) : nullptr;
    const QString name = nameCell ? nameCell->text() : QString();
    if (ZarMsgBox::question(this, texts.title, texts.question.arg(name)) != QMessageBox::Yes)
        return;
    bool ran = false;
    ZarRes res = action == ShutdownAction ? RunShutdownAction(&ran) : RunRestartAction(action, &ran);
    // A cancelled login ends the action without a word.
    if (!ran)
        return;
    if (res.HasError()) {
        int last = -1;
        for (int i = res.Count() - 1; i >= 0 && last < 0; --i)
            if (res.Entry(i).code != 0)
                last = i;
        if (last >= 0 && !res.Entry(last).shown)
            ZarMsgBox::information(this, texts.title, texts.failure.arg(name));
        return;
    }
    ZarMsgBox::information(this, texts.title, texts.success.arg(name));
}

ZarRes EmergencyDialog::RunRestartAction(Action action, bool* ran)
{
    return RunAction(action, ran);
}

ZarRes EmergencyDialog::RunShutdownAction(bool* ran)
{
    return RunAction(ShutdownAction, ran);
}

ZarRes EmergencyDialog::RunAction(Action action, bool* ran)
{
    ZarRes res;
    if (!druneClient)
        return res;
    EmergencyLogin login(this);
    login.exec();
    if (!login.IsAccepted())
        return res;
    *ran = true;
    SetControlsEnabled(false, false, false, false, false);
    const QTableWidgetItem* cell = table->currentRow() >= 0 ? table->item(table->currentRow(), AddressColumn) : nullptr;
    const QHostAddress address(cell ? cell->text() : QString());
    const QString user = login.UserName();
    const QByteArray hash = login.PasswordHash();
    switch (action) {
    case RestartAction:
        res.AddMessages(druneClient->RestartDruneSoftware(address, RecoveryDelay, user, hash));
        break;
    case RebootAction:
        res.AddMessages(druneClient->RebootDrune(address, RecoveryDelay, user, hash));
        break;
    case ShutdownAction:
        res.AddMessages(druneClient->ShutdownDrune(address, RecoveryDelay, user, hash));
        break;
    }
    if (res.HasError()) {
        const QString text = res.MessagesText(true);
        LogBoth(text, ZarLog::CriticalError);
        ZarMsgBox::critical(this, QApplication::applicationDisplayName(), text);
    }
    SetControlsEnabled(true, true, true, true, true);
    return res;
}
