// Files a user names, opened for reading. A reader that takes a file whole,
// or trusts its size, must not be given a device (/dev/zero, /dev/urandom
// read without end), a pipe (opening one for reading waits for a writer,
// with no word, for ever) or a socket. So the file is opened without
// waiting (O_NONBLOCK) and without passing it on to programs this one
// starts (O_CLOEXEC), and the opened descriptor itself is checked: the file
// checked is the file read, whatever the name leads to by then.
//
//     QFile file;
//     QString why;
//     if (!ZarOpenRegularFile(file, path, QIODevice::Text, &why))
//         return refuse(ZarWithReason("Failed to open '" + path + "'.", why));
//     // file reads path; file.fileName() is empty (it was opened by its
//     // descriptor): name the file by path.
#pragma once

#include <QIODevice>
#include <QString>

#include <sys/types.h>

class QByteArray;
class QFile;
class QFileDevice;

// What an entry of that mode (st_mode, a link's own for an entry looked at
// without following it) is instead of a regular file ("It is a pipe, not a
// regular file.", "It is a link, not a regular file."), for refusals of
// what is not one.
QString ZarNotRegularText(mode_t mode);

// True for an open regular file. False otherwise, with why naming what it
// is instead ("It is a character device, not a regular file.").
bool ZarIsRegularFile(const QFileDevice& file, QString* why = nullptr);

// Opens path for reading into file (closed before; extra adds open flags
// such as QIODevice::Text or Unbuffered) only when it is a regular file.
// False, with why: the system's reason for a file that does not open
// ("Permission denied", "No such file or directory"), or what the file is
// instead ("It is a pipe, not a regular file."); file is then closed.
bool ZarOpenRegularFile(QFile& file, const QString& path, QIODevice::OpenMode extra = QIODevice::NotOpen,
                        QString* why = nullptr);

// The whole of the regular file path, when it holds at most maxBytes bytes.
// False, with why, when it does not open as above, holds more ("It holds
// more than N bytes.", also for a file that grows while it is read) or a
// read fails (the system's reason).
bool ZarReadRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* why = nullptr,
                        QIODevice::OpenMode extra = QIODevice::NotOpen);
