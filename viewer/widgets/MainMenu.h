// The viewer window's menu bar: every entry only sends a user action (the
// About entry excepted, which shows the host program's About dialog).
#pragma once

#include "viewer/model/UiLocker.h"

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenuBar;
class UserAction;

class MainMenu : public QObject, public UiLockTarget
{
    Q_OBJECT
public:
    // Fills the menu bar; the menus and entries belong to it.
    explicit MainMenu(QMenuBar* menuBar);
    ~MainMenu() override;

    // What "&About Syrinth..." shows: the hosting program's About dialog,
    // run modally. Without one a short box names the application.
    void SetAboutHandler(std::function<void()> showAbout);

    // No entry is registered for a feature: locks leave the menu as it is.
    void ApplyLock(UiFeatures feature, bool locked) override;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void FileOpenClicked();
    void FileReloadClicked();
    void FileCloseClicked();
    void EditSettingsClicked();
    void ExportSettingsClicked();
    void ImportSettingsClicked();
    void AppCloseClicked();
    void FindNextEvent();
    void FindPreviousEvent();
    void FindValue();
    void FindSignal();
    void GoToSample();
    void AddMarker();
    void RemoveCurrentMarker();
    void LockUnlockCurrentMarker();
    void ZoomIn();
    void ZoomOut();
    void ZoomFull();
    void ZoomLast();
    void AboutSyrinth();

private:
    QHash<qint32, QAction*> featureEntries;
    std::function<void()> showAbout;
};
