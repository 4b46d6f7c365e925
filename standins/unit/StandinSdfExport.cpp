#include "StandinSdfExport.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"

#include <QFileInfo>
#include <QRegularExpression>

QString StandinSdfExportRefusal(const StandinSdfExportJob& job)
{
    if (job.format < 0 || job.format > 2)
        return QStringLiteral("format %1 is not one the unit writes").arg(job.format);
    if (job.radix < 0 || job.radix > 4)
        return QStringLiteral("radix %1 is not one the unit writes").arg(job.radix);
    if (job.rangeType < 0 || job.rangeType > 3)
        return QStringLiteral("range type %1 is unknown").arg(job.rangeType);
    if (job.rangeType == 0 || job.ranges.trimmed().isEmpty())
        return QString();
    // The lenient reading of the range text (an unreadable number counts as
    // 0) is the dialog's, for what a user types; a request must say what it
    // means.
    static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    for (const QString& piece : job.ranges.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = part.match(piece);
        bool ok = match.hasMatch();
        for (int number = 1; ok && number <= 2; ++number) {
            if (match.capturedLength(number) > 0)
                match.captured(number).toLongLong(&ok);
        }
        if (!ok)
            return QStringLiteral("ranges %1: \"%2\" is no sample number or range")
                .arg(job.ranges.left(64), piece.left(32));
    }
    return QString();
}

bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error)
{
    const QString refusal = StandinSdfExportRefusal(job);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    SdfIntf sdf;
    if (sdf.Open(new SdfFileLocal(job.source)) != 0 || !sdf.IsOpen()) {
        *error = QStringLiteral("not a readable signal database");
        return false;
    }
    SampleRangeList ranges;
    if (job.rangeType == 0 || job.ranges.trimmed().isEmpty()) {
        if (sdf.NrOfSamples() == 0) {
            *error = QStringLiteral("the database holds no samples");
            return false;
        }
        ranges.append({0, qint64(sdf.NrOfSamples()) - 1});
    } else {
        ranges.Parse(job.ranges);
    }
    if (ranges.isEmpty() || CheckSampleRanges(ranges, sdf.NrOfSamples()) != 0) {
        *error = QStringLiteral("ranges %1 exceed the last sample %2")
                     .arg(job.ranges.left(64))
                     .arg(qint64(sdf.NrOfSamples()) - 1);
        return false;
    }
    QVector<const SdfSignal*> chosen;
    if (job.signalSelection == 0) {
        for (const SdfSignal* signal : sdf.Signals())
            chosen.append(signal);
    } else {
        for (quint32 id : job.signalIds) {
            const SdfSignal* signal = sdf.SignalById(id);
            if (!signal) {
                *error = QStringLiteral("no signal with id %1").arg(id);
                return false;
            }
            chosen.append(signal);
        }
    }
    const QFileInfo target(job.target);
    ExImSdfWriter writer(&sdf);
    writer.SetOutput(job.format, target.absolutePath(), target.fileName(), job.radix);
    writer.SetSignals(chosen);
    const std::atomic<bool> never{false};
    const int result = writer.Run(ranges, never);
    // The writer replaces the target only with a file written whole: a
    // failure leaves an earlier export there as it was.
    if (result != 0) {
        *error = QStringLiteral("could not write %1 (%2)").arg(target.fileName()).arg(result);
        return false;
    }
    return true;
}
