#include "WavePanel.h"

WavePanel::WavePanel(QWidget* parent) : QWidget(parent)
{
    UiLocker::RegisterMetaTypes();
}

WavePanel::~WavePanel() = default;

void WavePanel::Attach(SyrinthPersistentSettings* newSettings, UiLocker* newLocker, WaitCursor* newWaitCursor)
{
    settings = newSettings;
    locker = newLocker;
    waitCursor = newWaitCursor;
}

QString WavePanel::DataBase() const
{
    return QString();
}

void WavePanel::SetRemoteFileIntf(RemoteFileIntf* newRemoteFiles)
{
    remoteFiles = newRemoteFiles;
}

void WavePanel::WaitIdle() {}

void WavePanel::StopHandling()
{
    WaitIdle();
    stopped = true;
}

void WavePanel::CloseFile(bool) {}
