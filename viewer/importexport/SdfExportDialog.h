// The modal "Export Waves" dialog of the viewer window and the small
// "Exporting Waves..." progress window of a running export.
//
// The dialog exports the waves of the open database as CSV (every sample,
// or the transitions only) or VCD, copies the unit's raw capture files, or
// copies the database itself with its wave configuration; which of these it
// offers is the host's choice (a mask of the format codes). It keeps its
// choices in the viewer settings, runs the task that fits the format,
// relays Abort and reports the result in a message box.
//
// An export never replaces the file the open database was imported from,
// nor the database itself: it takes the next free name ("run_1.vcd") and
// says so in the log.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CopyRawFiles;
class CopySdfFile;
class ExportSdf;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RemoteFileIntf;
class ScriptCmdHandler;
class SdfIntf;
class chSdfExportDialog;
class SyrinthPersistentSettings;
class WavesCfg;

class SdfExportProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SdfExportProgressDialog(QWidget* parent = nullptr);

Q_SIGNALS:
    void Abort();

public Q_SLOTS:
    // Shows pos as per cent; at exactly 100 the window hides for good.
    void setPos(qreal pos);
    void Clicked(bool checked = false);

private:
    QProgressBar* progressBar;
    QPushButton* abortButton;
    bool finished = false;
};

class SdfExportDialog : public QDialog
{
    Q_OBJECT
public:
    // Format codes, bit values.
    enum ExportFormat { Csv = 1, CsvTransitions = 2, Vcd = 4, RawFiles = 8, SdfCopy = 16 };
    // What a viewer offers unless its host says otherwise.
    static constexpr int DefaultFormats = Csv | CsvTransitions | Vcd | RawFiles;

    // settings: the viewer settings that keep the choices (not owned);
    // formats: the mask of the format codes offered.
    explicit SdfExportDialog(QWidget* parent = nullptr, SyrinthPersistentSettings* settings = nullptr,
                             int formats = DefaultFormats);
    ~SdfExportDialog() override;

    // The format list: the formats of the mask in the order of their codes.
    // The chosen format stays when it is still offered; otherwise the one
    // kept in the settings, else "VCD Format", else the first.
    void SetFormats(int mask);

    void SetSdfIntf(SdfIntf* database) { sdf = database; }
    void SetWavesCfg(WavesCfg* cfg) { wavesCfg = cfg; }
    void SetRemoteFileIntf(RemoteFileIntf* unit) { remoteFiles = unit; }
    void SetVisibleSamples(qint64 first, qint64 last);
    // Names the file a database was imported from in this viewer (empty
    // when it does not know); without it none is known.
    void SetImportSourceLookup(std::function<QString(const QString& database)> lookup)
    {
        importSourceOf = std::move(lookup);
    }

    int CurrentFormat() const;
    QString FileName() const;
    int RadixIndex() const;
    int RangeTypeIndex() const;
    int SignalsIndex() const;
    QString Range() const { return rangeText; }
    QString OutputFolder() const;
    bool SetFormat(int code);
    bool SetRadix(int index);
    bool SetRangeType(int index);
    bool SetFileName(const QString& name);
    bool SetOutputFolder(const QString& folder);
    bool SetRange(const QString& text);
    // The open database's path without ".sdf", with the format's suffix
    // (the next free name when that is the file the database was imported
    // from): its folder and file name go into the boxes.
    QString DefaultOutputFile();
    // Selects the named waves (all signals for an empty list) and exports,
    // as the export button does; returns when the export is over, with an
    // error entry (its text the reason) unless the file was written whole:
    // no database open, no signal to export, the ranges refused, the file
    // not writable, the export failed or was aborted.
    ZarRes ExportWaves(const QStringList& names);
    bool HasOpenDataBase() const;
    // Tells whether the viewer still has a load of a database waiting or
    // running (the window answers); without it none is.
    void SetLoadPendingCheck(std::function<bool()> check) { loadPendingCheck = std::move(check); }
    bool LoadPending() const { return loadPendingCheck && loadPendingCheck(); }
    // The script context "export_waves"; lives as long as the dialog.
    ScriptCmdHandler* ScriptContext() const;

Q_SIGNALS:
    void SdfExportProgress(short progress);
    void RequestDefaultExportFolder(QString* folder);
    // Asked by the script context: the default database of the capture
    // session, and a load of a database into the viewer (success and then
    // done set on the GUI thread).
    void RequestDefaultSdfFile(QString* sdfFile);
    void RequestLoadSdfFile(QString filePath, bool* done, bool* success);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_export_pushButton_clicked();
    void RangeChanged(QString str);
    void Abort();

private Q_SLOTS:
    void on_range_comboBox_currentIndexChanged(int index);
    void on_outputFolderBrowse_pushButton_clicked();
    void on_fileFormat_comboBox_currentIndexChanged(int index);
    void on_cancel_pushButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildForm();
    void SaveSettings();
    void RestoreSettings();
    // The export of the export button; the outcome as ExportWaves gives it.
    ZarRes Export();
    ZarRes RunExport();
    ZarRes ExportRawFiles();
    ZarRes ExportWaveData();
    ZarRes ExportSdfCopy();
    // The file an export in the chosen format writes, from the folder and
    // file name boxes; empty for raw files.
    QString TargetPath() const;
    // Moves the target off a file that the open local database stands on
    // (the file name box takes the next free name) and logs it; the
    // target, moved or not.
    QString KeepOffSource(const QString& target);
    void ShowRangeRow(int index);
    QList<struct SampleRange> SampleRanges() const;

    SyrinthPersistentSettings* settings;
    QComboBox* rangeBox = nullptr;
    QComboBox* signalsBox = nullptr;
    QComboBox* formatBox = nullptr;
    QComboBox* radixBox = nullptr;
    QLineEdit* folderEdit = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    QPushButton* exportButton = nullptr;
    QFormLayout* form = nullptr;
    QLabel* samplesLabel = nullptr;
    QLabel* rangeLabel = nullptr;
    QLineEdit* rangeEdit = nullptr;
    QString rangeText;
    QList<int> formatCodes;
    SdfIntf* sdf = nullptr;
    WavesCfg* wavesCfg = nullptr;
    RemoteFileIntf* remoteFiles = nullptr;
    qint64 firstVisible = 0;
    qint64 lastVisible = 0;
    SdfExportProgressDialog* progress = nullptr;
    CopyRawFiles* rawCopy = nullptr;
    CopySdfFile* sdfCopy = nullptr;
    ExportSdf* waveExport = nullptr;
    bool restoring = false;
    std::unique_ptr<chSdfExportDialog> scriptContext;
    std::function<bool()> loadPendingCheck;
    std::function<QString(const QString&)> importSourceOf;
};

// The window's Export action: the one export dialog of the window (made on
// first use as its child, its folder request and log relayed to the
// window's) with the panel's database, configuration, unit interface and
// visible samples, run modally.
class Syrinth;
class WavePanel;
SdfExportDialog* ExportDialogOf(Syrinth* window);
// Hands the dialog the panel's database, configuration, unit interface and
// visible samples, as before every export.
void PrepareExportDialog(SdfExportDialog* dialog, WavePanel* panel);
void ShowExportDialog(Syrinth* window, WavePanel* panel);
