// Asks, before a modified project is left, whether it is to be saved first
// or whether the action that leaves it is to be cancelled. The choice is
// remembered in the settings OnClose/Confirm and OnClose/SaveProject, which
// can stop the question from being asked again.
#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class SaveChangesDialog;
}

class SaveChangesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SaveChangesDialog(QWidget* parent = nullptr);
    ~SaveChangesDialog() override;

    bool SaveProjectChecked() const;

    // The check before a project is left: true when it may be left. With no
    // project path or no change it is left at once; otherwise the user (or,
    // with the question off, the stored choice) decides, and save runs
    // first when the project is to be saved.
    static bool ConfirmLeave(bool projectPathSet, bool modified, const std::function<void()>& save);

public Q_SLOTS:
    // 0 when the project may be left, 1 when the user cancelled. Shows
    // nothing when "Don't ask again" is on or message boxes are off.
    int exec() override;

private Q_SLOTS:
    void on_ok_pushButton_clicked();
    void on_cancel_pushButton_clicked();

private:
    Ui::SaveChangesDialog* ui;
    int answer = 1;
};
