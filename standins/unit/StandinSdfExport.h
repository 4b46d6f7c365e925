// The stand-in unit's own export of a signal database in its storage: the
// same CSV and VCD writers as the viewer's local export.
#pragma once

#include <QList>
#include <QString>

struct StandinSdfExportJob
{
    QString source;  // the database, a local path of the storage
    QString target;  // the file to write, with its .csv or .vcd suffix
    int rangeType = 0;  // 0 all samples; 1 to 3 the ranges below
    QString ranges;     // sample numbers, "n" or "a-b", joined with ","
    int signalSelection = 0;  // 0 all; otherwise the ids below, in order
    QList<quint32> signalIds;
    int format = 0;  // 0 CSV, 1 CSV transitions only, 2 VCD
    int radix = 1;   // 0 binary, 1 hexadecimal, 2 unsigned, 3 two's complement, 4 sign bit
};

// Why the unit refuses the job as asked, before it looks at the database:
// a format, radix or range type it does not write, or a range text that is
// not a list of sample numbers ("n" or "a-b" with a <= b or b <= a, each
// number at most 2^63 - 1). Empty when it is acceptable.
QString StandinSdfExportRefusal(const StandinSdfExportJob& job);

// Writes the export; true on success, else false with the reason in error
// (and no target left behind).
bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error);
