#include "SettingsExportImportDialog.h"

#include "ui_SettingsExportImportDialog.h"

#include "viewer/model/SyrinthPersistentSettings.h"
#include "common/KeptChars.h"
#include "common/ZarMsgBox.h"

#include <QFileDialog>

SettingsExportImportDialog::SettingsExportImportDialog(SyrinthPersistentSettings* settings, QWidget* parent)
    : QDialog(parent), ui(new Ui::SettingsExportImportDialog), settings(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->globalSetting_checkBox->setChecked(settings->ExportImportGlobal());
    ui->wavesConfiguration_checkBox->setChecked(settings->ExportImportWaveCfg());
    ui->shortcuts_checkBox->setChecked(settings->ExportImportShortcuts());
    SetMode(true);
}

SettingsExportImportDialog::~SettingsExportImportDialog()
{
    delete ui;
}

void SettingsExportImportDialog::SetMode(bool exportBundle)
{
    exportMode = exportBundle;
    const QString verb = exportMode ? QStringLiteral("Export") : QStringLiteral("Import");
    setWindowTitle(QStringLiteral("%1 Settings").arg(verb));
    ui->action_pushButton->setText(verb);
    ui->resetSettings_pushButton->setVisible(!exportMode);
    ui->note_textEdit->setReadOnly(!exportMode);
    on_note_textEdit_textChanged();
}

void SettingsExportImportDialog::on_note_textEdit_textChanged()
{
    const QString why =
        exportMode ? Latin1UnwritableReason(ui->note_textEdit->toPlainText(), QStringLiteral("The note")) : QString();
    ui->noteWarning_label->setText(why);
    ui->noteWarning_label->setVisible(!why.isEmpty());
    ui->action_pushButton->setEnabled(why.isEmpty() && !allDisabled);
}

void SettingsExportImportDialog::SetNote(const QString& note)
{
    ui->note_textEdit->setPlainText(note);
}

QString SettingsExportImportDialog::Note() const
{
    return ui->note_textEdit->toPlainText();
}

void SettingsExportImportDialog::DisableAll()
{
    globalAvailable = waveCfgAvailable = shortcutsAvailable = false;
    allDisabled = true;
    ui->settings_groupBox->setEnabled(false);
    ui->note_groupBox->setEnabled(false);
    ui->action_pushButton->setEnabled(false);
}

int SettingsExportImportDialog::exec()
{
    ui->globalSetting_checkBox->setEnabled(globalAvailable);
    ui->wavesConfiguration_checkBox->setEnabled(waveCfgAvailable);
    ui->shortcuts_checkBox->setEnabled(shortcutsAvailable);
    return QDialog::exec();
}

void SettingsExportImportDialog::on_globalSetting_checkBox_clicked(bool checked)
{
    settings->SetExportImportGlobal(checked);
}

void SettingsExportImportDialog::on_wavesConfiguration_checkBox_clicked(bool checked)
{
    settings->SetExportImportWaveCfg(checked);
}

void SettingsExportImportDialog::on_shortcuts_checkBox_clicked(bool checked)
{
    settings->SetExportImportShortcuts(checked);
}

void SettingsExportImportDialog::on_resetSettings_pushButton_clicked()
{
    resetRequested = true;
    close();
}

void SettingsExportImportDialog::on_action_pushButton_clicked()
{
    accepted = true;
    close();
}

void SettingsExportImportDialog::on_cancel_pushButton_clicked()
{
    close();
}

void SettingsExportImportWidgets::RunDialog(SettingsBundleDialogState& state)
{
    SettingsExportImportDialog dialog(settings);
    dialog.SetMode(state.exportMode);
    if (!state.exportMode) {
        if (state.readable) {
            dialog.SetGlobalAvailable(state.globalAvailable);
            dialog.SetWaveCfgAvailable(state.waveCfgAvailable);
            dialog.SetShortcutsAvailable(state.shortcutsAvailable);
            dialog.SetNote(state.note);
        } else {
            dialog.DisableAll();
        }
    }
    dialog.exec();
    state.accepted = dialog.IsAccepted();
    state.resetRequested = dialog.IsResetRequested();
    if (state.exportMode)
        state.note = dialog.Note();
}

QString SettingsExportImportWidgets::AskFileName(bool forSave, const QString& startName)
{
    const QString title = QStringLiteral("Select Settings File");
    const QString filter = QStringLiteral("Settings File (*.sef);All files (*.*)");
    return forSave ? QFileDialog::getSaveFileName(nullptr, title, startName, filter)
                   : QFileDialog::getOpenFileName(nullptr, title, startName, filter);
}

void SettingsExportImportWidgets::Inform(const QString& title, const QString& text)
{
    ZarMsgBox::information(nullptr, title, text, QMessageBox::Ok);
}
