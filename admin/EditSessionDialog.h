// The session editor: name, notes and allowed users of one session of a
// unit, and name, notes and transceiver lanes of its logical unit. In
// update mode Apply sends the edited record as a session update; in add
// mode (a copy of a session as template) the dialog gets a new session
// uuid from the unit when it is shown, and Apply adds the session there.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QStringList>

#include <memory>

class DcCfgDrune;
class DcCfgLink;
class DcCfgLogicalUnit;
class DcCfgSession;
class DcCmd;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QStandardItemModel;
class QTextEdit;
class ZarRes;
class ZarToggleSwitch;

class EditLogicalUnitWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EditLogicalUnitWidget(QWidget* parent = nullptr);
    ~EditLogicalUnitWidget() override;

    // Shows the logical unit (not owned); null shows nothing.
    void SetLogicalUnit(DcCfgLogicalUnit* unit);
    // Writes name, notes and the lanes switched on into the unit shown.
    void ApplyEdits();

private:
    DcCfgLogicalUnit* logicalUnit = nullptr;
    QLabel* uuid;
    QLineEdit* name;
    QLabel* memory;
    QLabel* slot;
    QLabel* connector;
    QList<ZarToggleSwitch*> transceivers;
    QTextEdit* notes;
};

class EditSessionDialog : public QDialog
{
    Q_OBJECT
public:
    // The link (the administration link) and, in update mode, the session
    // are not owned. In add mode the session passes to the unit when the
    // add succeeds and is deleted by the dialog when it fails.
    EditSessionDialog(DcCfgLink* link, DcCfgSession* session, QWidget* parent = nullptr);
    ~EditSessionDialog() override;

    void SetUpdateMode(bool on) { updateMode = on; }
    void SetAddMode(bool on) { addMode = on; }

    // The record edited; null after a failed add.
    DcCfgSession* Session() const { return session; }
    QStringList AllowedUsers() const { return allowedUsers; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    void on_allowAllUsers_checkBox_stateChanged(int arg1);
    void on_allowedUsersFilter_lineEdit_textChanged(const QString& arg1);
    void on_cancel_pushButton_clicked();
    void on_apply_pushButton_clicked();
    void UserChanged(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadSession(ZarRes& res);
    void FillUsers();

    bool updateMode = false;
    bool addMode = false;
    DcCfgLink* link;
    DcCfgDrune* unit;
    DcCfgSession* session;
    std::unique_ptr<DcCfgSession> backup;
    QStringList allowedUsers;
    QString filter;
    QIcon allowedIcon;
    QIcon refusedIcon;

    QFrame* statusFrame;
    QLabel* statusText;
    QLabel* uuid;
    QLineEdit* name;
    QLabel* logicalUnits;
    QTextEdit* notes;
    QLabel* allowedUsersLabel;
    QCheckBox* allowAllUsers;
    QLineEdit* filterEdit;
    QListView* userList;
    QStandardItemModel* userModel;
    EditLogicalUnitWidget* logicalUnitEditor;
};
