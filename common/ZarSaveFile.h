// A file written whole or not at all: QSaveFile with every write checked.
//
// Qt's QSaveFile::commit does not see a write that failed while the file's
// own buffer was flushed at the end (a full disk, a file size limit), and a
// large write that the disk took only in part reports no error: commit then
// puts the cut file in place of the target and returns true. ZarSaveFile
// writes on after a partial write, so that the disk's refusal is recorded,
// and Commit flushes the buffer and checks every outcome first; on failure
// the temporary file goes and the target stays as it was.
#pragma once

#include <QSaveFile>
#include <QString>

class QByteArray;

class ZarSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

    // Puts the file written so far in place of its target. False when any
    // write failed or the file could not be put in place; why (when given)
    // then receives the system's reason ("No space left on device").
    bool Commit(QString* why = nullptr);

    // Writes bytes as the whole content of path (created or replaced); extra
    // open flags such as QIODevice::Text. False, with the reason, when any
    // step failed; the earlier file is then left as it was.
    static bool WriteWhole(const QString& path, const QByteArray& bytes,
                           QIODevice::OpenMode extra = QIODevice::NotOpen, QString* why = nullptr);

    // Whether everything written so far reached the file; false, with the
    // system's reason in why, when a write or the flush failed. The target
    // is not touched either way.
    bool Flushed(QString* why);

    // The reason of the first failure, for a caller that sees a write fail
    // (an unbuffered file meets the disk's refusal in the write itself).
    QString FailureText();

protected:
    qint64 writeData(const char* data, qint64 len) override;
};

// A failure message with the system's reason on a line of its own
// ("Failed to write to file 'x'.\nFile too large"); the message alone when
// the system gave no reason.
QString ZarWithReason(const QString& message, const QString& why);
