// The Log Files page of the administration panel: lists the log files that
// the connected unit keeps in its log folder, downloads the chosen one into
// a temporary folder and shows it (as rich text when it looks like HTML),
// and saves a byte copy where the user asks. Unit access goes through file
// commands on DcCmdSignal.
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

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);
    void RequestUpdateLogFileComboBox(QStringList logFiles);
    void DownloadDone(QString logFilePath);
    // A download ended without text (worker to GUI thread).
    void DownloadFailed();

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

private:
    void Start(QFuture<void> future);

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
