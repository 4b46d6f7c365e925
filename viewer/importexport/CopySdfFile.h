// The "Sdf file" export: a copy of the open signal database under a name of
// the user's choosing, with its wave configuration file beside it
// (run.sdf and run.cfg), so that the copy opens as the viewer shows the
// original. A local database is copied as it lies; one on the unit comes
// over the unit's file stream. The configuration is handed in as bytes (the
// viewer's configuration as it shows it).
//
// Both files are written beside their targets and put in place only when
// both were written whole: a failed or aborted copy leaves earlier files of
// those names as they were and nothing half-written behind.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>

class UnitExportIntf;

class CopySdfFile : public QObject
{
    Q_OBJECT
public:
    // unit: the interface of the unit that holds the database; null for a
    // local one.
    explicit CopySdfFile(UnitExportIntf* unit = nullptr);
    ~CopySdfFile() override;

    // The database (a local path, or its path on the unit) and the target
    // path of the copy; the configuration goes beside the target under its
    // base name with ".cfg". Empty cfg bytes write no configuration file.
    void SetPaths(const QString& source, const QString& target);
    void SetCfgBytes(const QByteArray& bytes) { cfgBytes = bytes; }
    // The configuration file written beside the target.
    QString CfgTarget() const;

    // 0 when both files were put in place (or the copy was aborted: then
    // nothing was), -1 otherwise, ErrorText saying why. The work runs on a
    // background task; the calling thread serves its events meanwhile, so
    // Abort stays live.
    int Run(bool* aborted);
    // Why the last run failed: the file and the system's reason.
    QString ErrorText() const { return errorText; }

Q_SIGNALS:
    void Progress(qreal percent);

public Q_SLOTS:
    void Abort();

private:
    // The work of Run; -1 with errorText on failure.
    int Copy();

    UnitExportIntf* unit;
    QString source;
    QString target;
    QByteArray cfgBytes;
    std::atomic<bool> abortFlag{false};
    QString errorText;
};
