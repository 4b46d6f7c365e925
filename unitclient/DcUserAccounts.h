// The user accounts saved on this computer (ClientAccounts.bin in the
// per-user folder): per account the user name and the password digest, so
// that a login can be repeated without typing the password again.
//
// A digest is as good as the password for logging in to a unit, so the file
// is written atomically and readable by its owner only, and no digest is
// ever logged, shown or exported. File format: a QDataStream (Qt 5.15) of
// the magic "ZCAB", the format version, the account count and per account
// the user name and the digest.
#pragma once

#include "DcCfg.h"

#include "common/ZarRes.h"

#include <QList>
#include <QString>

class DcUserAccounts
{
public:
    static constexpr quint32 Magic = 0x5A434142;  // "ZCAB"
    static constexpr quint32 FormatVersion = 1;

    // ClientAccounts.bin in the per-user folder, unless given.
    explicit DcUserAccounts(const QString& filePath = DefaultFilePath());

    static QString DefaultFilePath();
    QString FilePath() const { return filePath; }

    int Count() const { return accounts.size(); }
    // The account at the index; an empty account outside the list.
    DcCfgUser At(int index) const;

    // Reads the file; present tells whether it exists. A missing file and a
    // read or format error are reported in the result, and leave no
    // account. A file that others may read is made owner-only again.
    ZarRes Load(bool* present = nullptr);
    // Writes every account atomically with owner-only permissions.
    ZarRes Save() const;

    // The saved account of that user name; 0x80020007 when there is none.
    ZarResV<DcCfgUser> FindUser(const QString& userName) const;
    // Adds the account or replaces the digest of the one with its name.
    void AddOrUpdate(const QString& userName, const QByteArray& digest);
    // False when there was no such account.
    bool Remove(const QString& userName);

private:
    QString filePath;
    QList<DcCfgUser> accounts;
};
