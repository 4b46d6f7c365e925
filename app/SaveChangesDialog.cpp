#include "SaveChangesDialog.h"
#include "common/AppKeys.h"

#include "ui_SaveChangesDialog.h"

#include "common/AppPersistentSettings.h"
#include "common/ZarMsgBox.h"

#include <QIcon>
#include <QStyle>

SaveChangesDialog::SaveChangesDialog(QWidget* parent) : QDialog(parent), ui(new Ui::SaveChangesDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The desktop theme's icon where there is one, the style's otherwise.
    const QIcon icon = QIcon::fromTheme(QStringLiteral("dialog-information"),
                                        style()->standardIcon(QStyle::SP_MessageBoxInformation));
    ui->icon_label->setPixmap(icon.pixmap(32, 32));
    ui->icon_label->setGeometry(0, 0, 32, 32);
    ui->ok_pushButton->setFocus();
    answer = 1;

    AppPersistentSettings settings;
    if (settings.contains(AppKey::OnCloseConfirm))
        ui->dontAskAgain_checkBox->setChecked(!settings.value(AppKey::OnCloseConfirm).toBool());
    if (settings.contains(AppKey::OnCloseSaveProject))
        ui->saveProjectFile_checkBox->setChecked(settings.value(AppKey::OnCloseSaveProject).toBool());
}

SaveChangesDialog::~SaveChangesDialog()
{
    delete ui;
}

bool SaveChangesDialog::SaveProjectChecked() const
{
    return ui->saveProjectFile_checkBox->isChecked();
}

int SaveChangesDialog::exec()
{
    if (!ui->dontAskAgain_checkBox->isChecked() && ZarMsgBox::guiEnabled()) {
        QDialog::exec();
        return answer;
    }
    answer = 0;
    return answer;
}

void SaveChangesDialog::on_ok_pushButton_clicked()
{
    AppPersistentSettings settings;
    settings.setValue(AppKey::OnCloseConfirm, !ui->dontAskAgain_checkBox->isChecked());
    settings.setValue(AppKey::OnCloseSaveProject, ui->saveProjectFile_checkBox->isChecked());
    answer = 0;
    close();
}

void SaveChangesDialog::on_cancel_pushButton_clicked()
{
    close();
}

bool SaveChangesDialog::ConfirmLeave(bool projectPathSet, bool modified, const std::function<void()>& save)
{
    if (!projectPathSet || !modified)
        return true;
    SaveChangesDialog dialog;
    if (dialog.exec() != 0)
        return false;
    if (dialog.SaveProjectChecked() && save)
        save();
    return true;
}
