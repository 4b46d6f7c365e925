// Writing a file whole or not at all with QSaveFile.
//
// Qt's QSaveFile::commit does not see a write that failed while the file's
// own buffer was flushed at the end (a full disk, a file size limit): it
// puts the cut file in place of the target and returns true. Commit flushes
// the buffer first and checks every outcome; on failure the temporary file
// goes and the target stays as it was.
#pragma once

#include <QIODevice>
#include <QString>

class QByteArray;
class QSaveFile;

namespace ZarSaveFile {

// Puts the file written so far in place of its target. False when any
// write failed or the file could not be put in place; why (when given)
// then receives the system's reason ("No space left on device").
bool Commit(QSaveFile& file, QString* why = nullptr);

// Writes bytes as the whole content of path (created or replaced); extra
// open flags such as QIODevice::Text. False, with the reason, when any step
// failed; the earlier file is then left as it was.
bool WriteWhole(const QString& path, const QByteArray& bytes, QIODevice::OpenMode extra = QIODevice::NotOpen,
                QString* why = nullptr);

}  // namespace ZarSaveFile
