#include "CopyRawFiles.h"

#include "common/GzipDecompress.h"
#include "common/UnitExportIntf.h"
#include "common/ZarMsgBox.h"
#include "common/ZarReplaceFiles.h"
#include "common/ZarSaveFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

QString WriteFailure(const QString& target, const QString& why)
{
    return QStringLiteral("Failed to write destination file '%1'.\n%2").arg(target, why);
}

}  // namespace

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
    abortedCopy = false;
    if (aborted)
        *aborted = false;
    result = ZarRes();
    errorText.clear();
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
        *aborted = abortedCopy;
    // An abort is no failure: nothing was put in place, and no box comes.
    if (abortedCopy || !result.HasError())
        return 0;
    errorText = result.MessagesText(false);
    // The box comes once the copy is over, on this thread, after whoever
    // shows the copy's progress has put that away: never under it.
    Q_EMIT ReportingFailure();
    ZarMsgBox::critical(nullptr, QStringLiteral("Export Error"), errorText);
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
    if (destination && !sliceFailed && !abortFlag.load()) {
        QByteArray bytes;
        try {
            bytes = GzipDecompress(data, std::size_t(count));
        } catch (const std::exception& e) {
            // A damaged or truncated slice ends the copy as a failure.
            result.AddEntry(quint32(-1), QStringLiteral("Failed to unpack a slice of '%1': %2")
                                             .arg(destination->fileName(), QString::fromUtf8(e.what())),
                            ZarRes::SevError);
            sliceFailed = true;
        }
        if (!sliceFailed && destination->write(bytes) != bytes.size()) {
            result.AddEntry(quint32(-1), WriteFailure(destination->fileName(), destination->FailureText()),
                            ZarRes::SevError);
            sliceFailed = true;
        }
        // The rest of the file would only be dropped.
        if (sliceFailed && unit)
            unit->AbortUnitFileStream();
    }
    Q_EMIT Progress(qreal(progress));
}

void CopyRawFiles::CopyBody()
{
    if (!unit) {
        result.AddEntry(quint32(-1), QStringLiteral("No link to the Drune found."), ZarRes::SevError);
        return;
    }
    const QStringList unitPaths = RawFileNames(sdfPath);
    // Each copy waits under its temporary name beside its target until all
    // are whole; one that goes out of scope uncommitted removes what it
    // wrote, so the targets are touched only by the commits below.
    std::vector<std::unique_ptr<ZarSaveFile>> copies;
    for (const QString& unitPath : unitPaths) {
        if (abortFlag.load())
            break;
        const QString target = outputFolder + QLatin1Char('/') + QFileInfo(unitPath).fileName();
        auto copy = std::make_unique<ZarSaveFile>(target);
        if (!copy->open(QIODevice::WriteOnly)) {
            result.AddEntry(quint32(-1),
                            QStringLiteral("Failed to open destination file '%1'.\n%2").arg(target, copy->errorString()),
                            ZarRes::SevError);
            break;
        }
        destination = copy.get();
        sliceFailed = false;
        const ZarRes streamed = unit->StreamUnitFile(
            unitPath, [this](const char* data, qint64 count, quint32 progress) { WriteSlice(data, count, progress); });
        destination = nullptr;
        if (abortFlag.load())
            break;
        // After a slice failed, the stream only reports the abort that
        // failure asked for.
        if (!sliceFailed)
            result.AddMessages(streamed);
        QString why;
        if (!result.HasError() && !copy->Flushed(&why))
            result.AddEntry(quint32(-1), WriteFailure(target, why), ZarRes::SevError);
        if (result.HasError())
            break;
        copies.push_back(std::move(copy));
    }
    if (abortFlag.load()) {
        abortedCopy = true;
        return;
    }
    if (result.HasError() || copies.size() != std::size_t(unitPaths.size()))
        return;
    // RawFileNames gives .rawd, .rawi, .rawt; the info file goes in place
    // last, as readers open it first and read the others by what it says.
    // The earlier files wait aside until all three are in place, and come
    // back when one cannot be.
    const std::size_t order[] = {0, 2, 1};
    QStringList targets;
    for (const std::size_t index : order)
        targets << copies[index]->fileName();
    QString why;
    const bool placed = ZarReplaceSet(
        targets,
        [&copies, &order](int i, QString* failure) {
            ZarSaveFile& copy = *copies[order[i]];
            QString reason;
            if (copy.Commit(&reason))
                return true;
            *failure = WriteFailure(copy.fileName(), reason);
            return false;
        },
        &why);
    if (!placed)
        result.AddEntry(quint32(-1), why, ZarRes::SevError);
}
