// Construction, wiring and the window's own events.
#include "Halvern.h"

#include "About.h"
#include "EquationToolbar.h"
#include "HDruneActionHandler.h"
#include "HDruneListWidget.h"
#include "HDruneSelectionWidget.h"
#include "HRunCaptureWidget.h"
#include "HSessionLogDialog.h"
#include "HSignalActionHandler.h"
#include "HSignalsTreeView.h"
#include "HSignalsTreeViewFilter.h"
#include "HSyrinthWrapper.h"
#include "SelectedSignalsTreeView.h"
#include "TriggerSignalsTreeView.h"
#include "HWelcomeDialog.h"
#include "HalvernResources.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"
#include "halvern/HActionQueue.h"
#include "halvern/HalvernApi.h"
#include "halvern/HMergent.h"

#include "common/AppEdition.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "viewer/widgets/Syrinth.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

Halvern::Halvern(QCommandLineParser* parser, QWidget* parent)
    : QMainWindow(parent), form(std::make_unique<HalvernForm>()), parser(parser)
{
    InitHalvernResources();
    recentProjectsMenu = new HRecentProjectsMenu(&project, this);
    equationToolbar = std::make_unique<EquationToolbar>(project.TriggerEquationValue());
    emitter = std::make_unique<HActionEmit>();
    capture = std::make_unique<HCapture>(&project);
    druneHandler = std::make_unique<HDruneActionHandler>(&project);
    signalHandler = std::make_unique<HSignalActionHandler>();
    captureHandler = std::make_unique<HCaptureActionHandler>();
    actionHandler = std::make_unique<HActionHandler>(this, &project, druneHandler.get(), signalHandler.get(),
                                                     captureHandler.get());
    queue = std::make_unique<HActionQueue>(actionHandler.get());
    allFilter = new HSignalsTreeViewFilter;
    selectedFilter = new HSignalsTreeViewFilter;
    triggerFilter = new HSignalsTreeViewFilter;

    form->Build(this);
    setWindowIcon(QIcon(QStringLiteral(":/resources/images/icons/HalvernIcon256x256.png")));
    QMetaObject::connectSlotsByName(this);
    AttachRecentProjectsMenu();
    {
        const QSignalBlocker blocker(form->signals_tabWidget);
        form->signals_tabWidget->setCurrentIndex(HalvernForm::SystemConfigurationTab);
    }
    form->druneSelection_widget->SetProject(&project);

    runCapturePage = qobject_cast<HRunCaptureWidget*>(form->verticalLayout_6->itemAt(0)->widget());
    capture->SetSyrinthWrapper(runCapturePage->SyrinthWrapper());
    equationToolbar->CreateButtons(form->triggerSignalsButtons_frame);
    equationToolbar->SetSignalsView(form->triggerSignals_treeView);
    runCapturePage->SetCapture(capture.get());
    runCapturePage->SetCaptureCfg(project.CaptureCfg());
    connect(runCapturePage, &HRunCaptureWidget::SessionLogRequested, this, &Halvern::ShowSessionLog);
    // The embedded viewer's own About entry shows this program's dialog.
    runCapturePage->SyrinthWrapper()->Viewer()->SetAboutHandler([] {
        About dialog;
        dialog.exec();
    });

    // A fusion tool kept open for inspection (debug switch
    // KeepMergentRunning) closes once the user answers this box; the run
    // waits for it.
    QPointer<Halvern> self(this);
    HMergent::SetCloseConfirmation([self] {
        ZarMsgBox::information(self.data(), QStringLiteral("Continue"), QStringLiteral("Press me to close Mergent."),
                               QMessageBox::Ok);
    });

    InstallStyleSheet();
    LogWelcome();
    NameSignalLists();
    WireLogsAndViews();
    WireActions();
    QueueInitialWidgetStates();
    SetUpSignalFilters();
    QMetaObject::invokeMethod(this, "StartUp", Qt::QueuedConnection);
}

Halvern::~Halvern()
{
    HMergent::SetCloseConfirmation(nullptr);
    // The API first, so that no request comes in; then the queue: its
    // worker still runs the actions already queued, some of which call back
    // into the form, so the form goes only after it.
    delete api;
    api = nullptr;
    queue.reset();
    form.reset();
    delete allFilter;
    delete selectedFilter;
    delete triggerFilter;
    captureHandler.reset();
    druneHandler.reset();
    actionHandler.reset();
    signalHandler.reset();
    capture.reset();
    emitter.reset();
    equationToolbar.reset();
}

HSyrinthWrapper* Halvern::Viewer() const
{
    return runCapturePage ? runCapturePage->SyrinthWrapper() : nullptr;
}

void Halvern::AttachRecentProjectsMenu()
{
    queue->Attach(recentProjectsMenu, &HRecentProjectsMenu::Action);
    for (QAction* entry : form->menu_File->actions()) {
        if (entry->objectName() == QLatin1String("action_Recent_Projects"))
            entry->setMenu(recentProjectsMenu);
    }
}

