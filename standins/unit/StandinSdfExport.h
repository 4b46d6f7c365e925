// The stand-in unit's own export of a signal database in its storage: the
// same CSV and VCD writers as the viewer's local export.
#pragma once

#include <QList>
#include <QString>

struct StandinSdfExportJob
{
    QString source;  // the database, a local path of the storage
    QString target;  // the file to write, with its .csv or .vcd suffix
    int rangeType = 0;  // 0 all samples; otherwise the ranges below
    QString ranges;     // sample numbers, "n" or "a-b", joined with ","
    int signalSelection = 0;  // 0 all; otherwise the ids below, in order
    QList<quint32> signalIds;
    int format = 0;  // 0 CSV, 1 CSV transitions only, 2 VCD
    int radix = 1;
};

// Writes the export; true on success, else false with the reason in error
// (and no target left behind).
bool StandinWriteSdfExport(const StandinSdfExportJob& job, QString* error);
