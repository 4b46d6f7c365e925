#include "StandinSdfExport.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/ExImSdfWriter.h"

#include <QFileInfo>

bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error)
{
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
