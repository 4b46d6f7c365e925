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

// The unit accounts, one per project mode (Tools > Select User sets them).
// The passwords have no built-in value: an unset password is empty, and no
// login is attempted with it. The user names default to the mode's account
// ("admin" in Drune mode, "user" in Probe mode).
namespace HAccountStore {
// The keys, as named in messages: "Accounts/DrunePassword" and
// "Accounts/ProbePassword"; "Accounts/DruneUser" and "Accounts/ProbeUser".
QString PasswordKey(int mode);
QString UserKey(int mode);
// The file holding them (owner read and write only).
QString FilePath();
QString ReadPassword(int mode);
// The stored user name, else the mode's default account; empty for a mode
// without accounts.
QString ReadUser(int mode);
QString DefaultUser(int mode);
// False when the file cannot be written or made private.
bool WritePassword(int mode, const QString& password);
// Both at once; false (and nothing changed) for a mode without accounts, an
// empty user name or a file that cannot be written.
bool WriteAccount(int mode, const QString& user, const QString& password);
}  // namespace HAccountStore
