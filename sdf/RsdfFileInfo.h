// The pointer file (extension rsdf) that names a signal database file in
// the unit's storage, so that a capture written on the unit can be found
// and opened from the local disk. An XML document:
//
//     <Root uuid="2c1a4d14-9391-11eb-a8b3-0242ac130003">
//      <fileInfo ipAddress="10.0.0.7" user="anna" filePath="HOME/cu0_dg0.sdf"/>
//     </Root>
//
// ipAddress and user are written only when set. Failures are told to the
// user with a message box (or the message channel when boxes are off).
#pragma once

#include <QHostAddress>
#include <QString>
#include <QUuid>

class RsdfFileInfo
{
public:
    // The file-type identifier.
    static const QUuid FileType;
    // A pointer file names one database in a few lines; Read refuses a
    // larger file as no pointer.
    static constexpr qint64 MaxFileBytes = qint64(1) << 20;

    RsdfFileInfo();

    // Reads a pointer file into the record. 0, or -1 when the file is
    // missing, unreadable, no XML or of another type; the fields set before
    // the failure stay.
    int Read(const QString& path);
    // Writes the record as a pointer file, replacing the file only when the
    // whole document was written. 0, or -1.
    int Write(const QString& path) const;

    QUuid Uuid() const { return uuid; }
    QHostAddress IpAddress() const { return ipAddress; }
    void SetIpAddress(const QHostAddress& address) { ipAddress = address; }
    QString User() const { return user; }
    void SetUser(const QString& name) { user = name; }
    QString FilePath() const { return filePath; }
    void SetFilePath(const QString& path) { filePath = path; }

private:
    QUuid uuid;
    QHostAddress ipAddress;
    QString user;
    QString filePath;
};
