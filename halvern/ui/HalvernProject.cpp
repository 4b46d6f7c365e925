// Start-up, the welcome dialog, the File menu's project commands, exit and
// the window state: what the user does with the project as a whole.
#include "Halvern.h"

#include "About.h"
#include "HCommandLine.h"
#include "HOptionsDialog.h"
#include "HSaveLogFilesDialog.h"
#include "HSelectUserDialog.h"
#include "HSyrinthWrapper.h"
#include "HUiState.h"
#include "HWelcomeDialog.h"

#include "halvern/HActionQueue.h"
#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HProjectActions.h"
#include "halvern/HalvernApi.h"
#include "halvern/HalvernSettings.h"

#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

const QString ProjectFilter = QStringLiteral("Halvern Projet File (*.hvn);;All files (*.*)");
const QString UiStateGroup = QStringLiteral("UiState");

}  // namespace

void Halvern::StartUp()
{
    if (!parser)
        return;
    const bool headless = CommandLineHeadless(*parser);
    // Headless, nobody sees the log window: what went wrong (the API's
    // start, a project file refused) goes to the error output too.
    const auto echoErrors = [](const QString& text, ZarLog::MessageType type, bool) {
        if (type != ZarLog::Error && type != ZarLog::CriticalError)
            return;
        const QByteArray line = text.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    };
    if (headless)
        connect(actionHandler.get(), &HActionHandler::Log, this, echoErrors);
    if (CommandLinePortSet(*parser)) {
        api = new HalvernApi;
        connect(api, &HalvernApi::Log, form->logging_widget, &ZarLogWidget::Log);
        if (headless)
            connect(api, &HalvernApi::Log, this, echoErrors);
        queue->Attach(api, &HalvernApi::Action);
        api->StartServer(CommandLinePort(*parser));
        // A headless run is driven through its API alone: without it, the
        // program could only wait for ever, unseen.
        if (headless && !api->Running()) {
            QCoreApplication::exit(1);
            return;
        }
    }
    const QString file = CommandLineProjectFile(*parser);
    if (!file.isEmpty())
        LoadProjectFile(file, true);
    if (project.GetMode() != HalvernCfg::Undefined)
        return;
    switch (CommandLineStartMode(*parser)) {
    case StartMode::Drune:
        project.SetMode(HalvernCfg::Drune);
        UpdateWindowTitle(QString());
        ApplyProjectMode();
        break;
    case StartMode::Probe:
        project.SetMode(HalvernCfg::Probe);
        UpdateWindowTitle(QString());
        ApplyProjectMode();
        SetupProbe();
        SetUpProbeMode();
        break;
    case StartMode::Welcome:
        welcomeOnShow = true;
        break;
    }
}

QString Halvern::AskFile(bool save, const QString& caption, const QString& start, const QString& filter)
{
    if (askFile)
        return askFile(save, caption, start, filter);
    return save ? QFileDialog::getSaveFileName(nullptr, caption, start, filter)
                : QFileDialog::getOpenFileName(nullptr, caption, start, filter);
}

void Halvern::LogToProjectFile(const QString& projectFile)
{
    const QString file = projectFile.isEmpty() ? project.FileName() : projectFile;
    const QString html = HalvernCfg::HtmlFileNameOf(file);
    // A project file named .html would be its own log, which starts by
    // removing the file.
    if (!html.isEmpty() && QFileInfo(html) != QFileInfo(file))
        form->logging_widget->SetLogFile(true, html, false, 0);
}

void Halvern::QueueProjectAction(bool load, bool save, bool saveAs, bool close, const QString& file, qint32 mode,
                                 bool wait)
{
    auto* action = new HAHalvernProject;
    action->load = load;
    action->save = save;
    action->saveAs = saveAs;
    action->close = close;
    action->fileName = file;
    action->mode = mode;
    action->SetRunInGuiThread(true);
    emitter->EmitAction(action, wait);
}

void Halvern::LoadProjectFile(const QString& file, bool wait)
{
    // The log moves to the project's HTML file once the project is read
    // (LogToProject).
    project.SetFileName(file);
    QueueProjectAction(true, false, false, false, file, project.GetMode(), wait);
}

void Halvern::on_action_Load_Project_triggered()
{
    const QString start = project.FileName().isEmpty() ? ReadLastProject() : project.FileName();
    const QString file = AskFile(false, QStringLiteral("Select Project File"), start, ProjectFilter);
    if (file.isEmpty())
        return;
    PrepareProjectChange(false);
    LoadProjectFile(file, false);
}

void Halvern::on_action_Save_Project_triggered()
{
    QueueProjectAction(false, true, false, false, QString(), project.GetMode(), true);
}

void Halvern::on_action_Save_Project_As_triggered()
{
    const QString file = AskFile(true, QStringLiteral("Select Project File"), project.FileName(), ProjectFilter);
    if (file.isEmpty())
        return;
    // The log follows the project to its new name.
    LogToProjectFile(file);
    QueueProjectAction(false, false, true, false, file, project.GetMode(), true);
}

