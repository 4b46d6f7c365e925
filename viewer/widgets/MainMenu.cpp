#include "MainMenu.h"

#include "viewer/model/ShellActions.h"
#include "viewer/model/UserAction.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

MainMenu::MainMenu(QMenuBar* menuBar)
{
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Load Signal Database"), this, &MainMenu::FileOpenClicked);
    file->addAction(QStringLiteral("&Reload Signal Database"), this, &MainMenu::FileReloadClicked);
    file->addAction(QStringLiteral("&Close Signal Database"), this, &MainMenu::FileCloseClicked);
    file->addSeparator();
    file->addAction(QStringLiteral("&Edit settings"), this, &MainMenu::EditSettingsClicked);
    file->addAction(QStringLiteral("E&xport settings"), this, &MainMenu::ExportSettingsClicked);
    file->addAction(QStringLiteral("&Import settings"), this, &MainMenu::ImportSettingsClicked);
    file->addSeparator();
    file->addAction(QStringLiteral("&Exit"), this, &MainMenu::AppCloseClicked);

    QMenu* tools = menuBar->addMenu(QStringLiteral("&Tools"));
    QMenu* find = tools->addMenu(QStringLiteral("&Find"));
    find->addAction(QStringLiteral("Find &Next Event"), this, &MainMenu::FindNextEvent);
    find->addAction(QStringLiteral("Find &Previous Event"), this, &MainMenu::FindPreviousEvent);
    find->addAction(QStringLiteral("Find &Value"), this, &MainMenu::FindValue);
    find->addSeparator();
    find->addAction(QStringLiteral("Find &Signal"), this, &MainMenu::FindSignal);
    find->addSeparator();
    find->addAction(QStringLiteral("&Go to Sample"), this, &MainMenu::GoToSample);
    QMenu* markers = tools->addMenu(QStringLiteral("&Markers"));
    markers->addAction(QStringLiteral("&Add Marker"), this, &MainMenu::AddMarker);
    markers->addAction(QStringLiteral("&Remove Marker"), this, &MainMenu::RemoveCurrentMarker);
    markers->addAction(QStringLiteral("&Lock / Unlock Current"), this, &MainMenu::LockUnlockCurrentMarker);
    QMenu* zoom = tools->addMenu(QStringLiteral("&Zoom"));
    zoom->addAction(QStringLiteral("Zoom &In"), this, &MainMenu::ZoomIn);
    zoom->addAction(QStringLiteral("Zoom &Out"), this, &MainMenu::ZoomOut);
    zoom->addAction(QStringLiteral("Zoom &Full"), this, &MainMenu::ZoomFull);
    zoom->addAction(QStringLiteral("Zoom &Last"), this, &MainMenu::ZoomLast);

    QMenu* help = menuBar->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("&About Syrinth..."), this, &MainMenu::AboutSyrinth);
}

MainMenu::~MainMenu() = default;

void MainMenu::SetAboutHandler(std::function<void()> handler)
{
    showAbout = std::move(handler);
}

void MainMenu::ApplyLock(UiFeatures feature, bool locked)
{
    if (QAction* entry = featureEntries.value(feature))
        entry->setEnabled(!locked);
}

void MainMenu::FileOpenClicked()
{
    Q_EMIT UserActionEvent(ShellActions::OpenFileDialog());
}

void MainMenu::FileReloadClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ReloadFile());
}

void MainMenu::FileCloseClicked()
{
    Q_EMIT UserActionEvent(ShellActions::CloseFile());
}

void MainMenu::EditSettingsClicked()
{
    Q_EMIT UserActionEvent(ShellActions::EditSettings());
}

void MainMenu::ExportSettingsClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ExportSettings());
}

void MainMenu::ImportSettingsClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ImportSettings());
}

void MainMenu::AppCloseClicked()
{
    Q_EMIT UserActionEvent(ShellActions::CloseWindow());
}

void MainMenu::FindNextEvent()
{
    Q_EMIT UserActionEvent(ShellActions::FindAnyTransition(true));
}

void MainMenu::FindPreviousEvent()
{
    Q_EMIT UserActionEvent(ShellActions::FindAnyTransition(false));
}

void MainMenu::FindValue()
{
    Q_EMIT UserActionEvent(ShellActions::FindValue());
}

void MainMenu::FindSignal()
{
    Q_EMIT UserActionEvent(ShellActions::FindSignal());
}

void MainMenu::GoToSample()
{
    Q_EMIT UserActionEvent(ShellActions::GoToSample());
}

void MainMenu::AddMarker()
{
    Q_EMIT UserActionEvent(ShellActions::AddMarker());
}

void MainMenu::RemoveCurrentMarker()
{
    Q_EMIT UserActionEvent(ShellActions::RemoveCurrentMarker());
}

void MainMenu::LockUnlockCurrentMarker()
{
    Q_EMIT UserActionEvent(ShellActions::LockUnlockCurrentMarker());
}

void MainMenu::ZoomIn()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomIn());
}

void MainMenu::ZoomOut()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomOut());
}

void MainMenu::ZoomFull()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomFull());
}

void MainMenu::ZoomLast()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomLast());
}

void MainMenu::AboutSyrinth()
{
    if (showAbout) {
        showAbout();
        return;
    }
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    QMessageBox::about(nullptr, QStringLiteral("About Syrinth"),
                       version.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, version));
}
