// Lets the user pick one of the recently used project files. The caller
// reads the chosen path after exec; it is empty after Cancel.
#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class RecentCfgFileDialog;
}

class RecentCfgFileDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RecentCfgFileDialog(QWidget* parent = nullptr);
    ~RecentCfgFileDialog() override;

    // Appends the paths and selects the first row when there is one.
    void SetFiles(const QStringList& paths);
    QString SelectedPath() const { return selectedPath; }

    // The Open Recent Project action up to the choice: with no recent file
    // it tells the user so (box and log) and gives an empty path; otherwise,
    // when mayLeaveProject agrees, it lets the user pick one. The path to
    // load, or empty.
    static QString ChooseRecentProject(const std::function<bool()>& mayLeaveProject);

private Q_SLOTS:
    void on_select_pushButton_clicked();
    void on_recentFiles_listWidget_doubleClicked(const QModelIndex& index);
    void on_cancel_pushButton_clicked();

private:
    void TakeSelection();

    Ui::RecentCfgFileDialog* ui;
    QString selectedPath;
};
