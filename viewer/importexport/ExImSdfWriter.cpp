#include "ExImSdfWriter.h"

#include "sdf/SdfIntf.h"
#include "sdf/SdfMergedChanges.h"
#include "sdf/SdfSignal.h"

#include <QSet>

#include <algorithm>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    columns.reserve(size_t(definitions.size()));
    // Ids seen by number when they are numbered closely (as producers number
    // them), else in a set.
    quint32 largest = 0;
    for (const SdfSignal* signal : definitions)
        largest = signal ? qMax(largest, signal->id) : largest;
    const bool byNumber = qint64(largest) <= 4 * qint64(definitions.size()) + 1024;
    std::vector<bool> seen(byNumber ? size_t(largest) + 1 : 0, false);
    QSet<quint32> taken;
    for (const SdfSignal* signal : definitions) {
        if (!signal)
            continue;
        if (byNumber) {
            if (seen[signal->id])
                continue;
            seen[signal->id] = true;
        } else {
            if (taken.contains(signal->id))
                continue;
            taken.insert(signal->id);
        }
        columns.push_back(signal);
    }
}

quint32 ExImSdfWriter::WidthOf(const SdfSignal& signal)
{
    return quint32(qMax(0, signal.width));
}

QString ExImSdfWriter::FilePath()
{
    return writer ? writer->FilePath() : QString();
}

QString ExImSdfWriter::ErrorText() const
{
    if (!readError.isEmpty())
        return readError;
    return writer ? writer->ErrorText() : QString();
}

double ExImSdfWriter::Progress() const
{
    const quint64 all = total.load();
    return all ? double(passed.load()) / double(all) * 100.0 : 0.0;
}

void ExImSdfWriter::PrepareSignals()
{
    settings.signalList.Clear();
    quint32 offset = 0;
    for (const SdfSignal* column : columns) {
        const quint32 width = WidthOf(*column);
        ExImSignal& signal = settings.signalList.Add();
        signal.name = column->name;
        signal.SetWidth(width);
        signal.bitOffset = offset;
        signal.radix = radix;
        offset += width;
        settings.signalList.Counted(signal);
    }
}