void Halvern::on_action_Close_Project_triggered()
{
    PrepareProjectChange(false);
    project.SetMode(HalvernCfg::Undefined);
    ApplyProjectMode();
    ShowWelcomeDialogLater();
}

void Halvern::on_action_Welcome_Dialog_triggered()
{
    on_action_Close_Project_triggered();
    UpdateWindowTitle(QString());
}

void Halvern::PrepareProjectChange(bool exiting)
{
    if (!project.FileName().isEmpty())
        on_action_Save_Project_triggered();
    auto* closeClients = new HCaptureAction;
    closeClients->closeSessions = true;
    closeClients->SetRunInGuiThread(true);
    emitter->EmitAction(closeClients, true);
    if (!exiting) {
        emitter->EmitAction(new HAction(HActionType::EnableFirstTab), false);
        QueueProjectAction(false, false, false, true, QString(), project.GetMode(), true);
    }
    ClearProbeFields();
}

void Halvern::ShowWelcomeDialogLater()
{
    if (welcomePending)
        return;
    welcomePending = true;
    QMetaObject::invokeMethod(this, "RunWelcomeDialog", Qt::QueuedConnection);
}

void Halvern::RunWelcomeDialog()
{
    auto* dialog = new HWelcomeDialog;
    if (dialog->exec() == QDialog::Accepted) {
        HalvernCfg::Mode recentMode = HalvernCfg::Undefined;
        const QString path = dialog->SelectedProject(&recentMode);
        if (dialog->Closed()) {
            exitConfirmed = true;
            QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection);
        } else if (dialog->SelectedMode() != HalvernCfg::Undefined) {
            project.SetMode(dialog->SelectedMode());
            UpdateWindowTitle(QString());
            ApplyProjectMode();
            if (project.IsProbeMode()) {
                SetupProbe();
                SetUpProbeMode();
            }
        } else if (!path.isEmpty()) {
            project.SetFileName(path);
            project.SetMode(recentMode);
            ApplyProjectMode();
            QueueProjectAction(true, false, false, false, path, recentMode, true);
        }
    }
    welcomePending = false;
    delete dialog;
}

void Halvern::on_action_Exit_triggered()
{
    closeCancelled = false;
    exitConfirmed = false;
    if (!closeWithoutQuestion &&
        ZarMsgBox::question(this, QStringLiteral("Are you sure you want to exit?"),
                            ZarMsgBox::Buttons(QMessageBox::Yes | QMessageBox::No)) == QMessageBox::No) {
        closeCancelled = true;
        return;
    }
    // The program ends: merged waves still being opened (their layout read
    // takes seconds for a long list) end now, before the sessions close and
    // wait for the viewer.
    if (HSyrinthWrapper* wrapper = Viewer())
        wrapper->BeginClose();
    PrepareProjectChange(true);
    exitConfirmed = true;
    close();
}

void Halvern::CloseWithoutQuestion()
{
    closeWithoutQuestion = true;
    close();
}

void Halvern::on_action_Options_triggered()
{
    HOptionsDialog dialog(this);
    dialog.exec();
}

void Halvern::on_action_Select_User_triggered()
{
    const int mode = HSelectUserDialog::AccountMode(project.GetMode());
    if (!HSelectUserDialog::Ask(project.GetMode(), this))
        return;
    // The name only: the password goes nowhere but the private file.
    form->logging_widget->Log(
        QStringLiteral("The %1 account is now '%2'.").arg(project.ModeName(), HAccountStore::ReadUser(mode)),
        ZarLog::Info, false);
    // The units' sessions are read again with it.
    if (project.GetMode() == HalvernCfg::Drune && !project.Drunes().All().isEmpty())
        emitter->EmitAction(new HAction(HActionType::DruneCheckState), false);
}

void Halvern::on_action_Save_Log_Files_triggered()
{
    HSaveLogFilesDialog dialog(&project, capture->Sessions());
    connect(&dialog, &HSaveLogFilesDialog::Log, form->logging_widget, &ZarLogWidget::Log);
    dialog.exec();
}

void Halvern::on_action_About_triggered()
{
    About dialog(this);
    dialog.exec();
}

void Halvern::SaveUiState()
{
    auto settings = MakeHalvernSettings();
    SaveWidgetStates(this, *settings, UiStateGroup);
}

void Halvern::RestoreUiState()
{
    if (stateRestored)
        return;
    int savedTab = 0;
    {
        auto settings = MakeHalvernSettings();
        RestoreWidgetStates(this, *settings, UiStateGroup, &savedTab);
    }
    stateRestored = true;
    QTabWidget* tabs = form->signals_tabWidget;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setCurrentIndex(i);
    tabs->setCurrentIndex(savedTab);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QRect current = geometry();
        move(available.x() + available.width() / 2 - current.width() / 2,
             available.y() + available.height() / 2 - current.height() / 2);
    }
}
