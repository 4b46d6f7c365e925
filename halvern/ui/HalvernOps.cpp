// What the action handler asks of the window on the GUI thread: signal
// views and lists, unit lists, capture panel, title, trigger panel
// placement and the enabling of widgets.
#include "Halvern.h"

#include "EquationToolbar.h"
#include "HDruneActions.h"
#include "HDruneListWidget.h"
#include "HDruneSelectionWidget.h"
#include "HRunCaptureWidget.h"
#include "HSignalAction.h"
#include "HSignalActionHandler.h"
#include "HSignalsTreeView.h"
#include "SelectedSignalsTreeView.h"
#include "TriggerSignalsTreeView.h"

#include "halvern/HActionQueue.h"
#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HRecentProjects.h"

#include "common/ZarLogWidget.h"

#include <QAbstractButton>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>

void Halvern::UpdateWindowTitle(const QString& fileName)
{
    QString title = QStringLiteral("Halvern");
    if (project.GetMode() != HalvernCfg::Undefined)
        title += QStringLiteral(" for %1").arg(project.ModeName());
    if (!fileName.isEmpty())
        title += QStringLiteral(" - %1").arg(fileName);
    setWindowTitle(title);
}

void Halvern::ApplyProjectMode()
{
    form->druneSelection_widget->SetMode(project.GetMode());
    runCapturePage->UpdateModeTexts();
}

void Halvern::SetupProbe()
{
    form->druneSelection_widget->SetupProbe();
}

void Halvern::ClearProbeFields()
{
    form->druneSelection_widget->ClearProbeFields();
}

void Halvern::SetUpProbeMode()
{
    form->druneSelection_widget->RelocateForProbe();
    QMetaObject::invokeMethod(
        this, [this] { emitter->EmitAction(new HDruneActionCheckState, false); }, Qt::QueuedConnection);
}

void Halvern::RefreshUnitLists()
{
    form->druneSelection_widget->AvailableList()->Rebuild();
    form->druneSelection_widget->SelectedList()->Rebuild();
    ClearProbeFields();
}

void Halvern::UpdateSignalViews()
{
    AllSignalsTreeView* all = form->allSignals_treeView;
    all->SetSignals(&project.Ips().AllSignals());
    form->selectedSignals_treeView->SetSignals(&project.SelectedSignals());
    all->SetSignalsSelected(true, project.SelectedSignals().Items());
    if (!project.SelectedSignals().Items().isEmpty()) {
        HSignalsTreeViewItemList items;
        all->ItemsOfSignals(project.SelectedSignals().Items(), items);
        auto* availability = new HSignalAction(HSignalActionType::Highlight);
        availability->SetSourceView(HSignalView::All);
        availability->SetItems(items);
        availability->SetRunInGuiThread(true);
        emitter->EmitAction(availability, false);
    }
    form->triggerSignals_treeView->SetSignals(project.TriggerSignals());
    for (HSignal* signal : project.TriggerSignals()->Items()) {
        if (!signal->HasTrigger())
            signal->SetTrigger(true);
    }
    signalHandler->UpdateTriggerCaptureUnit();
}

