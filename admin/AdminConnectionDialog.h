// The "Administration Login": lists every unit link the client knows,
// detects which units answer, adds and removes units, and logs a user in to
// the chosen unit as an administrator. When that login succeeded it asks the
// unit client to open the administration panel for the link, and closes.
// While it runs, the unit client's requests to refresh the unit list reach
// it through HandleDruneAddRemove. The password leaves it only as its
// SHA-512 digest.
#pragma once

#include "AdminDialog.h"

class DcCfgLink;
class DruneClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ZarCircularProgress;
class ZarCmd;
class ZarPasswordLineEdit;

class AdminConnectionDialog : public AdminDialog
{
    Q_OBJECT
public:
    // The unit list is not owned and must outlive the dialog.
    AdminConnectionDialog(DcCfgList* units, QWidget* parent = nullptr);
    ~AdminConnectionDialog() override;

    // Without a client nothing is detected or added.
    void SetDruneClient(DruneClient* client) { druneClient = client; }
    DruneClient* Client() const { return druneClient; }

    // Refreshes the unit list (and detects again when asked) on a unit
    // client request to refresh the views, and marks it handled.
    Q_INVOKABLE void HandleDruneAddRemove(ZarCmd* cmd);

    void UpdateDrunesComboBox();
    bool IsCurrentDruneAccessible();

public Q_SLOTS:
    void on_drunes_comboBox_currentIndexChanged(int index);
    void on_addDrune_pushButton_clicked();
    void on_removeDrune_pushButton_clicked();
    void on_scanAgain_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_connect_pushButton_clicked();
    void ScanNetwork();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<DcCfgLink*> Links() const;
    bool CheckDruneVersion();
    void ConnectAdministrator();

    DcCfgList* units;
    DruneClient* druneClient = nullptr;
    bool druneAdded = false;
    int lastIndex = -1;

    QComboBox* drunes;
    QLineEdit* userName;
    ZarPasswordLineEdit* password;
    QPushButton* addButton;
    QPushButton* removeButton;
    ZarCircularProgress* progress;
    QLabel* stateLabel;
    QPushButton* scanAgainButton;
    QPushButton* cancelButton;
    QPushButton* connectButton;
};
