#include "ZarSaveFile.h"

#include <QByteArray>

qint64 ZarSaveFile::writeData(const char* data, qint64 len)
{
    // A write that the disk took only in part reports no error; the next
    // one, for the rest, gets the disk's refusal, which the file records.
    qint64 done = 0;
    while (done < len) {
        const qint64 written = QSaveFile::writeData(data + done, len - done);
        if (written <= 0)
            break;
        done += written;
    }
    // Bytes lost without a reason still keep the file from its target.
    if (done < len && error() == QFileDevice::NoError)
        cancelWriting();
    return done > 0 || len == 0 ? done : -1;
}

QString ZarSaveFile::FailureText()
{
    const QString text = errorString();
    return text.isEmpty() ? QStringLiteral("the file could not be written") : text;
}

bool ZarSaveFile::Commit(QString* why)
{
    if (!isOpen()) {
        if (why)
            *why = errorString();
        return false;
    }
    QString text;
    if (!Flushed(&text)) {
        cancelWriting();
        // Drops the temporary file; the target is not touched.
        QSaveFile::commit();
        if (why)
            *why = text;
        return false;
    }
    if (!QSaveFile::commit()) {
        if (why)
            *why = errorString();
        return false;
    }
    return true;
}

bool ZarSaveFile::Flushed(QString* why)
{
    if (flush() && error() == QFileDevice::NoError)
        return true;
    // A flush that the disk took in part has no reason yet: the next try for
    // the rest gets the disk's refusal.
    flush();
    *why = FailureText();
    return false;
}

bool ZarSaveFile::WriteWhole(const QString& path, const QByteArray& bytes, QIODevice::OpenMode extra, QString* why)
{
    ZarSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | extra)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    // A short write leaves its error on the file, which Commit reports.
    file.write(bytes);
    return file.Commit(why);
}

QString ZarWithReason(const QString& message, const QString& why)
{
    return why.isEmpty() ? message : message + QLatin1Char('\n') + why;
}
