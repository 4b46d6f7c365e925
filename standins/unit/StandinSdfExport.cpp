#include "StandinSdfExport.h"

#include "sdf/SdfFile.h"
#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"
#include "viewer/importexport/ExImSdfWriter.h"

#include <QFileInfo>

namespace {

// Only "all samples" ignores the range text; the other range types take
// their samples from it.
bool AllSamples(const StandinSdfExportJob& job)
{
    return job.rangeType == 0;
}

// The database opened, the samples and signals of the job read against it;
// anything it does not hold is refused before a file is written.
StandinSdfExportCheck PrepareSdfExport(const StandinSdfExportJob& job, SdfIntf& sdf, SampleRangeList& ranges,
                                       QVector<const SdfSignal*>& chosen, QString* error)
{
    const QString refusal = StandinSdfExportRefusal(job);
    if (!refusal.isEmpty()) {
        *error = refusal;
        return StandinSdfExportCheck::Refused;
    }
    if (sdf.Open(new SdfFileLocal(job.source)) != 0 || !sdf.IsOpen()) {
        *error = QStringLiteral("not a readable signal database");
        return StandinSdfExportCheck::Unreadable;
    }
    const qint64 lastSample = qint64(sdf.NrOfSamples()) - 1;
    ranges.clear();
    if (AllSamples(job)) {
        if (sdf.NrOfSamples() == 0) {
            *error = QStringLiteral("the database holds no samples");
            return StandinSdfExportCheck::Refused;
        }
        ranges.append({0, lastSample});
    } else if (job.rangeType == 2) {
        // Sample ranges that must be whole captures of the database, as the
        // client's conversion of capture numbers gives them.
        const qint64 perCapture = qint64(sdf.SamplesPerCapture());
        if (perCapture <= 0) {
            *error = QStringLiteral("ranges of captures: the database holds no captures");
            return StandinSdfExportCheck::Refused;
        }
        QList<SampleRangeEntry> parts;
        ReadSampleRangeText(job.ranges, &parts);
        for (const SampleRangeEntry& part : qAsConst(parts)) {
            const QString shown = part.single ? QString::number(part.first)
                                              : QStringLiteral("%1-%2").arg(part.first).arg(part.last);
            if (part.last > lastSample) {
                *error = QStringLiteral("range %1 of captures exceeds the last sample %2 (%3 captures)")
                             .arg(shown)
                             .arg(lastSample)
                             .arg(sdf.NrOfCaptures());
                return StandinSdfExportCheck::Refused;
            }
            if (part.first % perCapture != 0 || (part.last + 1) % perCapture != 0) {
                *error = QStringLiteral("range %1 is no whole captures of %2 samples").arg(shown).arg(perCapture);
                return StandinSdfExportCheck::Refused;
            }
            ranges.append({part.first, part.last});
        }
        ranges.Sort();
        ranges.Merge();
    } else {
        ranges.Parse(job.ranges);
    }
    if (ranges.isEmpty() || CheckSampleRanges(ranges, sdf.NrOfSamples()) != 0) {
        *error = QStringLiteral("ranges %1 exceed the last sample %2").arg(job.ranges.left(64)).arg(lastSample);
        return StandinSdfExportCheck::Refused;
    }
    chosen.clear();
    if (job.signalSelection == 0) {
        for (const SdfSignal* signal : sdf.Signals())
            chosen.append(signal);
    } else {
        for (quint32 id : job.signalIds) {
            const SdfSignal* signal = sdf.SignalById(id);
            if (!signal) {
                *error = QStringLiteral("no signal with id %1").arg(id);
                return StandinSdfExportCheck::Refused;
            }
            chosen.append(signal);
        }
    }
    return StandinSdfExportCheck::Acceptable;
}

}  // namespace

QString StandinSdfExportRefusal(const StandinSdfExportJob& job)
{
    if (job.format < 0 || job.format > 2)
        return QStringLiteral("format %1 is not one the unit writes").arg(job.format);
    if (job.radix < 0 || job.radix > 4)
        return QStringLiteral("radix %1 is not one the unit writes").arg(job.radix);
    if (job.rangeType < 0 || job.rangeType > 3)
        return QStringLiteral("range type %1 is unknown").arg(job.rangeType);
    if (AllSamples(job))
        return QString();
    // The lenient reading of the range text (an unreadable number counts as
    // 0) is the dialog's, for what a user types; a request must say what it
    // means.
    QList<SampleRangeEntry> parts;
    const QString unread = ReadSampleRangeText(job.ranges, &parts);
    if (!unread.isEmpty())
        return QStringLiteral("ranges \"%1\" of range type %2: %3").arg(job.ranges.left(64)).arg(job.rangeType).arg(unread);
    // Captures come in order; a range of them backwards names nothing.
    if (job.rangeType == 2) {
        for (const SampleRangeEntry& part : qAsConst(parts))
            if (part.last < part.first)
                return QStringLiteral("range %1-%2 of captures runs backwards").arg(part.first).arg(part.last);
    }
    return QString();
}

StandinSdfExportCheck StandinCheckSdfExport(const StandinSdfExportJob& job, QString* error)
{
    SdfIntf sdf;
    SampleRangeList ranges;
    QVector<const SdfSignal*> chosen;
    return PrepareSdfExport(job, sdf, ranges, chosen, error);
}

bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error)
{
    SdfIntf sdf;
    SampleRangeList ranges;
    QVector<const SdfSignal*> chosen;
    if (PrepareSdfExport(job, sdf, ranges, chosen, error) != StandinSdfExportCheck::Acceptable)
        return false;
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
