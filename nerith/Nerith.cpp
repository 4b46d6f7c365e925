#include "Nerith.h"

#include "NerithCmd.h"
#include "NerithCodes.h"
#include "NerithDockManager.h"
#include "NerithSettings.h"
#include "ui_Nerith.h"

#include "common/ZarMsgBox.h"
#include "common/ZarStyle.h"
#include "viewer/widgets/Syrinth.h"

#include <qtadvanceddocking/DockManager.h>

#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <QTimer>

// Resources of static libraries are linked only when named; the macros
// must stand outside any namespace.
static void InitNerithResources()
{
    Q_INIT_RESOURCE(NerithResources);
    // The shared style sheet and the viewer's pictures (the About logo).
    Q_INIT_RESOURCE(SyrinthResources);
}

Nerith::Nerith(const NerithOptions& options, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::Nerith), options(options)
{
    InitNerithResources();
    ui->setupUi(this);
    // The style sheet shared by all programs.
    qApp->setStyleSheet(StyleSheetText(QStringLiteral(":resources/styles/default_style_linux.qss")));

    // Before the manager exists: it reads them as it builds itself. The
    // library compresses its layout bytes by default; that stays.
    ads::CDockManager::setConfigFlag(ads::CDockManager::XmlAutoFormattingEnabled, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::RetainTabSizeWhenCloseButtonHidden, true);
    // Takes the place of the form's central widget.
    dockManager = new ads::CDockManager(this);

    // The size the window was left at, before it is shown: a project's
    // layout opens at the sizes it was saved with only in a window of the
    // size it was saved in.
    const QByteArray geometry = NerithSettings::WindowGeometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);

    manager = std::make_unique<NerithDockManager>(dockManager, ui->menuView);
    connect(manager.get(), &NerithDockManager::ProjectFileLoaded, this, &Nerith::UpdateTitle);
    QTimer::singleShot(1, this, &Nerith::CheckArguments);
}

Nerith::~Nerith()
{
    // The tabs go while the docking library's manager still exists.
    manager.reset();
    delete ui;
}

bool Nerith::Send(NerithCmd& cmd)
{
    ZarRes res = manager->Handle(cmd);
    if (!res.HasError())
        return true;
    ShowErrors(res);
    return false;
}

void Nerith::ShowErrors(ZarRes& res)
{
    ZarMsgBox::critical(this, res.MessagesText(true), QMessageBox::Ok);
}

void Nerith::SendProjectFile(bool NerithCmd::*operation)
{
    NerithCmd cmd;
    cmd.*operation = true;
    Send(cmd);
}

void Nerith::on_actionLoad_Project_or_Waves_triggered()
{
    SendProjectFile(&NerithCmd::load);
}

void Nerith::on_actionSave_Project_triggered()
{
    SendProjectFile(&NerithCmd::save);
}

void Nerith::on_actionSave_Project_As_triggered()
{
    SendProjectFile(&NerithCmd::saveAs);
}

void Nerith::on_actionClose_Project_triggered()
{
    SendProjectFile(&NerithCmd::close);
}

void Nerith::on_actionExit_triggered()
{
    close();
}

void Nerith::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Hidden, not closed: a closed floating tab would be a tab the user
    // closed. With them hidden the window is the last one shown, and its
    // close ends the event loop.
    if (!event->isAccepted())
        return;
    NerithSettings::SetWindowGeometry(saveGeometry());
    // The program ends: a tab still opening a database ends the open now,
    // rather than once its viewer is deleted after the event loop.
    for (Syrinth* viewer : findChildren<Syrinth*>())
        viewer->BeginClose();
    dockManager->hideManagerAndFloatingWidgets();
    // And the program ends, whatever the window manager makes of the
    // floating windows (under some they count as windows of their own, and
    // the program ran on until killed). Only from a running event loop: a
    // quit asked for outside one would end the next loop at its start.
    if (QThread::currentThread()->loopLevel() > 0)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void Nerith::CheckArguments()
{
    bool loaded = false;
    if (options.projectGiven && !NerithDockManager::OpensFile(options.project)) {
        // The user named a file to open: one that Nerith cannot open is
        // refused aloud rather than left for an empty tab.
        ZarRes res;
        res.AddEntry(NerithCode::NotProjectOrWaves,
                     NerithCodeText(NerithCode::NotProjectOrWaves, options.project), ZarRes::SevError);
        ShowErrors(res);
    } else if (options.projectGiven) {
        NerithCmd cmd;
        cmd.load = true;
        cmd.fileName = options.project;
        loaded = Send(cmd);
    }
    if (!loaded) {
        NerithCmd cmd;
        cmd.type = NerithCmdType::CloseProject;
        Send(cmd);
    } else if (dockManager->dockWidgetsMap().isEmpty()) {
        // A file of another suffix, or a project without tabs: the window
        // still starts with a tab, under the title the load gave it.
        manager->Config().CloseAllTabs(true);
    }
}

void Nerith::UpdateTitle(QString fileName)
{
    setWindowTitle(fileName.isEmpty() ? QStringLiteral("Nerith")
                                      : QStringLiteral("Nerith") + QStringLiteral(" - %1").arg(fileName));
}
