#include "HActionHandler.h"

#include "HCaptureActions.h"
#include "HIpProject.h"
#include "HProjectActions.h"
#include "HalvernCfg.h"
#include "HalvernSettings.h"

#include "common/ZarSaveFile.h"

#include <QFileInfo>
#include <QMetaObject>

HActionHandler::HActionHandler(HWindowOps* window, HalvernCfg* project, HActionSink* druneHandler,
                               HActionSink* signalHandler, HActionSink* captureHandler)
    : window(window),
      project(project),
      druneHandler(druneHandler),
      signalHandler(signalHandler),
      captureHandler(captureHandler)
{
    connect(&emitter, &HActionEmit::Action, this, &HActionHandler::Action);
}

void HActionHandler::Handle(HAction* action)
{
    HandleOwn(action);
    // Each test made afresh: a handler may have finished the action.
    if (!action->Done() && druneHandler)
        druneHandler->Handle(action);
    if (!action->Done() && signalHandler)
        signalHandler->Handle(action);
    if (!action->Done() && captureHandler)
        captureHandler->Handle(action);
}

void HActionHandler::HandleOwn(HAction* action)
{
    // The project, tab, unit-removal, IP-removal and widget actions are
    // served by the project and unit handlers that the window brings; until
    // then they pass down the chain undone.
    switch (action->Type()) {
    case HActionType::HalvernProject:
        HandleProjectAction(action);
        break;
    case HActionType::DpfProject:
        LoadIpProject(action);
        break;
    case HActionType::TabWidgetChanged:
        TabChanged(action);
        break;
    case HActionType::DruneRemove:
        // The unit handler removes the unit itself afterwards: left undone.
        RemoveUnitIps(static_cast<HDruneAction*>(action));
        break;
    case HActionType::IpRemove:
        project->RemoveIp(static_cast<HIpAction*>(action)->ip);
        EmitRefreshSignalViews();
        break;
    case HActionType::ShowSelectedSignalsDialog:
        if (window)
            window->ShowSelectedSignalsDialog();
        action->SetDone(true);
        break;
    case HActionType::RefreshSignalViews:
        if (window)
            window->UpdateSignalViews(false);
        action->SetDone(true);
        break;
    case HActionType::DisableFirstTab:
    case HActionType::EnableFirstTab:
        if (window)
            window->SetTabEnabled(0, action->Type() == HActionType::EnableFirstTab);
        action->SetDone(true);
        break;
    case HActionType::Widgets:
        // Marked for the GUI thread by every sender.
        if (window)
            window->ApplyWidgets(static_cast<HAWidgets*>(action)->items);
        action->SetDone(true);
        break;
    case HActionType::CloseApplication:
        if (window) {
            // A zero-delay call on the window's thread: the handler may run
            // on the queue's thread, and the emitter resumes before the
            // window closes.
            HWindowOps* target = window;
            QMetaObject::invokeMethod(
                window->ContextObject(), [target] { target->CloseFromAction(); }, Qt::QueuedConnection);
        }
        action->SetDone(true);
        break;
    default:
        break;
    }
}

void HActionHandler::EnableProjectActions(bool enabled)
{
    auto* action = new HAWidgets({{HAWidgets::ProjectActions, enabled}});
    action->SetRunInGuiThread(true);
    emitter.EmitAction(action, false);
}

void HActionHandler::ResetViews(bool clear)
{
    if (!window)
        return;
    window->RefreshSignalLists(clear);
    window->ClearUnitPanels();
    window->UpdateSignalViews(false);
    window->ResetCapturePanel();
}

void HActionHandler::HandleProjectAction(HAction* action)
{
    auto* request = static_cast<HAHalvernProject*>(action);
    if (request->load)
        LoadProject(action);
    else if (request->save)
        SaveProject(action);
    else if (request->saveAs)
        SaveProjectAs(action);
    else if (request->close)
        CloseProject(action);
}

void HActionHandler::LoadProject(HAction* action)
{
    auto* request = static_cast<HAHalvernProject*>(action);
    project->Clear();
    ResetViews(true);
    const QString previousLast = ReadLastProject();
    WriteLastProject(request->fileName);
    project->SetFileName(request->fileName);
    ZarRes res;
    res.AddMessages(project->Load());
    // A file that did not load leaves no project: no file name, so that
    // neither a save nor the save on exit ever writes over it; only a save
    // under its name by the user does.
    if (res.HasError()) {
        project->SetFileName(QString());
        projectOpen = false;
    }
    if (project->GetMode() == HalvernCfg::Undefined)
        project->SetMode(HalvernCfg::Drune);
    // The project read: its log file takes what follows, among it why an
    // IP's design project did not read and which signals were dropped.
    if (!res.HasError() && window)
        window->LogToProject(request->fileName);
    if (!res.HasError() && window) {
        window->SetProjectTitle(request->fileName);
        window->ApplyProjectMode();
        if (project->IsProbeMode()) {
            HWindowOps* target = window;
            QMetaObject::invokeMethod(
                window->ContextObject(), [target] { target->StartProbeMode(); }, Qt::QueuedConnection);
        }
    }
    if (!res.HasError()) {
        ZarRes ipRes = HIpProject::LoadAll(project->Drunes());
        project->RebuildIpList();
        if (ipRes.HasError())
            Q_EMIT Log(ipRes.MessagesText(true), ZarLog::Error, false);
    }
    if (!res.HasError()) {
        ResetViews(false);
        auto* refresh = new HAction(HActionType::SignalsProjectLoaded);
        refresh->SetRunInGuiThread(true);
        emitter.EmitAction(refresh, false);
        if (!project->IsProbeMode())
            emitter.EmitAction(new HAction(HActionType::DruneCheckState), false);
    }
    if (res.HasError()) {
        WriteLastProject(previousLast);
        EnableProjectActions(false);
        // Why, on lines of their own.
        ZarRes reasons(res);
        Q_EMIT Log(ZarWithReason(QStringLiteral("Failed to load project file '%1'.").arg(request->fileName),
                                 reasons.MessagesText(false)),
                   ZarLog::CriticalError);
    } else {
        projectOpen = true;
        if (window)
            window->AddRecentProject(request->fileName, project->GetMode());
        EnableProjectActions(true);
        Q_EMIT Log(QStringLiteral("Loaded project file '%1'.").arg(request->fileName));
    }
    action->SetDone(true);
}