void Halvern::InstallStyleSheet()
{
    QFile file(QStringLiteral(":/halvern_default_style_windows.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    qApp->setStyleSheet(QString::fromLatin1(bytes));
}

void Halvern::LogWelcome()
{
    ZarLogWidget* log = form->logging_widget;
    log->SetColor(ZarLog::Info, QColor(12, 219, 12));
    log->SetColor(ZarLog::Warning, QColor(135, 205, 222));
    log->SetColor(ZarLog::Error, QColor(255, 85, 85));
    log->SetColor(ZarLog::CriticalError, QColor(255, 85, 85));
    log->Log(QStringLiteral("Welcome to %1 v%2, %3\n")
                 .arg(QStringLiteral("Halvern"), AppVersionText(), QStringLiteral("build %1").arg(AppBuildNumber)),
             ZarLog::Info);
    UpdateWindowTitle(QString());
}

void Halvern::NameSignalLists()
{
    project.SelectedSignals().SetName(QStringLiteral("SelectedSignals"));
    project.TriggerSignals()->SetName(QStringLiteral("TriggerSignals"));
}

void Halvern::WireLogsAndViews()
{
    ZarLogWidget* log = form->logging_widget;
    connect(capture.get(), &HCapture::Log, log, &ZarLogWidget::Log);
    connect(actionHandler.get(), &HActionHandler::Log, log, &ZarLogWidget::Log);
    connect(captureHandler.get(), &HCaptureActionHandler::Log, log, &ZarLogWidget::Log);
    connect(runCapturePage, &HRunCaptureWidget::Log, log, &ZarLogWidget::Log);
    HDruneSelectionWidget* units = form->druneSelection_widget;
    units->AvailableList()->SetDruneList(&project.Drunes().All());
    units->SelectedList()->SetDruneList(&project.Drunes().Selected());
    signalHandler->Init(&project.Ips(), allFilter, selectedFilter, triggerFilter, form->allSignals_treeView,
                        form->selectedSignals_treeView, form->triggerSignals_treeView);
    form->allSignals_treeView->SetSignals(&project.Ips().AllSignals());
    form->selectedSignals_treeView->SetSignals(&project.SelectedSignals());
    form->triggerSignals_treeView->SetSignals(project.TriggerSignals());
    captureHandler->Init(runCapturePage, equationToolbar.get());
    equationToolbar->SetButtonsVisible(false);
}

void Halvern::WireActions()
{
    HDruneSelectionWidget* units = form->druneSelection_widget;
    druneHandler->Init(&project.Drunes(), capture.get(), form->signals_tabWidget, units->AvailableList(),
                       units->SelectedList());
    queue->Attach(actionHandler.get(), &HActionHandler::Action);
    queue->Attach(druneHandler.get(), &HDruneActionHandler::Action);
    queue->Attach(emitter.get(), &HActionEmit::Action);
    queue->Attach(units, &HDruneSelectionWidget::Action);
    queue->Attach(units->AvailableList(), &HDruneListWidget::Action);
    queue->Attach(units->SelectedList(), &HDruneListWidget::Action);
    queue->Attach(form->allSignals_treeView, &HSignalsTreeView::Action);
    queue->Attach(form->selectedSignals_treeView, &HSignalsTreeView::Action);
    queue->Attach(form->triggerSignals_treeView, &HSignalsTreeView::Action);
    queue->Attach(equationToolbar.get(), &EquationToolbar::Action);
    queue->Attach(capture.get(), &HCapture::Action);
    queue->Attach(runCapturePage, &HRunCaptureWidget::Action);
    ZarLogWidget* log = form->logging_widget;
    connect(druneHandler.get(), &HDruneActionHandler::Log, log, &ZarLogWidget::Log);
    connect(units->AvailableList(), &HDruneListWidget::Log, log, &ZarLogWidget::Log);
    connect(units->SelectedList(), &HDruneListWidget::Log, log, &ZarLogWidget::Log);
}

void Halvern::QueueInitialWidgetStates()
{
    auto* action = new HAWidgets({{HAWidgets::ProjectActions, false}, {HAWidgets::CaptureButtons, false}});
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}

void Halvern::SetUpSignalFilters()
{
    const struct
    {
        HSignalsTreeViewFilter* filter;
        HSignalsTreeView* view;
        FilterSection* section;
        QString title;
    } filters[] = {
        {allFilter, form->allSignals_treeView, form->allSignalsSection_widget, QStringLiteral("All Signals")},
        {selectedFilter, form->selectedSignals_treeView, form->selectedSignalsSection_widget,
         QStringLiteral("Selected Signals")},
        {triggerFilter, form->triggerSignals_treeView, form->triggerSignalsSection_widget,
         QStringLiteral("Trigger Signals")},
    };
    for (const auto& entry : filters) {
        entry.filter->SetTreeView(entry.view);
        if (entry.filter == triggerFilter)
            entry.filter->SetListViewOnly(true);
        auto* layout = new QVBoxLayout;
        layout->addWidget(entry.filter);
        entry.section->SetTitle(entry.title);
        entry.section->SetContentLayout(layout);
        entry.section->SetHeaderLineVisible(false);
    }
}

void Halvern::ShowSessionLog(HSession* session)
{
    if (!session)
        return;
    auto* dialog = new HSessionLogDialog(session, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &HSessionLogDialog::Log, form->logging_widget, &ZarLogWidget::Log);
    dialog->show();
}

void Halvern::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstShowHandled) {
        RestoreUiState();
        firstShowHandled = true;
    }
    if (welcomeOnShow) {
        ShowWelcomeDialogLater();
        welcomeOnShow = false;
    }
}

void Halvern::closeEvent(QCloseEvent* event)
{
    if (!exitConfirmed)
        on_action_Exit_triggered();
    if (closeCancelled) {
        event->ignore();
        return;
    }
    SaveUiState();
    event->accept();
    Q_EMIT CloseAccepted();
}

void Halvern::on_signals_tabWidget_currentChanged(int index)
{
    auto* action = new HATabWidgetChanged;
    action->previousIndex = previousTabIndex;
    action->currentIndex = index;
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, true);
    previousTabIndex = index;
}
