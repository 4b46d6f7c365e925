#include "ZarSaveFile.h"

#include <QByteArray>
#include <QSaveFile>

namespace {

// The reason of the first failure; a write that stopped part way reports
// no error of its own, so the flush is tried once more to learn why.
QString FailureText(QSaveFile& file)
{
    if (file.error() == QFileDevice::NoError || file.errorString().isEmpty() ||
        file.errorString() == QLatin1String("Unknown error"))
        file.flush();
    const QString text = file.errorString();
    return text.isEmpty() ? QStringLiteral("the file could not be written") : text;
}

}  // namespace

bool ZarSaveFile::Commit(QSaveFile& file, QString* why)
{
    if (!file.isOpen()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const QString text = FailureText(file);
        file.cancelWriting();
        // Drops the temporary file; the target is not touched.
        file.commit();
        if (why)
            *why = text;
        return false;
    }
    if (!file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

bool ZarSaveFile::WriteWhole(const QString& path, const QByteArray& bytes, QIODevice::OpenMode extra, QString* why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | extra)) {
        if (why)
            *why = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        const QString text = FailureText(file);
        file.cancelWriting();
        file.commit();
        if (why)
            *why = text;
        return false;
    }
    return Commit(file, why);
}
