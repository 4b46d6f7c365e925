// Whether a file that was opened for reading is a regular file. A reader
// that takes a file whole, or trusts its size, must not be given a device
// (/dev/zero, /dev/urandom read without end), a pipe or a socket: checked
// on the open file itself, so that the file checked is the file read.
#pragma once

#include <QString>

class QFile;
class QFileDevice;

// True for an open regular file. False otherwise, with why naming what it
// is instead ("It is a character device, not a regular file.").
bool ZarIsRegularFile(const QFileDevice& file, QString* why = nullptr);

// Opens the file at path for reading, without waiting (a pipe with no writer
// would block an ordinary open until one comes), and only when what was
// opened is a regular file; the check is made on the open file, so a link
// to a device is refused too. False otherwise, with file left closed and
// why telling the reason (the system's, "Permission denied", or what the
// file is instead, as ZarIsRegularFile says it).
bool ZarOpenRegularFile(QFile& file, const QString& path, QString* why = nullptr);
