// Whether a file that was opened for reading is a regular file. A reader
// that takes a file whole, or trusts its size, must not be given a device
// (/dev/zero, /dev/urandom read without end), a pipe or a socket: checked
// on the open file itself, so that the file checked is the file read.
#pragma once

#include <QString>

class QFileDevice;

// True for an open regular file. False otherwise, with why naming what it
// is instead ("It is a character device, not a regular file.").
bool ZarIsRegularFile(const QFileDevice& file, QString* why = nullptr);
