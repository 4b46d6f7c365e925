// The small dialogs of the remote file browser: the confirmation that lists
// the paths an operation will touch, and the progress of a download and of
// a delete.
#pragma once

#include "unitclient/DcCmdFiles.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;

class RemoteFileSelectionDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoteFileSelectionDialog(QWidget* parent = nullptr);

    void SetDescription(const QString& text);
    // One line per path, in list order.
    void SetFileList(const QStringList& paths);
    bool IsContinued() const { return continued; }

private Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_continue_pushButton_clicked();

private:
    QLabel* description;
    QTextEdit* fileList;
    bool continued = false;
};

class RemoteFileDownloadProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoteFileDownloadProgressDialog(QWidget* parent = nullptr);

    // The overall row shows only for more than one file.
    void SetOverallRange(int min, int max);
    void SetOverallProgress(int value);
    void SetFileProgress(int value);
    void SetStatus(const QString& text);

Q_SIGNALS:
    void CancelDownload();

public Q_SLOTS:
    void FileProgress(DcProgress progress);

private Q_SLOTS:
    void on_cancel_pushButton_clicked();

private:
    QLabel* overallLabel;
    QProgressBar* overall;
    QProgressBar* file;
    QLabel* status;
};

class RemoteFileDeleteProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RemoteFileDeleteProgressDialog(QWidget* parent = nullptr);

    void SetRange(int min, int max);
    void SetProgress(int value);
    void SetStatus(const QString& text);

private:
    QProgressBar* progress;
    QLabel* status;
};
