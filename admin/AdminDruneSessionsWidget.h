// The "Sessions" page of the administration panel: reads every session of
// the administered unit into the unit's session list, shows them, and lets
// the administrator clone, edit or remove a session and force the guest off
// a session in use. The session of a row is found by its uuid, never by the
// row's position.
#pragma once

#include "common/ZarLog.h"

#include <QDialog>

class DcCfgLink;
class DcCfgDrune;
class DcCfgSession;
class DcCmd;
class ZarRes;
class ZarTableWidget;

class AdminDruneSessionsWidget : public QDialog
{
    Q_OBJECT
public:
    enum Column { UuidColumn, NameColumn, SlotColumn, ConnectorColumn, InUseColumn, StateColumn, UserColumn,
                  GuestColumn };

    // The link is not owned and must outlive the page.
    AdminDruneSessionsWidget(DcCfgLink* link, QWidget* parent = nullptr);
    ~AdminDruneSessionsWidget() override;

    // The session of the selected row, or null.
    DcCfgSession* SelectedSession() const;
    // Whether another session (or logical unit) keeps the slot/connector
    // pair of the session's first logical unit.
    bool IsSlotConnectorShared(const DcCfgSession* session) const;

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public Q_SLOTS:
    void on_cloneSession_pushButton_clicked();
    void on_removeSession_pushButton_clicked();
    void on_editSession_pushButton_clicked();
    void on_closeGuestConnection_pushButton_clicked();
    void PopulateTableFromDrune();

protected:
    // Escape stays on the page instead of closing the panel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    DcCfgDrune* Unit() const;
    int SessionCount(ZarRes& res);
    DcCfgSession* GetSessionInfo(quint32 index, ZarRes& res);
    void MergeSessions(const QList<DcCfgSession*>& read);
    void FillRow(int row, const DcCfgSession* session);
    void UpdateSessionName(int row);

    DcCfgLink* link;
    ZarTableWidget* table;
};
