#include "HDruneActionHandler.h"

#include "HDruneActions.h"
#include "HDruneListWidget.h"
#include "HDruneWidget.h"
#include "HDrunesCheckState.h"
#include "HIpWidget.h"

#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernCfg.h"

#include "common/ZarMsgBox.h"
#include "common/ZarProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

HDruneActionHandler::HDruneActionHandler(HalvernCfg* project, QObject* parent)
    : QObject(parent),
      project(project),
      probeFolder(QCoreApplication::applicationDirPath()),
      unitPort(HDrune::ManagementPort())
{
    connect(&emitter, &HActionEmit::Action, this, &HDruneActionHandler::Action);
}

void HDruneActionHandler::Init(HDrunes* drunes, HCapture* capture, QTabWidget* tabs, HDruneListWidget* available,
                               HDruneListWidget* selected)
{
    this->drunes = drunes;
    this->capture = capture;
    this->tabs = tabs;
    this->available = available;
    this->selected = selected;
}

void HDruneActionHandler::SetProbeServer(const QString& folder, const QString& name)
{
    probeFolder = folder;
    probeName = name;
}

HDruneListWidget* HDruneActionHandler::ListById(qint32 id) const
{
    return id == HDruneListId::Available ? available : id == HDruneListId::Selected ? selected : nullptr;
}

