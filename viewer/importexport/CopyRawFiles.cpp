#include "CopyRawFiles.h"

#include "common/GzipDecompress.h"
#include "common/UnitExportIntf.h"
#include "common/ZarMsgBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <stdexcept>

CopyRawFiles::CopyRawFiles(UnitExportIntf* unit) : unit(unit) {}

CopyRawFiles::~CopyRawFiles() = default;

void CopyRawFiles::SetPaths(const QString& sdfPathOnUnit, const QString& folder)
{
    sdfPath = sdfPathOnUnit;
    outputFolder = folder;
}

QStringList CopyRawFiles::RawFileNames(const QString& sdfPathOnUnit)
{
    const int slash = sdfPathOnUnit.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash >= 0 ? sdfPathOnUnit.left(slash) : QString();
    const QString base = QFileInfo(sdfPathOnUnit).completeBaseName();
    const QString stem = slash >= 0 ? folder + QLatin1Char('/') + base : base;
    return {stem + QStringLiteral(".rawd"), stem + QStringLiteral(".rawi"), stem + QStringLiteral(".rawt")};
}

int CopyRawFiles::Run(bool* aborted)
{
    abortFlag.store(false);
    if (aborted)
        *aborted = false;
    result = ZarRes();
    std::atomic<bool> done{false};
    QFuture<void> work = QtConcurrent::run([this, &done] {
        CopyBody();
        done.store(true);
    });
    while (!done.load()) {
        QCoreApplication::processEvents();
        QThread::usleep(1);
    }
    work.waitForFinished();
    // The last slices' progress, queued from the copy.
    QCoreApplication::processEvents();
    if (aborted)
        *aborted = abortFlag.load();
    if (!result.HasError())
        return 0;
    // The box comes once the copy is over, on this thread, after whoever
    // shows the copy's progress has put that away: never under it.
    Q_EMIT ReportingFailure();
    ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), result.MessagesText(false));
    return -1;
}

void CopyRawFiles::Abort()
{
    abortFlag.store(true);
    if (unit)
        unit->AbortUnitFileStream();
}

void CopyRawFiles::WriteSlice(const char* data, qint64 count, quint32 progress)
{
    if (destination && destination->isOpen() && !result.HasError()) {
        try {
            const QByteArray bytes = GzipDecompress(data, std::size_t(count));
            if (destination->write(bytes) != bytes.size())
                result.AddEntry(quint32(-1), QStringLiteral("Failed to write destination file '%1'.\n%2")
                                                 .arg(destination->fileName(), destination->errorString()),
                                ZarRes::SevError);
        } catch (const std::exception& e) {
            // A damaged or truncated slice ends the copy as a failure.
            result.AddEntry(quint32(-1), QStringLiteral("Failed to unpack a slice of '%1': %2")
                                             .arg(destination->fileName(), QString::fromUtf8(e.what())),
                            ZarRes::SevError);
            if (unit)
                unit->AbortUnitFileStream();
        }
    }
    Q_EMIT Progress(qreal(progress));
}

void CopyRawFiles::CopyBody()
{
    QStringList written;
    if (!unit) {
        result.AddEntry(quint32(-1), QStringLiteral("No link to the Drune found."), ZarRes::SevError);
    } else {
        for (const QString& unitPath : RawFileNames(sdfPath)) {
            const QString target = outputFolder + QLatin1Char('/') + QFileInfo(unitPath).fileName();
            written << target;
            destination = std::make_unique<QFile>(target);
            if (destination->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const ZarRes streamed = unit->StreamUnitFile(
                    unitPath, [this](const char* data, qint64 count, quint32 progress) { WriteSlice(data, count, progress); });
                result.AddMessages(streamed);
            } else {
                result.AddEntry(quint32(-1), QStringLiteral("Failed to open destination file '%1'.").arg(target),
                                ZarRes::SevError);
            }
            if (destination->isOpen() && !destination->flush())
                result.AddEntry(quint32(-1),
                                QStringLiteral("Failed to write destination file '%1'.\n%2")
                                    .arg(target, destination->errorString()),
                                ZarRes::SevError);
            destination->close();
            destination.reset();
            if (result.HasError())
                break;
        }
    }
    if (abortFlag.load() || result.HasError()) {
        for (const QString& path : qAsConst(written))
            QFile::remove(path);
    }
}
