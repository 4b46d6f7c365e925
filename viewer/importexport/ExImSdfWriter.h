// Writes chosen signals of an open signal database over a list of sample
// ranges into one CSV or VCD file: the walk that both the viewer's local
// export and the unit's own export run.
//
// CSV files number the samples of each range from 0. A VCD file's time only
// grows: the samples of each range continue where the earlier ranges ended,
// so that readers keep every range.
#pragma once

#include "ExImFileIntf.h"
#include "ExImSignalReaders.h"
#include "SampleRange.h"

#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class SdfIntf;
class SdfMergedChanges;
class SdfSignal;

class ExImSdfWriter
{
public:
    // The database is not owned; it must stay open while Run works.
    explicit ExImSdfWriter(SdfIntf* sdf = nullptr);
    ~ExImSdfWriter();
    ExImSdfWriter(const ExImSdfWriter&) = delete;
    ExImSdfWriter& operator=(const ExImSdfWriter&) = delete;

    void SetSdf(SdfIntf* database) { sdf = database; }
    // format: 0 CSV, 1 CSV of the transitions, 2 VCD; radix: 0 binary,
    // 1 hexadecimal, 2 unsigned, 3 two's complement, 4 sign bit.
    void SetOutput(int format, const QString& outputFolder, const QString& fileName, int radix,
                   bool withTimestamp = false);
    // The signals in column order; a signal listed twice is written once.
    // They are the database's own, and stay valid until Run has written
    // them (the database stays open, as Run needs it anyway).
    void SetSignals(const QVector<const SdfSignal*>& definitions);

    // Writes the ranges (checked against the database by the caller) under
    // the database's lock; a VCD's time scale is the database's time unit.
    // 0; -1 when the file cannot be created, written or put in place of the
    // target (which is then left as it was); the
    // writer's code when it cannot be opened. An abort ends the range at
    // the next sample step and skips the rest; what was written stays.
    int Run(const QList<SampleRange>& ranges, const std::atomic<bool>& abort, bool* aborted = nullptr);

    // The memory an export process holds, about: the open database, the
    // signals' records and the walk over a local file's changes, whose
    // budget (SdfMergedChanges::SetBudget) is what the signals leave of it,
    // within 32 and 128 MiB.
    static constexpr qint64 MemoryBound = qint64(256) << 20;
    static qint64 BudgetFor(int signalCount);
    // The walk's budget instead (0: BudgetFor).
    void SetMemoryBudget(qint64 bytes) { memoryBudget = bytes; }

    // Per cent of the samples of all ranges passed; any thread.
    double Progress() const;
    // The file Run writes (valid after SetOutput).
    QString FilePath();
    // Why Run could not create, write or put the file in place.
    QString ErrorText() const;

private:
    // The signal records, in column order.
    void PrepareSignals();
    // The changes of a local file, read straight from it: null for a file
    // on the unit.
    std::unique_ptr<SdfMergedChanges> MergedChanges();
    void ExportRange(ExImSignalReaders& readers, quint64 first, quint64 last, const std::atomic<bool>& abort);
    // The same walk over the changes of a local file, read a window of time
    // at a time: the cost follows the changes, the memory stays bounded.
    void ExportChanges(SdfMergedChanges& merged, quint64 first, quint64 last, const std::atomic<bool>& abort);
    void WriteAt(quint64 sampleNr);

    SdfIntf* sdf;
    ExImSettings settings;
    std::unique_ptr<ExImFileIntf> writer;
    ExImDataSignals data;
    int radix = 1;
    bool withTimestamp = false;
    qint64 memoryBudget = 0;
    QString readError;
    // The signals by their definitions, which the open database keeps (a
    // copy of a million names would cost more than the export's walk): the
    // id and width are read from there.
    std::vector<const SdfSignal*> columns;
    static quint32 WidthOf(const SdfSignal& signal);
    // Sample numbers continue across ranges (VCD) or restart (CSV).
    quint64 numberBase = 0;
    quint64 rangeFirst = 0;
    std::atomic<quint64> total{0};
    std::atomic<quint64> passed{0};
};