namespace {

QString UnresolvedWhere(const HUnresolvedSignal& entry)
{
    if (entry.captureUnit.isEmpty() && entry.dataGroup.isEmpty())
        return QString();
    return QStringLiteral(" (capture unit '%1', data group '%2')").arg(entry.captureUnit, entry.dataGroup);
}

// Why a signal of the project file did not come back: said in the log as
// the project is read, before any save writes the lists without it.
QString UnresolvedText(const HUnresolvedSignal& entry, bool triggerList, const HIpList& ips)
{
    const HIp* ip = nullptr;
    for (const HIp* candidate : ips.Items())
        if (candidate->Id() == entry.ipId)
            ip = candidate;
    const QString ipText = ip ? QStringLiteral("IP '%1'").arg(ip->Name()) : QStringLiteral("IP %1").arg(entry.ipId);
    const QString signal = QStringLiteral("%1 signal %2%3 of %4")
                               .arg(triggerList ? QStringLiteral("Trigger") : QStringLiteral("Selected"))
                               .arg(entry.sigId)
                               .arg(UnresolvedWhere(entry), ipText);
    if (entry.reason == HUnresolvedSignal::OtherGroup) {
        return QStringLiteral("%1: that data group no longer holds it; taken from capture unit '%2', data group '%3'.")
            .arg(signal, entry.takenInstead->CaptureUnitName(), entry.takenInstead->DataGroupName());
    }
    const QString what = entry.trigger.isEmpty()
                             ? QStringLiteral("%1 is dropped").arg(signal)
                             : QStringLiteral("%1 and its trigger condition %2 are dropped").arg(signal, entry.trigger);
    QString why;
    if (entry.reason == HUnresolvedSignal::Twice)
        why = QStringLiteral("the list names it twice");
    else if (!ip)
        why = QStringLiteral("the project has no IP of that id");
    else if (!ip->IsProjectRead())
        why = QStringLiteral("the IP's design project '%1' could not be read").arg(ip->ProjectFile());
    else if (triggerList && ips.AllSignals().Find(entry.sigId, entry.ipId))
        why = QStringLiteral("it is not among the selected signals");
    else
        why = QStringLiteral("the IP's design project '%1' no longer has it").arg(ip->ProjectFile());
    return QStringLiteral("%1: %2.").arg(what, why);
}

}  // namespace

void Halvern::RebuildSignalLists(bool clear)
{
    if (clear) {
        project.ClearSignalLists();
        capture->CloseAll();
    }
    project.Ips().RebuildSignals();
    const QList<HUnresolvedSignal> selected =
        ResolveDummySignals(project.SelectedSignals(), project.Ips().AllSignals());
    const QList<HUnresolvedSignal> triggers = ResolveDummySignals(*project.TriggerSignals(), project.SelectedSignals());
    for (const HUnresolvedSignal& entry : selected)
        form->logging_widget->Log(UnresolvedText(entry, false, project.Ips()), ZarLog::Warning);
    for (const HUnresolvedSignal& entry : triggers)
        form->logging_widget->Log(UnresolvedText(entry, true, project.Ips()), ZarLog::Warning);
}

void Halvern::ResetCapturePanel()
{
    auto* action = new HCaptureAction;
    action->updateDruneLeds = true;
    action->closeSessions = true;
    action->updateSessionLeds = true;
    action->loadCaptureCfg = true;
    action->refreshEquation = true;
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}

void Halvern::ShowSelectedSignalsDialog()
{
    if (selectedSignalsDialog)
        return;
    form->menubar->setEnabled(false);
    form->signals_tabWidget->tabBar()->setEnabled(false);
    form->triggerSignalsButtons_frame->setEnabled(false);
    selectedSignalsDialog = new SelectedSignalsDialog(form->signalSelection_tab, form->signals_splitter,
                                                      form->selectedSignals_frame, this);
    connect(selectedSignalsDialog, &SelectedSignalsDialog::Done, this, &Halvern::ShowSelectedSignalsDialogDone);
    selectedSignalsDialog->ShowAtCursor();
}

void Halvern::ShowSelectedSignalsDialogDone()
{
    if (!selectedSignalsDialog)
        return;
    // Done comes from inside the dialog: delete it once it has returned.
    selectedSignalsDialog->deleteLater();
    selectedSignalsDialog = nullptr;
    form->signals_tabWidget->tabBar()->setEnabled(true);
    form->triggerSignalsButtons_frame->setEnabled(true);
    form->menubar->setEnabled(true);
}

void Halvern::MoveTriggerPanel(bool toRunCapture)
{
    QFrame* panel = findChild<QFrame*>(QStringLiteral("triggerSignals_frame"));
    QFrame* placeholder = findChild<QFrame*>(QStringLiteral("dummyTriggerSignals_frame"));
    if (!panel || !placeholder)
        return;
    auto* panelSplitter = qobject_cast<QSplitter*>(panel->parentWidget());
    auto* placeholderSplitter = qobject_cast<QSplitter*>(placeholder->parentWidget());
    if (!panelSplitter || !placeholderSplitter || panelSplitter == placeholderSplitter)
        return;
    // Already where it should be: the panel sits in the run-capture page
    // exactly when the placeholder sits in the signals splitter.
    const bool inRunCapture = panelSplitter != form->signals_splitter;
    if (inRunCapture == toRunCapture)
        return;
    const QList<int> panelSizes = panelSplitter->sizes();
    const QList<int> placeholderSizes = placeholderSplitter->sizes();
    panelSplitter->insertWidget(2, placeholder);
    placeholderSplitter->insertWidget(2, panel);
    panelSplitter->setSizes(panelSizes);
    placeholderSplitter->setSizes(placeholderSizes);
}

