// Tools > Select User: the unit account of a project mode (Drune or Probe)
// with which Halvern reads the units' sessions and its unit clients log in.
// The password is typed hidden and stored in the private account file
// (HAccountStore, owner-only); it is never shown or logged, so the field
// starts empty and must be filled to store the account.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class HSelectUserDialog : public QDialog
{
    Q_OBJECT
public:
    // mode: the project mode (Undefined counts as Drune).
    explicit HSelectUserDialog(int mode, const QString& reason = QString(), QWidget* parent = nullptr);

    // Asks modally; true when an account was stored. Nothing is asked, and
    // false returned, while message boxes are off (a headless run).
    static bool Ask(int mode, QWidget* parent, const QString& reason = QString());
    // The mode whose account the dialog edits: Drune (1) or Probe (2).
    static int AccountMode(int mode);

    QLineEdit* UserEdit() const { return userEdit; }
    QLineEdit* PasswordEdit() const { return passwordEdit; }
    QPushButton* OkButton() const { return okButton; }

public Q_SLOTS:
    // Stores the account; stays open with the reason when it cannot.
    void accept() override;

private:
    void UpdateOk();

    int mode;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QLabel* errorLabel = nullptr;
    QPushButton* okButton = nullptr;
};