void HDruneActionHandler::Handle(HAction* action)
{
    const qint32 type = action->Type();
    switch (type) {
    case HDruneKind::Select:
        Select(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::SyncName:
        SyncName(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::SyncAddress:
        SyncAddress(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::RelocateForProbe:
        RelocateStateLabel(action);
        break;
    case HDruneKind::Deselect:
        Deselect(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::Reorder:
        Reorder(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::Close:
        CloseCard(static_cast<HDruneAction*>(action));
        break;
    case HDruneKind::CheckState:
        RecheckStates(action);
        break;
    case HDruneKind::StateChanged:
        StateChanged(action);
        break;
    case HActionType::IpRelocateForProbe:
        RelocateProjectFile(action);
        break;
    default:
        if (type >= HActionType::ApiDruneFirst && type <= HActionType::ApiDruneLast)
            HandleDruneRequest(static_cast<HADrune*>(action));
        else if (type >= HActionType::ApiIpFirst && type <= HActionType::ApiIpLast)
            HandleIpRequest(static_cast<HAIp*>(action));
        break;
    }
    // SetDone also sets the requester's finished flag, and releases a
    // waiting requester: nothing of the action is written after it.
    if (!action->Done() && selected)
        selected->OfferToCards(action);
}

void HDruneActionHandler::Select(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    HDruneListWidget* destination = ListById(action->second);
    if (source && destination) {
        if (destination == selected && selected->DruneList() && !selected->DruneList()->isEmpty()) {
            ZarMsgBox::information(QApplication::activeWindow(),
                                   QStringLiteral("Only one %1 can be selected.").arg(project->ModeName()),
                                   QMessageBox::Ok);
        } else if (HDrune* drune = source->DruneAt(action->index)) {
            destination->InsertDrune(action->target, drune);
        }
    }
    action->SetDone(true);
}

void HDruneActionHandler::SyncName(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    HDruneListWidget* destination = ListById(action->second);
    HDrune* drune = source ? source->DruneAt(action->index) : nullptr;
    // The other list shares the record, so it is the same unit at the same
    // address; only its card needs the new text.
    if (drune && destination && destination->DruneByAddress(drune->Address()) == drune) {
        if (HDruneWidget* card = destination->CardByDrune(drune))
            card->SetName(drune->Name());
    }
    action->SetDone(true);
}

void HDruneActionHandler::SyncAddress(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    HDruneListWidget* destination = ListById(action->second);
    HDrune* drune = source ? source->DruneAt(action->index) : nullptr;
    if (drune && destination) {
        if (HDruneWidget* card = destination->CardByDrune(drune))
            card->SetAddress(drune->Address());
    }
    action->SetDone(true);
}

void HDruneActionHandler::Deselect(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    if (HDrune* drune = source ? source->DruneAt(action->index) : nullptr)
        source->RemoveDrune(drune);
    action->SetDone(true);
}

void HDruneActionHandler::Reorder(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    if (HDrune* drune = source ? source->DruneAt(action->index) : nullptr)
        source->MoveDrune(drune, action->target);
    action->SetDone(true);
}

void HDruneActionHandler::CloseCard(HDruneAction* action)
{
    HDruneListWidget* source = ListById(action->column);
    if (source) {
        HDrune* drune = source->DruneAt(action->index);
        if (source == available && drune && selected)
            selected->RemoveDrune(drune);
        if (drune)
            source->RemoveDrune(drune);
    }
    action->SetDone(true);
}

void HDruneActionHandler::RelocateStateLabel(HAction* action)
{
    auto* request = static_cast<HDruneRelocateForProbe*>(action);
    HDruneWidget* card = available ? available->CardByName(request->druneName) : nullptr;
    QLabel* label = card ? card->findChild<QLabel*>(QStringLiteral("stateValue_label")) : nullptr;
    if (request->label)
        *request->label = label;
    action->SetDone(true);
}

void HDruneActionHandler::RelocateProjectFile(HAction* action)
{
    auto* request = static_cast<HIpRelocateForProbe*>(action);
    HDruneWidget* card = selected ? selected->CardByName(request->druneName) : nullptr;
    if (request->lineEdit)
        *request->lineEdit = card ? card->findChild<QLineEdit*>(QStringLiteral("projectFile_lineEdit")) : nullptr;
    if (request->button)
        *request->button = card ? card->findChild<QPushButton*>(QStringLiteral("selectProjectFile_pushButton")) : nullptr;
    action->SetDone(true);
}

void HDruneActionHandler::StateChanged(HAction* action)
{
    auto* change = static_cast<HDruneActionStateChanged*>(action);
    for (HDruneListWidget* list : {available, selected}) {
        HDrune* drune = list ? list->DruneByAddress(change->address) : nullptr;
        if (HDruneWidget* card = drune ? list->CardByDrune(drune) : nullptr)
            card->UpdateState();
    }
    auto* leds = new HCaptureAction;
    leds->updateSessionLeds = true;
    leds->SetRunInGuiThread(true);
    emitter.EmitAction(leds, false);
    action->SetDone(true);
}

void HDruneActionHandler::RecheckStates(HAction* action)
{
    ZarRes res;
    bool justStarted = false;
    bool running = false;
    const bool probeMode = project->IsProbeMode();
    if (probeMode)
        res.AddMessages(StartZpServer(&justStarted));
    if (!res.HasError() && drunes) {
        HDrunesCheckState check(project, nullptr, unitPort);
        connect(&check, &HDrunesCheckState::Action, this, &HDruneActionHandler::Action, Qt::DirectConnection);
        res.AddMessages(check.CheckStates(drunes->All(), justStarted, &running));
        if (res.HasError()) {
            ZarRes reasons(res);
            Q_EMIT Log(reasons.MessagesText(false), ZarLog::Error, false);
            Q_EMIT Log(QStringLiteral("Failed to rechecked the %1 states.").arg(project->ModeName()), ZarLog::Error,
                       false);
            // Nothing connects with an account the unit refuses: the
            // Connect switch goes off, with the sessions it started.
            if (res.HasCode(HDrune::ErrLoginRefused) && capture)
                capture->ReportConnectFailed();
        }
        else
            Q_EMIT Log(QStringLiteral("Successfully rechecked the %1 states.").arg(project->ModeName()), ZarLog::Info,
                       false);
        // The unit dots show what this check found, also for a unit that
        // could not be asked and so announced nothing.
        auto* leds = new HCaptureAction;
        leds->updateDruneLeds = true;
        leds->SetRunInGuiThread(true);
        emitter.EmitAction(leds, false);
    }
    if (probeMode && !running)
        res.AddMessages(ShutDownProbeServer());
    action->SetDone(true);
}

void HDruneActionHandler::WaitForProbeServer()
{
    // The state query asks the server's version once, without retrying: a
    // server started a moment ago gets up to 5 s to open its port first.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(unitPort));
        if (socket.waitForConnected(500))
            return;
        QThread::msleep(100);
    }
}

ZarRes HDruneActionHandler::StartZpServer(bool* justStarted)
{
    ZarRes res;
    const bool alreadyRunning = IsApplicationRunning(probeName) != 0;
    if (alreadyRunning) {
        Q_EMIT Log(QStringLiteral("%1 already running.").arg(probeName), ZarLog::Info, false);
    } else {
        Q_EMIT Log(QStringLiteral("Starting %1...").arg(probeName), ZarLog::Info, false);
        if (!QProcess::startDetached(probeFolder + QLatin1Char('/') + probeName, {})) {
            Q_EMIT Log(QStringLiteral("Failed to start %1.").arg(probeName), ZarLog::Info, false);
            res.AddEntry(ErrStartProbeServer, QStringLiteral("Failed to start ZpServer."), 4);
        } else {
            WaitForProbeServer();
        }
    }
    if (justStarted)
        *justStarted = !alreadyRunning;
    return res;
}