void HActionHandler::SaveProject(HAction* action)
{
    if (projectOpen) {
        ZarRes res;
        res.AddMessages(project->Save());
        if (res.HasError()) {
            Q_EMIT Log(QStringLiteral("Failed to save project '%1'.").arg(project->FileName()), ZarLog::CriticalError);
            if (action->Result())
                action->Result()->AddMessages(res);
        } else {
            Q_EMIT Log(QStringLiteral("Project '%1' saved.").arg(project->FileName()));
        }
    }
    action->SetDone(true);
}

void HActionHandler::SaveProjectAs(HAction* action)
{
    auto* request = static_cast<HAHalvernProject*>(action);
    QString path = request->fileName;
    ZarRes res;
    const QString refused = HalvernCfg::ProjectFileNameProblem(path);
    if (!refused.isEmpty()) {
        res.AddEntry(HalvernCfg::ErrProjectFileName, refused, ZarRes::SevError);
        path = HalvernCfg::Printable(path);
    } else {
        if (QFileInfo(path).fileName().section(QLatin1Char('.'), -1) != QLatin1String("hvn") ||
            !QFileInfo(path).fileName().contains(QLatin1Char('.')))
            path += QStringLiteral(".hvn");
        // The open project keeps its file when the new one cannot be written.
        const QString previous = project->FileName();
        project->SetFileName(path);
        res.AddMessages(project->Save());
        if (res.HasError())
            project->SetFileName(previous);
    }
    if (res.HasError()) {
        Q_EMIT Log(res.MessagesText(false), ZarLog::Error);
        Q_EMIT Log(QStringLiteral("Failed to save project as '%1'.").arg(path), ZarLog::CriticalError);
        if (action->Result())
            action->Result()->AddMessages(res);
    } else {
        if (window)
            window->SetProjectTitle(path);
        WriteLastProject(path);
        const qint32 mode = request->mode == 0 ? qint32(project->GetMode()) : request->mode;
        if (window)
            window->AddRecentProject(path, mode);
        projectOpen = true;
        Q_EMIT Log(QStringLiteral("Saved project as '%1'.").arg(path));
        EnableProjectActions(true);
    }
    action->SetDone(true);
}

void HActionHandler::CloseProject(HAction* action)
{
    project->Clear();
    ResetViews(true);
    const bool wasOpen = projectOpen;
    projectOpen = false;
    project->SetFileName(QString());
    EnableProjectActions(false);
    if (wasOpen)
        Q_EMIT Log(QStringLiteral("Project closed."));
    if (window)
        window->SetProjectTitle(QString());
    action->SetDone(true);
}

void HActionHandler::LoadIpProject(HAction* action)
{
    auto* request = static_cast<HADpfProject*>(action);
    if (!request->ip)
        return;
    ZarRes res = HIpProject::Load(request->ip);
    project->RebuildIpList();
    const bool failed = res.HasError();
    if (window) {
        window->RefreshSignalLists(failed);
        window->UpdateSignalViews(failed);
    }
    auto* notice = new HADpfProject;
    notice->loaded = true;
    notice->SetRunInGuiThread(true);
    emitter.EmitAction(notice, false);
    if (failed)
        Q_EMIT Log(QStringLiteral("Failed to load project file '%1'.").arg(request->ip->ProjectFile()),
                   ZarLog::CriticalError);
    else if (!request->ip->ProjectFile().isEmpty())
        Q_EMIT Log(QStringLiteral("Loaded project file '%1'.").arg(request->ip->ProjectFile()));
    action->SetDone(true);
}

void HActionHandler::EmitRefreshSignalViews()
{
    auto* refresh = new HAction(HActionType::RefreshSignalViews);
    refresh->SetRunInGuiThread(true);
    emitter.EmitAction(refresh, false);
}

void HActionHandler::RemoveUnitIps(HDruneAction* action)
{
    const QList<HDrune*>* list = action->column == 0   ? &project->Drunes().All()
                                 : action->column == 1 ? &project->Drunes().Selected()
                                                       : nullptr;
    if (list && action->index >= 0 && action->index < list->size())
        project->RemoveUnitIps(list->at(action->index));
    EmitRefreshSignalViews();
}

void HActionHandler::TabChanged(HAction* action)
{
    const qint32 current = static_cast<HATabWidgetChanged*>(action)->currentIndex;
    if (current == 2) {
        if (window)
            window->OnCaptureTabSelected();
    } else {
        if (window)
            window->OnCaptureTabLeft();
        // The signal selection page needs every IP's signals; load errors
        // were reported when the project opened.
        if (current == 1 && !HIpProject::AllLoaded(project->Drunes()) &&
            !HIpProject::LoadAll(project->Drunes()).HasError()) {
            project->RebuildIpList();
            project->Ips().RebuildSignals();
            if (window)
                window->UpdateSignalViews(false);
        }
    }
    action->SetDone(true);
}
