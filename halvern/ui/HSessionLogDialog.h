// "Remote Session Log": the capture client's HTML log of one session's IP,
// read in the background through the session's unit-client interface and
// shown in a text browser; Refresh reads it again.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>
#include <QFuture>

class HSession;
class QLabel;
class QPushButton;
class QTextBrowser;
class ZarCircularProgress;

class HSessionLogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HSessionLogDialog(HSession* session, QWidget* parent = nullptr);
    // Waits for a read still running: the task writes into the dialog.
    ~HSessionLogDialog() override;

    bool Loading() const { return indicator != nullptr; }
    ZarCircularProgress* Indicator() const { return indicator; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void ReadDone();

private Q_SLOTS:
    void on_refresh_pushButton_clicked();
    void on_close_pushButton_clicked();
    void ReadDoneHandler();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetLoading(bool loading);
    void StartRead();
    void ReadLog();
    void CenterIndicator();

    HSession* session;
    QString logText;
    QString errorText;
    ZarCircularProgress* indicator = nullptr;
    QFuture<void> task;

    QTextBrowser* browser = nullptr;
    QPushButton* refreshButton = nullptr;
    QLabel* stateLabel = nullptr;
    QPushButton* closeButton = nullptr;
};
