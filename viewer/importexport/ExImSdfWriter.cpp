#include "ExImSdfWriter.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfSignal.h"

#include <QSet>

ExImSdfWriter::ExImSdfWriter(SdfIntf* sdf) : sdf(sdf)
{
    data.SetData(&settings);
}

ExImSdfWriter::~ExImSdfWriter() = default;

void ExImSdfWriter::SetOutput(int format, const QString& outputFolder, const QString& fileName, int radixCode,
                              bool timestamp)
{
    settings.Reset();
    settings.format = format;
    settings.outputFolder = outputFolder;
    settings.fileName = fileName;
    radix = radixCode;
    withTimestamp = timestamp;
    if (format == 2)
        writer = std::make_unique<ExImFileIntfVcd>();
    else
        writer = std::make_unique<ExImFileIntfCsv>();
    writer->SetData(&settings);
    writer->SetFileName(withTimestamp);
}

void ExImSdfWriter::SetSignals(const QVector<const SdfSignal*>& definitions)
{
    columns.clear();
    QSet<quint32> taken;
    for (const SdfSignal* signal : definitions) {
        if (!signal || taken.contains(signal->id))
            continue;
        taken.insert(signal->id);
        columns.append({signal->id, signal->name, quint32(qMax(0, signal->width))});
    }
}

QString ExImSdfWriter::FilePath()
{
    return writer ? writer->FilePath() : QString();
}

QString ExImSdfWriter::ErrorText() const
{
    return writer ? writer->ErrorText() : QString();
}

double ExImSdfWriter::Progress() const
{
    const quint64 all = total.load();
    return all ? double(passed.load()) / double(all) * 100.0 : 0.0;
}

void ExImSdfWriter::PrepareSignals(ExImSignalReaders& readers)
{
    settings.signalList.Clear();
    readers.Clear();
    quint32 offset = 0;
    for (const Column& column : qAsConst(columns)) {
        auto signal = std::make_unique<ExImSignal>();
        signal->name = column.name;
        signal->SetWidth(column.width);
        signal->bitOffset = offset;
        signal->radix = radix;
        offset += column.width;
        readers.Add(column.id, signal.get());
        settings.signalList.Append(std::move(signal));
    }
}

void ExImSdfWriter::WriteAt(quint64 sampleNr)
{
    writer->SetSampleNr(numberBase + sampleNr - rangeFirst);
    writer->WriteSample(&data);
}

void ExImSdfWriter::ExportRange(ExImSignalReaders& readers, quint64 first, quint64 last,
                                const std::atomic<bool>& abort)
{
    const quint64 passedBefore = passed.load();
    rangeFirst = first;
    readers.StartAll(first, last);
    quint64 position = first;
    // Every written sample is updated, written and advanced in that order:
    // the values point into the readers' rings and are formatted before the
    // readers drop them.
    if (settings.format == 0) {
        for (;;) {
            readers.UpdateAll(position);
            WriteAt(position);
            readers.AdvanceAll(position);
            quint64 next;
            if (!readers.NextChange(next) || next > last)
                next = last + 1;
            // The run up to the next change keeps the values just written.
            for (quint64 s = position + 1; s < next; ++s) {
                if ((s & 0xFFF) == 0) {
                    passed.store(passedBefore + s - first);
                    if (abort.load())
                        return;
                }
                WriteAt(s);
            }
            position = next;
            passed.store(passedBefore + qMin(position, last + 1) - first);
            if (position > last || abort.load())
                return;
        }
    }
    readers.UpdateAll(position);
    WriteAt(position);
    readers.AdvanceAll(position);
    // A VCD writes only what changes: after the first sample its walk
    // visits only the signals that change at each step, so that its cost
    // follows the changes, not the signals times the steps.
    auto* vcd = settings.format == 2 ? static_cast<ExImFileIntfVcd*>(writer.get()) : nullptr;
    std::vector<int> changed;
    if (vcd)
        readers.StartMerge();
    for (;;) {
        passed.store(passedBefore + position + 1 - first);
        if (abort.load())
            return;
        quint64 next;
        if (!(vcd ? readers.NextMerged(next) : readers.NextChange(next)) || next > last)
            break;
        position = next;
        if (vcd) {
            readers.TakeMerged(position, changed);
            writer->SetSampleNr(numberBase + position - rangeFirst);
            vcd->WriteChanges(&data, changed);
            readers.AdvanceMerged(position, changed);
        } else {
            readers.UpdateAll(position);
            WriteAt(position);
            readers.AdvanceAll(position);
        }
    }
    passed.store(passedBefore + last + 1 - first);
}

int ExImSdfWriter::Run(const QList<SampleRange>& ranges, const std::atomic<bool>& abort, bool* aborted)
{
    if (aborted)
        *aborted = false;
    if (!writer || !sdf)
        return -1;
    quint64 all = 0;
    for (const SampleRange& range : ranges)
        all += quint64(range.End() - range.first + 1);
    total.store(all);
    passed.store(0);

    const bool holdCache = false;
    sdf->Lock(holdCache);
    const quint8 level = sdf->Cursor().foldingLevel;
    sdf->SetFoldingLevel(0);
    int result = 0;
    quint64 written = 0;
    ExImSignalReaders readers;
    readers.SetSdf(sdf);
    PrepareSignals(readers);
    // The VCD's time scale: one sample is one time unit of the database.
    settings.timeUnitsPerSecond = quint64(qMax<qint64>(0, sdf->TimeUnitsPerSecond()));
    if (!writer->CanWrite())
        result = -1;
    else
        result = writer->Open(true);
    for (int i = 0; result == 0 && i < ranges.size() && !abort.load(); ++i) {
        const SampleRange& range = ranges.at(i);
        const quint64 first = quint64(range.first);
        const quint64 last = quint64(range.End());
        // Each range starts from the values in force at its first sample.
        settings.signalList.ForgetValues();
        numberBase = settings.format == 2 ? written : 0;
        ExportRange(readers, first, last, abort);
        written += last - first + 1;
    }
    if (aborted)
        *aborted = abort.load();
    // The file replaces the target only when written whole.
    if (result == 0 && !writer->Flush(written ? written - 1 : 0))
        result = -1;
    sdf->SetFoldingLevel(level);
    sdf->Unlock();
    return result;
}
