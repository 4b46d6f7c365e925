// Copies the unit's three raw capture files of a database (.rawd, .rawi,
// .rawt beside it) into a local folder, slice by slice over the unit's file
// stream; each slice is inflated with GzipDecompress.
#pragma once

#include "common/ZarRes.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QFile;
class UnitExportIntf;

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

    // 0 when every file was copied, -1 after a failure (shown in an "Export
    // Error" box once the copy is over, right after ReportingFailure; the
    // files written are removed, as after an abort). The GUI thread keeps
    // serving its events while the copy runs.
    int Run(bool* aborted);
    // The collected messages of the last run.
    const ZarRes& Result() const { return result; }

Q_SIGNALS:
    void Progress(qreal percent);
    // The copy failed and its box comes next: a progress window goes now.
    void ReportingFailure();

public Q_SLOTS:
    void Abort();

private:
    void CopyBody();
    // One received slice: inflated and appended to the open destination.
    void WriteSlice(const char* data, qint64 count, quint32 progress);

    UnitExportIntf* unit;
    QString sdfPath;
    QString outputFolder;
    std::unique_ptr<QFile> destination;
    std::atomic<bool> abortFlag{false};
    ZarRes result;
};
