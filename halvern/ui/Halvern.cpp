// Construction, wiring and the window's own events.
#include "Halvern.h"

#include "HSyrinthWrapper.h"
#include "HWelcomeDialog.h"
#include "HalvernResources.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"
#include "halvern/HActionQueue.h"
#include "halvern/HalvernApi.h"

#include "common/AppEdition.h"
#include "common/ZarLogWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The run-capture page until its panels exist: the embedded viewer and,
// beside it, the place the trigger signals panel moves to.
QWidget* BuildRunCapturePlaceholder(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->setObjectName(QStringLiteral("control_splitter"));
    auto* controls = new QFrame(splitter);
    controls->setObjectName(QStringLiteral("captureControls_frame"));
    splitter->addWidget(controls);
    auto* status = new QFrame(splitter);
    status->setObjectName(QStringLiteral("captureStatus_frame"));
    splitter->addWidget(status);
    auto* dummy = new QFrame(splitter);
    dummy->setObjectName(QStringLiteral("dummyTriggerSignals_frame"));
    splitter->addWidget(dummy);
    auto* vertical = new QSplitter(Qt::Vertical, page);
    vertical->addWidget(splitter);
    auto* viewer = new HSyrinthWrapper(vertical);
    vertical->addWidget(viewer);
    layout->addWidget(vertical);
    return viewer;
}

}  // namespace

Halvern::Halvern(QCommandLineParser* parser, QWidget* parent)
    : QMainWindow(parent), form(std::make_unique<HalvernForm>()), parser(parser)
{
    InitHalvernResources();
    recentProjectsMenu = new HRecentProjectsMenu(&project, this);
    emitter = std::make_unique<HActionEmit>();
    capture = std::make_unique<HCapture>(&project);
    actionHandler = std::make_unique<HActionHandler>(this, &project, nullptr, nullptr, nullptr);
    queue = std::make_unique<HActionQueue>(actionHandler.get());

    form->Build(this);
    setWindowIcon(QIcon(QStringLiteral(":/resources/images/icons/HalvernIcon256x256.png")));
    QMetaObject::connectSlotsByName(this);
    AttachRecentProjectsMenu();
    {
        const QSignalBlocker blocker(form->signals_tabWidget);
        form->signals_tabWidget->setCurrentIndex(HalvernForm::SystemConfigurationTab);
    }
    recentProjectsMenu->SetLogWidget(form->logging_widget);

    BuildRunCapturePlaceholder(form->runCapture_widget);
    capture->SetSyrinthWrapper(Viewer());
    runCapturePage = form->runCapture_tab->layout()->itemAt(0)->widget();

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
    form.reset();
    delete api;
    api = nullptr;
    // The worker ends here, after the actions already queued.
    queue.reset();
    actionHandler.reset();
    capture.reset();
    emitter.reset();
}

HSyrinthWrapper* Halvern::Viewer() const
{
    return findChild<HSyrinthWrapper*>();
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
    if (HSyrinthWrapper* viewer = Viewer())
        connect(viewer, &HSyrinthWrapper::Log, log, &ZarLogWidget::Log);
    form->triggerSignalsButtons_frame->setVisible(false);
}

void Halvern::WireActions()
{
    queue->Attach(actionHandler.get(), &HActionHandler::Action);
    queue->Attach(emitter.get(), &HActionEmit::Action);
    queue->Attach(capture.get(), &HCapture::Action);
}

void Halvern::QueueInitialWidgetStates()
{
    auto* action = new HAWidgets({{HAWidgets::ProjectActions, false}, {HAWidgets::CaptureButtons, false}});
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, false);
}

void Halvern::SetUpSignalFilters() {}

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