std::unique_ptr<SdfMergedChanges> ExImSdfWriter::MergedChanges()
{
    QVector<quint32> ids;
    QVector<int> cellBytes;
    ids.reserve(int(columns.size()));
    cellBytes.reserve(int(columns.size()));
    for (const SdfSignal* column : columns) {
        ids.append(column->id);
        cellBytes.append(int((WidthOf(*column) + 7) / 8));
    }
    return sdf->MergedChanges(ids, cellBytes);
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

qint64 ExImSdfWriter::BudgetFor(int signalCount)
{
    // What the process holds of each signal beside the walk's budget: the
    // open database's definition, name and block index (some 240 bytes a
    // one-bit signal), and the export's column, the writer's code and width,
    // the walk's place in the signal's blocks and its queue entry (some 90).
    // The budget is what that leaves of the bound, so that the whole export
    // stays within it as far as the signals allow.
    constexpr qint64 PerSignal = 330;
    constexpr qint64 Most = qint64(128) << 20;
    constexpr qint64 Least = qint64(32) << 20;
    return std::clamp(MemoryBound - PerSignal * qint64(signalCount), Least, Most);
}

void ExImSdfWriter::ExportChanges(SdfMergedChanges& merged, quint64 first, quint64 last,
                                  const std::atomic<bool>& abort)
{
    const quint64 passedBefore = passed.load();
    rangeFirst = first;
    merged.Start(first, last);
    const SdfMergedChanges::Change* begin = nullptr;
    const SdfMergedChanges::Change* end = nullptr;
    ExImSignalList& list = settings.signalList;
    if (settings.format == 2) {
        // The values in force first: the $dumpvars block of the file's first
        // sample, every signal in it; a later range's first sample, a time
        // line and the signals with a value.
        auto* vcd = static_cast<ExImFileIntfVcd*>(writer.get());
        const bool dumpVars = vcd->AtFirstSample();
        bool timeLine = false;
        if (dumpVars)
            vcd->BeginDumpVars();
        while (merged.NextStart(begin, end)) {
            for (const SdfMergedChanges::Change* c = begin; c != end; ++c) {
                const uchar* value = c->value == SdfMergedChanges::NoValue ? nullptr : merged.Value(*c);
                if (dumpVars) {
                    vcd->ValueLine(int(c->column), value);
                } else if (value) {
                    if (!timeLine)
                        vcd->TimeLine(numberBase);
                    timeLine = true;
                    vcd->ValueLine(int(c->column), value);
                }
            }
        }
        if (dumpVars)
            vcd->EndDumpVars();
        writer->SetSampleNr(numberBase + 1);
        // Each sample after the range's first is written once (a time line
        // of a sample written before is not repeated).
        while (!abort.load() && merged.Next(begin, end)) {
            vcd->ChangeLines(merged, begin, end, numberBase - first);
            const quint64 time = (end - 1)->time;
            writer->SetSampleNr(numberBase + time - first + 1);
            passed.store(passedBefore + time + 1 - first);
        }
        if (!abort.load())
            passed.store(passedBefore + last + 1 - first);
        return;
    }

    // A CSV row holds every signal: each value's text is made as it comes,
    // so the row needs no value kept.
    auto* csv = static_cast<ExImFileIntfCsv*>(writer.get());
    while (merged.NextStart(begin, end)) {
        for (const SdfMergedChanges::Change* c = begin; c != end; ++c) {
            if (c->value != SdfMergedChanges::NoValue)
                csv->TakeValue(*list.At(int(c->column)), merged.Value(*c));
        }
    }
    WriteAt(first);
    quint64 written = first;  // the last row written
    // Every sample's row: the rows up to until keep the values written last.
    const auto rowsUpTo = [&](quint64 until) {
        if (settings.format != 0)
            return true;
        for (quint64 s = written + 1; s < until; ++s) {
            if ((s & 0xFFF) == 0) {
                passed.store(passedBefore + s - first);
                if (abort.load())
                    return false;
            }
            WriteAt(s);
            written = s;
        }
        return true;
    };
    bool open = false;  // the row of time at is still to be written
    quint64 at = first;
    bool going = true;
    while (going && !abort.load() && merged.Next(begin, end)) {
        for (const SdfMergedChanges::Change* c = begin; going && c != end; ++c) {
            if (!open || c->time != at) {
                if (open) {
                    WriteAt(at);
                    written = at;
                }
                going = rowsUpTo(c->time);
                open = true;
                at = c->time;
            }
            csv->TakeValue(*list.At(int(c->column)), merged.Value(*c));
        }
        passed.store(passedBefore + at - first);
    }
    if (!going || abort.load())
        return;
    if (open) {
        WriteAt(at);
        written = at;
    }
    if (rowsUpTo(last + 1))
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
    readError.clear();
    PrepareSignals();
    // The VCD's time scale: one sample is one time unit of the database.
    settings.timeUnitsPerSecond = quint64(qMax<qint64>(0, sdf->TimeUnitsPerSecond()));
    if (!writer->CanWrite())
        result = -1;
    else
        result = writer->Open(true);
    // A local file's changes are read straight from it; a file on the unit
    // goes through the database's cursor.
    const bool byChanges = result == 0 && sdf->CanMergeChanges();
    // A VCD walk by changes writes each value from the changes, by the codes
    // and widths the header left with the writer: the signal records are
    // done with before the walk's own records are made (at a million
    // signals, 56 MB).
    if (byChanges && settings.format == 2) {
        settings.signalList.Clear();
#ifdef __GLIBC__
        // Their many small pieces lie among the database's: the pages they
        // leave free go back, or the walk's records would come on top.
        malloc_trim(0);
#endif
    }
    std::unique_ptr<SdfMergedChanges> merged = byChanges ? MergedChanges() : nullptr;
    ExImSignalReaders readers;
    readers.SetSdf(sdf);
    if (merged) {
        merged->SetBudget(memoryBudget > 0 ? memoryBudget : BudgetFor(int(columns.size())));
    } else if (result == 0) {
        // Through the cursor, the values go by the signal records.
        if (settings.signalList.Count() != int(columns.size()))
            PrepareSignals();
        for (int i = 0; i < settings.signalList.Count(); ++i)
            readers.Add(columns[size_t(i)]->id, settings.signalList.At(i));
    }
    for (int i = 0; result == 0 && i < ranges.size() && !abort.load(); ++i) {
        const SampleRange& range = ranges.at(i);
        const quint64 first = quint64(range.first);
        const quint64 last = quint64(range.End());
        // Each range starts from the values in force at its first sample.
        settings.signalList.ForgetValues();
        numberBase = settings.format == 2 ? written : 0;
        if (merged)
            ExportChanges(*merged, first, last, abort);
        else
            ExportRange(readers, first, last, abort);
        written += last - first + 1;
        if (merged && merged->Failed()) {
            readError = QStringLiteral("The signal database could not be read.");
            result = -1;
        }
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
