// "Save Log Files": picks the bundle's file name and whether data files go
// in, runs the collector (HSaveLogFiles) on a pool thread with its progress
// texts, and lets Cancel abort it; the dialog stays open until the task
// has ended.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>

#include <atomic>

class HalvernCfg;
class HSessions;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ZarToggleSwitch;

class HSaveLogFilesDialog : public QDialog
{
    Q_OBJECT
public:
    HSaveLogFilesDialog(HalvernCfg* project, HSessions* sessions, QWidget* parent = nullptr);
    ~HSaveLogFilesDialog() override;

    bool Running() const { return running; }
    // The unit-management port (HDrune::ManagementPort); tests change it.
    void SetUnitPort(quint32 port) { unitPort = port; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void Feedback(QString msg);
    void reject() override;

private Q_SLOTS:
    void on_selectFile_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_save_pushButton_clicked();

private:
    enum Outcome { Saved, SavedWithErrors, NoArchive };
    void BuildForm();
    int SaveLogs(const QString& path, bool includeDataFiles);
    void SaveDone(int outcome, const QString& path);

    HalvernCfg* project;
    HSessions* sessions;
    std::atomic<bool> abort{false};
    bool running = false;
    quint32 unitPort;

    QLabel* description = nullptr;
    QLabel* warningIcon = nullptr;
    QLabel* noProject = nullptr;
    QLineEdit* fileName = nullptr;
    ZarToggleSwitch* includeDataFiles = nullptr;
    QLabel* feedback = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* saveButton = nullptr;
};
