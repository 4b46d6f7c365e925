// What the viewer's exports need of the connected unit: streaming a file of
// its storage (the raw capture files) and an export that the unit writes
// itself, each with its abort. The unit interface implements it, so that
// the viewer reaches the unit without linking the unit client.
#pragma once

#include "ZarRes.h"

#include <QList>
#include <QString>

#include <functional>

class UnitExportIntf
{
public:
    // What the unit exports of a database.
    struct SdfExportChoice
    {
        int rangeType = 0;        // 0 all samples, 1 visible, 2 range of captures, 3 range of samples
        QString ranges;           // "n" or "a-b", joined with ","
        int signalSelection = 0;  // 0 all, 1 visible, 2 selected
        QList<quint32> signalIds;
        int format = 0;  // 0 CSV, 1 CSV transitions only, 2 VCD
        int radix = 0;   // 0 binary, 1 hexadecimal, 2 unsigned, 3 two's complement, 4 sign bit
    };
    // One received slice on the calling thread: its bytes (a complete zlib
    // or gzip stream) and the unit's progress value.
    using SliceHandler = std::function<void(const char* data, qint64 count, quint32 progress)>;
    using ProgressHandler = std::function<void(short percent)>;

    virtual ~UnitExportIntf() = default;

    virtual ZarRes StreamUnitFile(const QString& path, const SliceHandler& handler) = 0;
    virtual ZarRes AbortUnitFileStream() = 0;
    // The unit exports the database into a file of its own, which is then
    // copied to targetPath (with the unit file's suffix when the target's
    // differs; 0x90090004 as a Warning when an old target could not be
    // replaced) and removed on the unit. progress gets the unit's reports
    // on the calling thread; aborted whether the unit aborted.
    virtual ZarRes ExportSdfOnUnit(const QString& sdfPath, const QString& targetPath, const SdfExportChoice& choice,
                                   const ProgressHandler& progress, bool* aborted) = 0;
    virtual ZarRes AbortSdfExportOnUnit() = 0;
};