void Halvern::ShowTriggerPanelInRunCapture()
{
    MoveTriggerPanel(true);
    equationToolbar->SetButtonsVisible(true);
}

void Halvern::ShowTriggerPanelInSignalSelection()
{
    MoveTriggerPanel(false);
    equationToolbar->SetButtonsVisible(false);
}

QWidget* Halvern::EquationToolbarWidget() const
{
    return equationToolbar.get();
}

QMenuBar* Halvern::MenuBar() const
{
    return form->menubar;
}

HRunCaptureWidget* Halvern::RunCaptureWidget() const
{
    return runCapturePage;
}

QTabWidget* Halvern::TabWidget() const
{
    return form->signals_tabWidget;
}

// --- HWindowOps --------------------------------------------------------------

void Halvern::UpdateSignalViews(bool clear)
{
    Q_UNUSED(clear)
    UpdateSignalViews();
}

void Halvern::SetTabEnabled(int index, bool enabled)
{
    form->signals_tabWidget->setTabEnabled(index, enabled);
}

void Halvern::CloseFromAction()
{
    CloseWithoutQuestion();
}

void Halvern::RefreshSignalLists(bool clear)
{
    RebuildSignalLists(clear);
}

void Halvern::ClearUnitPanels()
{
    RefreshUnitLists();
}

void Halvern::SetProjectTitle(const QString& path)
{
    UpdateWindowTitle(path);
}

void Halvern::StartProbeMode()
{
    SetUpProbeMode();
}

void Halvern::AddRecentProject(const QString& path, qint32 mode)
{
    ::AddRecentProject(path, mode);
}

void Halvern::LogToProject(const QString& path)
{
    LogToProjectFile(path);
}

void Halvern::OnCaptureTabSelected()
{
    ShowTriggerPanelInRunCapture();
}

void Halvern::OnCaptureTabLeft()
{
    ShowTriggerPanelInSignalSelection();
}

void Halvern::ApplyWidgets(const QList<QPair<qint32, bool>>& items)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, items] { ApplyWidgets(items); }, Qt::QueuedConnection);
        return;
    }
    auto setNamed = [this](const char* name, bool enabled) {
        if (QWidget* widget = findChild<QWidget*>(QLatin1String(name)))
            widget->setEnabled(enabled);
    };
    for (const auto& item : items) {
        const bool enabled = item.second;
        switch (item.first) {
        case HAWidgets::MenuBar:
            form->menubar->setEnabled(enabled);
            break;
        case HAWidgets::ProjectActions:
            for (QMenu* menu : form->menubar->findChildren<QMenu*>()) {
                for (QAction* entry : menu->actions()) {
                    if (entry->objectName() == QLatin1String("action_Save_Project") ||
                        entry->objectName() == QLatin1String("action_Close_Project"))
                        entry->setEnabled(enabled);
                }
            }
            break;
        case HAWidgets::SignalTabs:
            form->signals_tabWidget->tabBar()->setEnabled(enabled);
            break;
        case HAWidgets::ConnectSessions:
            setNamed("connectSessions_widget", enabled);
            break;
        case HAWidgets::CaptureButtons:
            setNamed("captureWithTrigger_pushButton", enabled);
            setNamed("captureImmediate_pushButton", enabled);
            setNamed("captureStop_pushButton", enabled);
            break;
        case HAWidgets::CaptureWithTrigger:
            setNamed("captureWithTrigger_pushButton", enabled);
            break;
        case HAWidgets::CaptureImmediate:
            setNamed("captureImmediate_pushButton", enabled);
            break;
        case HAWidgets::CaptureStop:
            setNamed("captureStop_pushButton", enabled);
            break;
        case HAWidgets::EquationButtons:
            for (const char* name : {"buttonAdd", "buttonRemove", "buttonEquation", "buttonChecked", "buttonUnchecked"})
                setNamed(name, enabled);
            break;
        default:
            break;
        }
    }
}
