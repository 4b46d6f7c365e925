// Halvern's persisted settings: a QSettings made afresh for every access
// (safe from any thread), and the unit account passwords, which are kept
// apart in a file that only the user can read.
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

std::unique_ptr<QSettings> MakeHalvernSettings();

bool ReadAbsolutePaths();
void WriteAbsolutePaths(bool value);

// The list name of a signal tree: "AllSignals" (0), "SelectedSignals" (1),
// empty otherwise; the group is "SignalsLayout/" and the name.
QString SignalsListName(int listKind);
QString SignalsLayoutGroup(int listKind);
// -1 when the key is missing.
int ReadSignalViewType(int listKind);
int ReadTreeExpandState(int listKind);
void WriteSignalViewType(int listKind, int value);
void WriteTreeExpandState(int listKind, int value);

QString ReadLastProject();
void WriteLastProject(const QString& path);

// The unit account passwords, one per project mode. They have no built-in
// value: an unset password is empty, and no login is attempted with it.
namespace HAccountStore {
// The keys, as named in messages: "Accounts/DrunePassword" and
// "Accounts/ProbePassword".
QString PasswordKey(int mode);
// The file holding them (owner read and write only).
QString FilePath();
QString ReadPassword(int mode);
// False when the file cannot be written or made private.
bool WritePassword(int mode, const QString& password);
}  // namespace HAccountStore
