#include "RecentCfgFileDialog.h"

#include "ui_RecentCfgFileDialog.h"

#include "app/RecentProjects.h"
#include "common/UserFeedback.h"
#include "common/ZarMsgBox.h"

#include <QSettings>

RecentCfgFileDialog::RecentCfgFileDialog(QWidget* parent) : QDialog(parent), ui(new Ui::RecentCfgFileDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

RecentCfgFileDialog::~RecentCfgFileDialog()
{
    delete ui;
}

void RecentCfgFileDialog::SetFiles(const QStringList& paths)
{
    ui->recentFiles_listWidget->addItems(paths);
    if (ui->recentFiles_listWidget->count() > 0)
        ui->recentFiles_listWidget->setCurrentRow(0);
}

void RecentCfgFileDialog::TakeSelection()
{
    const QList<QListWidgetItem*> selected = ui->recentFiles_listWidget->selectedItems();
    if (!selected.isEmpty())
        selectedPath = selected.first()->text();
    close();
}

void RecentCfgFileDialog::on_select_pushButton_clicked()
{
    TakeSelection();
}

void RecentCfgFileDialog::on_recentFiles_listWidget_doubleClicked(const QModelIndex&)
{
    TakeSelection();
}

void RecentCfgFileDialog::on_cancel_pushButton_clicked()
{
    close();
}

QString RecentCfgFileDialog::ChooseRecentProject(const std::function<bool()>& mayLeaveProject)
{
    QStringList paths;
    {
        std::unique_ptr<QSettings> settings = RecentProjects::OpenSettings();
        paths = RecentProjects::Read(*settings);
    }
    if (paths.isEmpty()) {
        UserFeedback::Instance()->ShowDialogMessageSlot(QString(), QStringLiteral("No recent files found"), 0, true);
        return QString();
    }
    if (mayLeaveProject && !mayLeaveProject())
        return QString();
    // Nobody could pick from the list in an unattended run.
    if (!ZarMsgBox::guiEnabled())
        return QString();
    RecentCfgFileDialog dialog;
    dialog.SetFiles(paths);
    dialog.exec();
    return dialog.SelectedPath();
}
