// The viewer window's toolbar: 19 buttons and the event-type box; every
// button only sends a user action. The reload button is disabled while the
// wave list changes (feature lock UiFeatureWaveList).
#pragma once

#include "viewer/model/UiLocker.h"

#include <QHash>
#include <QObject>

class QComboBox;
class QToolBar;
class QToolButton;
class QWidget;
class UserAction;

class MainToolbar : public QObject, public UiLockTarget
{
    Q_OBJECT
public:
    // Fills the toolbar; the buttons and the box belong to it.
    explicit MainToolbar(QToolBar* toolBar);
    ~MainToolbar() override;

    void ApplyLock(UiFeatures feature, bool locked) override;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

public Q_SLOTS:
    void FileOpenClicked();
    void FileReloadClicked();
    void ExportSettingsClicked();
    void ImportSettingsClicked();
    void ExportWavesClicked();
    void AllSignalsDialog();
    void ZoomFull();
    void ZoomIn();
    void ZoomOut();
    void ZoomLast();
    void AddMarker();
    void RemoveCurrentMarker();
    void LockUnlockCurrentMarker();
    // The argument is the button's own state; the panel keeps the setting
    // and inverts it on each action.
    void SnapTransition(bool snap);
    void FindSignal();
    void FindValue();
    void GoToSample();
    void PrevEvent();
    void NexEvent();
    void FindEvent(bool forward);
    void EditSettings();
    // No button sends it; the trigger timing test is started from code.
    void RunTriggerTimingTest();

private:
    QToolButton* AddButton(QToolBar* toolBar, const QString& icon, const QString& toolTip);

    QComboBox* eventType = nullptr;
    QHash<qint32, QWidget*> featureControls;
};
