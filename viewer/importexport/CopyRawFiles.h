// Copies the unit's three raw capture files of a database (.rawd, .rawi,
// .rawt beside it) into a local folder, slice by slice over the unit's file
// stream; each slice is inflated with GzipDecompress.
//
// The copies are written beside their targets and put in place only once
// all three were written whole, as one set (the info file last, as readers
// open it first; the earlier files set aside until all three are in place,
// and put back when one cannot be): a failed or aborted copy leaves earlier
// files of those names as they were and nothing half-written behind.
#pragma once

#include "common/ZarRes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class UnitExportIntf;
class ZarSaveFile;

class CopyRawFiles : public QObject
{
    Q_OBJECT
public:
    explicit CopyRawFiles(UnitExportIntf* unit);
    ~CopyRawFiles() override;

    void SetPaths(const QString& sdfPathOnUnit, const QString& outputFolder);
    // The three unit paths of a database path: a.b.sdf gives a.b.rawd,
    // a.b.rawi and a.b.rawt in its folder.
    static QStringList RawFileNames(const QString& sdfPathOnUnit);

    // 0 when every file was copied, or when the copy was aborted (then
    // *aborted is true); -1 after a failure (shown in an "Export Error" box
    // once the copy is over, right after ReportingFailure). After a failure
    // or an abort every target holds its earlier file (or none). The GUI
    // thread keeps serving its events while the copy runs.
    int Run(bool* aborted);
    // The collected messages of the last run.
    const ZarRes& Result() const { return result; }
    // Why the last run failed (the file and the system's reason); empty
    // after a success or an abort.
    QString ErrorText() const { return errorText; }

Q_SIGNALS:
    void Progress(qreal percent);
    // The copy failed and its box comes next: a progress window goes now.
    void ReportingFailure();

public Q_SLOTS:
    void Abort();

private:
    void CopyBody();
    // One received slice: inflated and appended to the file being written.
    void WriteSlice(const char* data, qint64 count, quint32 progress);

    UnitExportIntf* unit;
    QString sdfPath;
    QString outputFolder;
    // The copy being streamed (owned by the copy body), null between files.
    ZarSaveFile* destination = nullptr;
    // A slice could not be unpacked or written: the rest of the stream is
    // dropped.
    bool sliceFailed = false;
    std::atomic<bool> abortFlag{false};
    // The copy body stopped for an abort (before anything was put in place).
    bool abortedCopy = false;
    ZarRes result;
    QString errorText;
};
