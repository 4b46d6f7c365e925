// The unit recovery dialog, "Drune Recovery": reaching a unit that the
// ordinary connection no longer reaches. It lists every link of the client
// configuration, finds the units whose maintenance service answers
// (emergency discovery) and restarts the software of, reboots or shuts down
// a unit that answered, with administrator credentials asked for each
// action (EmergencyLogin). While it runs, the unit interface's requests for
// the unit list reach it through HandleDruneAddRemove.
#pragma once

#include "AdminDialog.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QByteArray>

class DcCfgLink;
class DruneClient;
class QLineEdit;
class QPushButton;
class QSplitter;
class ZarCircularProgress;
class ZarCmd;
class ZarLogWidget;
class ZarPasswordLineEdit;
class ZarTableWidget;

// Asks for the administrator's login before a recovery action.
class EmergencyLogin : public QDialog
{
    Q_OBJECT
public:
    explicit EmergencyLogin(QWidget* parent = nullptr);
    ~EmergencyLogin() override;

    bool IsAccepted() const { return accepted; }
    QString UserName() const;
    // The lower-case hexadecimal SHA-512 digest of the UTF-8 password.
    QByteArray PasswordHash() const;

public Q_SLOTS:
    void on_cancel_pushButton_clicked();
    void on_execute_pushButton_clicked();

private:
    QLineEdit* userName;
    ZarPasswordLineEdit* password;
    bool accepted = false;
};

class EmergencyDialog : public AdminDialog
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, SerialColumn = 1, AddressColumn = 2, OnlineColumn = 3, NotesColumn = 4 };

    // The client is not owned and must outlive the dialog.
    EmergencyDialog(DruneClient* client, QWidget* parent = nullptr);
    ~EmergencyDialog() override;

    DruneClient* Client() const { return druneClient; }

    // Refills the unit list on a unit client request to refresh the views
    // (and detects when it asks for a scan), and marks it handled.
    Q_INVOKABLE void HandleDruneAddRemove(ZarCmd* cmd);

    // The link of the row, looked up again in the client configuration.
    DcCfgLink* LinkAtRow(int row) const;

public Q_SLOTS:
    void on_addDrune_pushButton_clicked();
    void on_removeDrune_pushButton_clicked();
    void on_detectDrunes_pushButton_clicked();
    void on_restart_pushButton_clicked();
    void on_reboot_pushButton_clicked();
    void on_shutdown_pushButton_clicked();
    void on_close_pushButton_clicked();
    void on_drunes_tableWidget_currentCellChanged(int currentRow, int currentColumn, int previousRow,
                                                  int previousColumn);
    void LogSlot(QString text, ZarLog::MessageType type, bool msgBox);
    void DiscoveredServer(QString address, QString druneName, QString serialNumber);

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Action { RestartAction = 0, RebootAction = 1, ShutdownAction = 2 };

    void SetControlsEnabled(bool addRemove, bool idle, bool close, bool restartReboot, bool shutdown);
    bool CurrentRowFound() const;
    void UpdateDrunesTable();
    void SetDruneRow(int row, DcCfgLink* link);
    void SetDruneOnline(int row, bool online, const QString& name = QString(), const QString& serial = QString());
    int RowOfAddress(const QString& address) const;
    void AskAndRun(Action action);
    // ran tells whether the login was given and the unit client called.
    ZarRes RunRestartAction(Action action, bool* ran);
    ZarRes RunShutdownAction(bool* ran);
    ZarRes RunAction(Action action, bool* ran);
    void LogBoth(const QString& text, ZarLog::MessageType type);

    DruneClient* druneClient;
    QPushButton* addButton;
    QPushButton* removeButton;
    ZarCircularProgress* progress;
    QPushButton* detectButton;
    QPushButton* restartButton;
    QPushButton* rebootButton;
    QPushButton* shutdownButton;
    QPushButton* closeButton;
    QSplitter* splitter;
    ZarTableWidget* table;
    ZarLogWidget* logPane;
};
