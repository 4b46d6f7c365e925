#include "DcUserAccounts.h"

#include "DcCfgList.h"
#include "DcErrorCodes.h"

#include "common/ZarSaveFile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Far above any real list of accounts; a larger file is refused unread.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
// The smallest account on file: two empty length-prefixed fields.
constexpr qint64 MinAccountBytes = 8;

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Permissions beyond the owner's own, as Qt reports them (the "User" flags
// mirror the owner's for the current user).
bool OthersMayRead(QFileDevice::Permissions permissions)
{
    return permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

}  // namespace

DcUserAccounts::DcUserAccounts(const QString& filePath) : filePath(filePath) {}

QString DcUserAccounts::DefaultFilePath()
{
    return DcClientFolder() + QStringLiteral("/ClientAccounts.bin");
}

DcCfgUser DcUserAccounts::At(int index) const
{
    return index >= 0 && index < accounts.size() ? accounts.at(index) : DcCfgUser();
}

ZarRes DcUserAccounts::Load(bool* present)
{
    ZarRes res;
    accounts.clear();
    QFile file(filePath);
    const bool exists = file.exists();
    if (present)
        *present = exists;
    if (!exists) {
        res.AddError(DcErr::AccountsRead, ZarRes::ErrorText(DcErr::AccountsRead).arg(filePath));
        return res;
    }
    if (OthersMayRead(file.permissions()))
        file.setPermissions(OwnerOnly);
    if (file.size() > MaxFileBytes) {
        res.AddError(DcErr::AccountsDamaged, ZarRes::ErrorText(DcErr::AccountsDamaged).arg(filePath));
        return res;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        res.AddError(DcErr::AccountsRead, ZarRes::ErrorText(DcErr::AccountsRead).arg(filePath));
        return res;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 count = 0;
    in >> magic >> version >> count;
    bool damaged = in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion
                   || qint64(count) > (file.size() - file.pos()) / MinAccountBytes;
    QList<DcCfgUser> read;
    for (quint32 i = 0; i < count && !damaged; ++i) {
        DcCfgUser user;
        in >> user.userName >> user.password;
        damaged = in.status() != QDataStream::Ok || user.userName.isEmpty() || !IsPasswordDigest(user.password);
        read.append(user);
    }
    if (damaged || !in.atEnd()) {
        res.AddError(DcErr::AccountsDamaged, ZarRes::ErrorText(DcErr::AccountsDamaged).arg(filePath));
        return res;
    }
    accounts = read;
    return res;
}

ZarRes DcUserAccounts::Save() const
{
    ZarRes res;
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    ZarSaveFile file(filePath);
    // Owner-only before the first byte goes in: the temporary file would
    // otherwise carry the process's default permissions while it fills.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly)) {
        file.cancelWriting();
        res.AddError(DcErr::AccountsWrite, ZarRes::ErrorText(DcErr::AccountsWrite).arg(filePath));
        return res;
    }
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_15);
    out << Magic << FormatVersion << quint32(accounts.size());
    for (const DcCfgUser& user : accounts)
        out << user.userName << user.password;
    // A write the stream saw fail is on the file too.
    QString why;
    if (!file.Commit(&why))
        res.AddError(DcErr::AccountsWrite,
                     ZarRes::ErrorText(DcErr::AccountsWrite).arg(filePath) + QLatin1Char('\n') + why);
    return res;
}

ZarResV<DcCfgUser> DcUserAccounts::FindUser(const QString& userName) const
{
    ZarResV<DcCfgUser> res;
    for (const DcCfgUser& user : accounts) {
        if (user.userName == userName) {
            res.value = user;
            return res;
        }
    }
    res.AddErrorCode(DcErr::NoSavedAccount);
    return res;
}

void DcUserAccounts::AddOrUpdate(const QString& userName, const QByteArray& digest)
{
    for (DcCfgUser& user : accounts) {
        if (user.userName == userName) {
            user.password = digest;
            return;
        }
    }
    DcCfgUser user;
    user.userName = userName;
    user.password = digest;
    accounts.append(user);
}

bool DcUserAccounts::Remove(const QString& userName)
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i).userName == userName) {
            accounts.removeAt(i);
            return true;
        }
    }
    return false;
}
