#include "ImportDruneRawData.h"

#include "common/ZarMsgBox.h"
#include "common/ZarRes.h"
#include "sdf/CfgFileReader.h"
#include "sdf/EncodeRawSamples.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The first coded error of a result, with its text.
qint32 RawImportFirstError(const ZarRes& res, QString* errorText)
{
    for (int i = 0; i < res.Count(); ++i) {
        const ZarResEntry& entry = res.Entry(i);
        if (entry.code != 0) {
            if (errorText)
                *errorText = entry.text;
            return qint32(entry.code);
        }
    }
    return ImportCode::Failed;
}

}  // namespace

QString ImportDruneRawData::ErrorTitle(qint32 code) const
{
    if (quint32(code) == RawImportCode::InfoFileRead || quint32(code) == RawImportCode::InfoFileInvalid)
        return ImportBase::ErrorTitle(code);
    return QStringLiteral("Import Error");
}

QString ImportDruneRawData::SdfNameOf(const QString& rawiFile)
{
    QString name = rawiFile;
    if (name.endsWith(QLatin1String(".rawi")))
        name.chop(5);
    return name + QStringLiteral(".sdf");
}

qint32 ImportDruneRawData::Prepare(const QString& rawiFile, CaptureConfigDrune& config, QString* errorText)
{
    RawDataInfo info;
    const ZarRes read = info.Read(rawiFile);
    if (read.HasError())
        return RawImportFirstError(read, errorText);
    config = CaptureConfigDrune();
    config.samplesFile = SdfNameOf(rawiFile);
    for (const RawDataInfo::Signal& signal : qAsConst(info.signalList)) {
        ProbeInfo probe;
        probe.name = signal.name;
        probe.width = qint32(std::min<quint32>(signal.width, quint32(INT_MAX)));
        config.probes.append(probe);
    }
    config.nrOfCaptures = info.nrOfCaptures;
    config.samplesPerCapture = info.samplesPerCapture;
    config.triggerPosition = info.triggerPosition;
    // A padding beyond 32 bits is damage; the encoder refuses the rows then.
    config.dataPadding = qint32(std::min<quint64>(info.signalPadding, quint64(INT_MAX)));
    config.samplingFrequency = info.samplingFrequency;
    config.crossTriggerFrequency = info.crossTriggerFrequency;
    return ImportCode::Ok;
}

qint32 ImportDruneRawData::Import(const QString& fileName, QString* sdfName, QString* errorText)
{
    sdfName->clear();
    CaptureConfigDrune config;
    const qint32 prepared = Prepare(fileName, config, errorText);
    if (prepared != 0)
        return prepared;

    EncodeRawSamples encode;
    connect(&encode, &EncodeRawSamples::QueueCmdReq, this, &ImportDruneRawData::QueueCmd);
    QTimer progress;
    progress.setInterval(100);
    connect(&progress, &QTimer::timeout, this, [this, &encode] { Q_EMIT ProgressValue(encode.Run()); });
    progress.start();
    cancelled = false;
    encoder = &encode;
    ZarRes res;
    RunAndWait([&encode, &config, &res] { res = encode.Encode(0, config); });
    encoder = nullptr;
    progress.stop();
    // The end report is on its way; take it while its receiver lives.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);

    const QString tmpName = config.samplesFile + QStringLiteral(".tmp");
    if (cancelled) {
        // A cancel that came as the encoding ended leaves its output.
        QFile::remove(tmpName);
        return ImportCode::Ok;
    }
    if (res.HasError()) {
        QFile::remove(tmpName);
        return RawImportFirstError(res, errorText);
    }
    const qint32 renamed = Rename(config.samplesFile);
    if (renamed != 0)
        return renamed;
    // The wave configuration of the database just replaced, which the new
    // signals do not fit, is set aside now and not before: until this
    // moment that database was still in place. Set aside, not deleted: it
    // is the user's layout of that database.
    if (!encode.StaleWaveConfig().isEmpty())
        CfgFileReader::SetAside(encode.StaleWaveConfig());
    *sdfName = config.samplesFile;
    return renamed;
}

// The new file takes the old one's place in one step, so that a failure
// leaves the old database as it was; the new file then goes, as a failed
// encoding's does.
qint32 ImportDruneRawData::Rename(const QString& sdfName)
{
    const QString tmpName = sdfName + QStringLiteral(".tmp");
    if (std::rename(QFile::encodeName(tmpName).constData(), QFile::encodeName(sdfName).constData()) == 0)
        return ImportCode::Ok;
    const QString why = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(tmpName);
    if (QFile::exists(sdfName)) {
        ZarMsgBox::critical(DialogParent(), QStringLiteral("Failed to .sdf File"),
                            QStringLiteral("File %1 could not be deleted.\n%2").arg(sdfName, why));
        return ImportCode::OldSdfNotRemoved;
    }
    ZarMsgBox::critical(DialogParent(), QStringLiteral("Failed to rename temprary file to .sdf File"),
                        QStringLiteral("File %1 could not be renamed to %2.\n%3").arg(tmpName, sdfName, why));
    return ImportCode::TmpNotRenamed;
}

void ImportDruneRawData::QueueCmd(ZarCmd* cmd)
{
    if (cmd && cmd->type == CcCmdEncodingStartStop::Type)
        delete cmd;
}

void ImportDruneRawData::Cancel()
{
    cancelled = true;
    // Waits until the encoding has seen it; nothing when none runs.
    if (encoder)
        encoder->Cancel();
}
