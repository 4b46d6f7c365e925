// The Log Files page of the administration panel: lists the log files that
// the connected unit keeps in its log folder, downloads the chosen one into
// a temporary folder and shows it (as rich text when it looks like HTML),
// and saves a byte copy where the user asks. Unit access goes through file
// commands on DcCmdSignal.
//
// A log of any size is shown without holding up the window: its last
// MaxShownBytes are read on a worker thread and handed to the view in
// pieces, one per turn of the event loop, the load's dialog up until the
// last piece is in; a longer log says how much of its beginning is not
// shown (Save Log File keeps it whole).
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "unitclient/DcCmdFiles.h"

#include <QFuture>
#include <QList>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>

class DcCmd;
class QComboBox;
class QPlainTextEdit;
class QProgressDialog;

class AdminDruneLogBrowser : public QWidget
{
    Q_OBJECT
public:
    explicit AdminDruneLogBrowser(QWidget* parent = nullptr);
    ~AdminDruneLogBrowser() override;

    // The names of the files in the unit's log folder, in the unit's order.
    ZarRes ListLogFiles(QStringList& names);
    // The unit path of a log file.
    static QString RemoteLogPath(const QString& name);
    // Where the downloaded copy of a log file is kept.
    QString LocalLogPath(const QString& name) const;
    void LoadSelectedLogFile();
    ZarRes DownloadLogFile(const QString& name);
    void SaveLogFile(const QString& target);
    bool Loading() const { return loading; }

    // What a load shows of a log: its last MaxShownBytes at most, from the
    // start of a line; rich text only when the whole file is shown.
    static constexpr qint64 MaxShownBytes = 4 * 1024 * 1024;
    // Characters the view takes per turn of the event loop.
    static constexpr int PieceChars = 128 * 1024;
    struct ShownLog
    {
        bool opened = false;
        QString text;
        bool rich = false;
        qint64 fileBytes = 0;
        qint64 skippedBytes = 0;  // of the file's beginning
    };
    static ShownLog ReadShownLog(const QString& path, qint64 maxBytes = MaxShownBytes);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);
    void RequestUpdateLogFileComboBox(QStringList logFiles);
    void DownloadDone(QString logFilePath);
    // A download ended without text (worker to GUI thread).
    void DownloadFailed();
    // What the worker read of a downloaded log (worker to GUI thread).
    void ShownLogRead(QString logFilePath, AdminDruneLogBrowser::ShownLog shown);

public Q_SLOTS:
    void Init();
    void UpdateLogFileComboBox(QStringList logFiles);
    void HandleDownloadDone(QString logFilePath);
    void on_logFile_comboBox_currentTextChanged(const QString&);
    void on_reload_pushButton_clicked();
    void on_saveLog_pushButton_clicked();
    void setVisible(bool visible) override;
    void DownloadProgress(DcProgress progress);

private Q_SLOTS:
    void EndLoad();
    void ShowLog(QString logFilePath, AdminDruneLogBrowser::ShownLog shown);

private:
    void Start(QFuture<void> future);
    // Appends the pieces of text from offset on, one per turn.
    void AppendPieces(const QString& text, int offset);

    QComboBox* logFiles;
    QPlainTextEdit* text;
    QTemporaryDir tempDir;
    QProgressDialog* loadProgress = nullptr;
    // Set from the start of a load until its text is shown (GUI thread only).
    bool loading = false;
    QString lastSaveFolder;
    QList<QFuture<void>> workers;
    // Set when the page goes: a download still waiting for the engine gives up.
    std::atomic<bool> closing{false};
};

Q_DECLARE_METATYPE(AdminDruneLogBrowser::ShownLog)
