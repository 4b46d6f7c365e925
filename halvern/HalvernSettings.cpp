#include "HalvernSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString organisation = QStringLiteral("ZARNITH Labs");
const QString application = QStringLiteral("Halvern");

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Creates the account file with owner-only permissions before anything is
// written to it, and takes away any wider permissions it was given since:
// QSettings keeps the permissions of an existing file when it rewrites it.
bool MakePrivate(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::unique_ptr<QSettings> MakeHalvernSettings()
{
    return std::make_unique<QSettings>(organisation, application);
}

bool ReadAbsolutePaths()
{
    return MakeHalvernSettings()->value(QStringLiteral("AbsolutePaths"), false).toBool();
}

void WriteAbsolutePaths(bool value)
{
    MakeHalvernSettings()->setValue(QStringLiteral("AbsolutePaths"), value);
}

QString SignalsListName(int listKind)
{
    switch (listKind) {
    case 0:
        return QStringLiteral("AllSignals");
    case 1:
        return QStringLiteral("SelectedSignals");
    default:
        return QString();
    }
}

QString SignalsLayoutGroup(int listKind)
{
    return QStringLiteral("SignalsLayout/") + SignalsListName(listKind);
}

int ReadSignalViewType(int listKind)
{
    return MakeHalvernSettings()->value(SignalsLayoutGroup(listKind) + QStringLiteral("/SignalViewType"), -1).toInt();
}

int ReadTreeExpandState(int listKind)
{
    return MakeHalvernSettings()->value(SignalsLayoutGroup(listKind) + QStringLiteral("/TreeExpandState"), -1).toInt();
}

void WriteSignalViewType(int listKind, int value)
{
    MakeHalvernSettings()->setValue(SignalsLayoutGroup(listKind) + QStringLiteral("/SignalViewType"), value);
}

void WriteTreeExpandState(int listKind, int value)
{
    MakeHalvernSettings()->setValue(SignalsLayoutGroup(listKind) + QStringLiteral("/TreeExpandState"), value);
}

QString ReadLastProject()
{
    return MakeHalvernSettings()->value(QStringLiteral("Project/last")).toString();
}

void WriteLastProject(const QString& path)
{
    MakeHalvernSettings()->setValue(QStringLiteral("Project/last"), path);
}

namespace HAccountStore {

namespace {

// The account of a mode: its two keys and its default user; null for a
// mode without accounts.
struct AccountKeys
{
    const char* password;
    const char* user;
    const char* defaultUser;
};

const AccountKeys* KeysOf(int mode)
{
    static const AccountKeys drune{"Accounts/DrunePassword", "Accounts/DruneUser", "admin"};
    static const AccountKeys probe{"Accounts/ProbePassword", "Accounts/ProbeUser", "user"};
    return mode == 1 ? &drune : mode == 2 ? &probe : nullptr;
}

}  // namespace

QString PasswordKey(int mode)
{
    const AccountKeys* keys = KeysOf(mode);
    return keys ? QString::fromLatin1(keys->password) : QString();
}

QString UserKey(int mode)
{
    const AccountKeys* keys = KeysOf(mode);
    return keys ? QString::fromLatin1(keys->user) : QString();
}

QString DefaultUser(int mode)
{
    const AccountKeys* keys = KeysOf(mode);
    return keys ? QString::fromLatin1(keys->defaultUser) : QString();
}

QString FilePath()
{
    // Beside the program's other settings, in a file of its own.
    const QString settingsFile = MakeHalvernSettings()->fileName();
    return QFileInfo(settingsFile).absolutePath() + QStringLiteral("/HalvernAccounts.conf");
}

QString ReadPassword(int mode)
{
    const QString key = PasswordKey(mode);
    const QString path = FilePath();
    if (key.isEmpty() || !QFile::exists(path))
        return QString();
    // A file that others may read is made private before it is used.
    if ((QFile::permissions(path) & ~(ownerOnly | QFile::ReadUser | QFile::WriteUser)) != 0)
        MakePrivate(path);
    QSettings store(path, QSettings::IniFormat);
    return store.value(key).toString();
}

QString ReadUser(int mode)
{
    const QString key = UserKey(mode);
    const QString path = FilePath();
    if (key.isEmpty() || !QFile::exists(path))
        return DefaultUser(mode);
    QSettings store(path, QSettings::IniFormat);
    const QString user = store.value(key).toString();
    return user.isEmpty() ? DefaultUser(mode) : user;
}

namespace {

bool WriteValues(const QList<QPair<QString, QString>>& values)
{
    const QString path = FilePath();
    if (!MakePrivate(path))
        return false;
    {
        QSettings store(path, QSettings::IniFormat);
        for (const auto& value : values)
            store.setValue(value.first, value.second);
        store.sync();
        if (store.status() != QSettings::NoError)
            return false;
    }
    return MakePrivate(path);
}

}  // namespace

bool WritePassword(int mode, const QString& password)
{
    const QString key = PasswordKey(mode);
    return !key.isEmpty() && WriteValues({{key, password}});
}

bool WriteAccount(int mode, const QString& user, const QString& password)
{
    const QString key = PasswordKey(mode);
    if (key.isEmpty() || user.trimmed().isEmpty())
        return false;
    return WriteValues({{UserKey(mode), user.trimmed()}, {key, password}});
}

}  // namespace HAccountStore
