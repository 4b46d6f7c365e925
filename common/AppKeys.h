// Keys of the persisted settings (AppPersistentSettings) and of the run-time
// state (AppState) that more than one part of the program reads or writes.
#pragma once

#include <QString>

namespace AppKey {

// Run-time state
inline const QString ProjectPath = QStringLiteral("Project/Path");
inline const QString ProjectName = QStringLiteral("Project/Name");
inline const QString ProjectFilePath = QStringLiteral("Project/FilePath");
inline const QString DruneConnected = QStringLiteral("Drune/Connected");
inline const QString ProbeConnected = QStringLiteral("Probe/Connected");
inline const QString ProbeUsed = QStringLiteral("Probe/Used");
inline const QString IpConnected = QStringLiteral("IP/Connected");
inline const QString IpIdRead = QStringLiteral("IP/IdRead");
inline const QString IpValidId = QStringLiteral("IP/ValidId");

// Persisted settings
inline const QString VivadoPath = QStringLiteral("Vivado/Path");
inline const QString VivadoMaxThreadCount = QStringLiteral("Vivado/MaxThreadCount");
inline const QString VivadoTimeout = QStringLiteral("VivadoInt/DefaultTimeout");
inline const QString VersionReminderLast = QStringLiteral("Version/Reminder/Last");
inline const QString VersionReminderInterval = QStringLiteral("Version/Reminder/Interval");
inline const QString OnCloseConfirm = QStringLiteral("OnClose/Confirm");
inline const QString OnCloseSaveProject = QStringLiteral("OnClose/SaveProject");
inline const QString OnCloseDeleteRemoteProject = QStringLiteral("OnClose/DeleteRemoteProject");

}  // namespace AppKey
