// The stand-in unit's own export of a signal database in its storage: the
// same CSV and VCD writers as the viewer's local export.
#pragma once

#include <QList>
#include <QString>

struct StandinSdfExportJob
{
    QString source;  // the database, a local path of the storage
    QString target;  // the file to write, with its .csv or .vcd suffix
    int rangeType = 0;  // 0 all samples; 1 visible samples, 2 range of captures, 3 range of samples
    QString ranges;     // sample numbers, "n" or "a-b", joined with ","
    int signalSelection = 0;  // 0 all; otherwise the ids below, in order
    QList<quint32> signalIds;
    int format = 0;  // 0 CSV, 1 CSV transitions only, 2 VCD
    int radix = 1;   // 0 binary, 1 hexadecimal, 2 unsigned, 3 two's complement, 4 sign bit
};

// Why the unit refuses the job as asked, before it looks at the database:
// a format, radix or range type it does not write, or, for every range type
// but all samples, a range text that is not a list of sample numbers ("n"
// or "a-b", each number at most 2^63 - 1, ReadSampleRangeText; an empty
// text is none; a range backwards is taken in order, except in a range of
// captures). Empty when it is acceptable.
QString StandinSdfExportRefusal(const StandinSdfExportJob& job);

// What the unit finds when it holds the job against the database, before
// anything is written.
enum class StandinSdfExportCheck
{
    Acceptable,
    Unreadable,  // the source is no readable signal database
    Refused,     // refused as asked, or ranges or signals the database does not have
};

// Refuses what StandinSdfExportRefusal refuses, then holds the job against
// the database: every range within its samples; in a range of captures, each
// range whole captures of it (the client turns capture numbers into their
// samples: capture k is (k - 1) x n .. k x n - 1 with n samples per capture);
// every signal id one of its signals. The reason goes to error.
StandinSdfExportCheck StandinCheckSdfExport(const StandinSdfExportJob& job, QString* error);

// Writes the export; true on success, else false with the reason in error
// (and no target left behind, an earlier file of its name kept as it was).
bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error);
