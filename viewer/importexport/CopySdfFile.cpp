#include "CopySdfFile.h"

#include "common/GzipDecompress.h"
#include "common/UnitExportIntf.h"
#include "common/ZarSaveFile.h"
#include "sdf/SdfIntf.h"

#include <QEventLoop>
#include <QFile>
#include <QMetaObject>
#include <QtConcurrent>

#include <stdexcept>

namespace {

constexpr qint64 CopyChunkBytes = 1 << 20;

}  // namespace

CopySdfFile::CopySdfFile(UnitExportIntf* unit) : unit(unit) {}

CopySdfFile::~CopySdfFile() = default;

void CopySdfFile::SetPaths(const QString& sourcePath, const QString& targetPath)
{
    source = sourcePath;
    target = targetPath;
}

QString CopySdfFile::CfgTarget() const
{
    return SdfIntf::WaveConfigPath(target);
}

int CopySdfFile::Run(bool* aborted)
{
    abortFlag.store(false);
    errorText.clear();
    QEventLoop loop;
    int result = 0;
    QFuture<void> work = QtConcurrent::run([this, &result, &loop] {
        result = Copy();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // The quit is queued: a copy that ends before the loop runs still ends it.
    loop.exec();
    work.waitForFinished();
    if (aborted)
        *aborted = abortFlag.load();
    return result;
}

void CopySdfFile::Abort()
{
    abortFlag.store(true);
    if (unit)
        unit->AbortUnitFileStream();
}

int CopySdfFile::Copy()
{
    // Neither file replaces its target before both were written whole; the
    // files go out of scope uncommitted on every other way out, which
    // removes what they wrote.
    ZarSaveFile copy(target);
    if (!copy.open(QIODevice::WriteOnly)) {
        errorText = QStringLiteral("%1 cannot be written: %2").arg(target, copy.errorString());
        return -1;
    }
    int lastPercent = -1;
    const auto progress = [this, &lastPercent](qreal percent) {
        if (int(percent) != lastPercent) {
            lastPercent = int(percent);
            Q_EMIT Progress(percent);
        }
    };
    bool writeFailed = false;
    if (!unit) {
        QFile original(source);
        if (!original.open(QIODevice::ReadOnly)) {
            errorText = QStringLiteral("%1 cannot be read: %2").arg(source, original.errorString());
            return -1;
        }
        const qint64 size = original.size();
        qint64 done = 0;
        while (!abortFlag.load()) {
            const QByteArray chunk = original.read(CopyChunkBytes);
            if (chunk.isEmpty()) {
                if (done < size || original.error() != QFileDevice::NoError) {
                    errorText = QStringLiteral("%1 cannot be read: %2").arg(source, original.errorString());
                    return -1;
                }
                break;
            }
            if (copy.write(chunk) != chunk.size()) {
                writeFailed = true;
                break;
            }
            done += chunk.size();
            progress(size > 0 ? qreal(done) * 100.0 / qreal(size) : 100.0);
        }
    } else {
        QString damaged;
        ZarRes streamed =
            unit->StreamUnitFile(source, [&](const char* data, qint64 count, quint32 percent) {
                if (writeFailed || !damaged.isEmpty() || abortFlag.load())
                    return;
                QByteArray bytes;
                try {
                    bytes = GzipDecompress(data, std::size_t(count));
                } catch (const std::exception& e) {
                    damaged = QString::fromUtf8(e.what());
                    unit->AbortUnitFileStream();
                    return;
                }
                if (copy.write(bytes) != bytes.size()) {
                    writeFailed = true;
                    unit->AbortUnitFileStream();
                    return;
                }
                progress(qreal(qMin<quint32>(percent, 100)));
            });
        if (!abortFlag.load() && !writeFailed) {
            if (!damaged.isEmpty()) {
                errorText = QStringLiteral("%1 cannot be read: the Drune sent damaged data (%2)").arg(source, damaged);
                return -1;
            }
            if (streamed.HasError()) {
                errorText = QStringLiteral("%1 cannot be read:\n%2").arg(source, streamed.MessagesText(false));
                return -1;
            }
        }
    }
    if (abortFlag.load())
        return 0;
    QString why;
    if (writeFailed || !copy.Flushed(&why)) {
        if (why.isEmpty())
            why = copy.FailureText();
        errorText = QStringLiteral("%1 cannot be written: %2").arg(target, why);
        return -1;
    }

    ZarSaveFile cfg(CfgTarget());
    if (!cfgBytes.isEmpty()) {
        if (!cfg.open(QIODevice::WriteOnly)) {
            errorText = QStringLiteral("%1 cannot be written: %2").arg(cfg.fileName(), cfg.errorString());
            return -1;
        }
        cfg.write(cfgBytes);
        if (!cfg.Flushed(&why)) {
            errorText = QStringLiteral("%1 cannot be written: %2").arg(cfg.fileName(), why);
            return -1;
        }
    }
    if (!copy.Commit(&why)) {
        errorText = QStringLiteral("%1 cannot be written: %2").arg(target, why);
        return -1;
    }
    if (cfg.isOpen() && !cfg.Commit(&why)) {
        // Rare (both were written whole, only the rename was refused): the
        // copy stands without the configuration.
        errorText = QStringLiteral("%1 cannot be written: %2").arg(cfg.fileName(), why);
        return -1;
    }
    progress(100.0);
    return 0;
}
