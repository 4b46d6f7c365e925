// The "Administration Panel": where an administrator works on one unit,
// with seven pages (remote files, sessions, users, disk usage, log files,
// network interfaces, system update). The unit client opens it after an
// administrator login and runs it modally; closing it logs the
// administrator out of that unit. Every unit command of the pages goes to
// the unit of the panel's administration link, never to another connected
// unit.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>
#include <QMap>

class DcCfgLink;
class DcCmd;
class QHBoxLayout;
class QListWidget;

class AdminPanel : public QDialog
{
    Q_OBJECT
public:
    enum Page { RemoteFilesPage, SessionsPage, UsersPage, DiskUsagePage, LogFilesPage, NetworkPage, UpdatePage };

    // The link is not owned and must outlive the panel.
    AdminPanel(DcCfgLink* link, QWidget* parent = nullptr);
    ~AdminPanel() override;

    // Where the unit's maintenance service listens, for the update page.
    void SetMaintenancePort(quint32 port) { maintenancePort = port; }

    QWidget* PageAt(int row) const { return pages.value(row); }
    QListWidget* PageList() const { return listWidget; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_listWidget_currentRowChanged(int currentRow);
    void on_close_pushButton_clicked();
    void MakePageList();
    void DisableListWidget();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    // A page's command, addressed to the administration link when it names
    // no link of its own.
    void ForwardCmd(DcCmd* cmd);

private:
    template <typename PageType>
    void AddPage(PageType* page, const QString& text);
    void SendDisconnect();

    DcCfgLink* link;
    quint32 maintenancePort;
    QListWidget* listWidget;
    QHBoxLayout* horizontalLayout;
    QMap<int, QWidget*> pages;
    bool disconnectSent = false;
};
