// The "System Update" page of the administration panel: the user picks an
// update file (.duf), sees its description and sends it to the unit's
// maintenance service; the unit's progress messages fill the page's log
// view, which can be saved as HTML. Before the file goes out the user is
// disconnected from the unit, and the panel freezes its page list.
#pragma once

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHostAddress>
#include <QWidget>

class DcCfgLink;
class DcCmd;
class QLineEdit;
class QPushButton;
class ZarCircularProgress;
class ZarLogWidget;

class SystemUpdateWidget : public QWidget
{
    Q_OBJECT
public:
    // The link is not owned and must outlive the page.
    SystemUpdateWidget(DcCfgLink* link, QWidget* parent = nullptr);
    ~SystemUpdateWidget() override;

    // Where the unit's maintenance service listens (4999 unless changed).
    void SetMaintenancePort(quint32 port) { maintenancePort = port; }

    // Reads the description of the file named in the path edit into the
    // log view and enables Update when it is sound.
    void ShowUpdateFileInfo();

    // Runs in a worker task: sends the file to the unit at the address.
    ZarRes RunUpdate(const QHostAddress& address, const QString& path);

    ZarLogWidget* LogView() const { return logView; }

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    void DcCmdSignal(DcCmd* cmd);
    // An update is about to start.
    void PreSystemUpdate();

public Q_SLOTS:
    void on_selectFile_pushButton_clicked();
    void on_update_pushButton_clicked();
    void on_downloadLogFile_pushButton_clicked();
    void Feedback(QString text, ZarLog::MessageType type);

private:
    void SetFileButtonsEnabled(bool enabled);
    ZarRes DisconnectUser();

    DcCfgLink* link;
    quint32 maintenancePort;
    QLineEdit* pathEdit;
    ZarCircularProgress* progress;
    QPushButton* updateButton;
    QPushButton* downloadButton;
    ZarLogWidget* logView;
};
