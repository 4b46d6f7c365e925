#include "OptionsDialog.h"
#include "common/AppKeys.h"

#include "ui_OptionsDialog.h"

#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "config/CfgDB.h"
#include "insertion/VivadoTimeoutDialog.h"
#include "unitclient/DruneClient.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QValidator>

namespace {

const QString ConfirmRemoveCaptureUnitKey = QStringLiteral("CoreInsertion/CaptureUnit/ConfirmRemove");
const QString ConfirmRemoveDataGroupKey = QStringLiteral("CoreInsertion/DataGroup/ConfirmRemove");
const QString DigitGroupingKey = QStringLiteral("Settings/DigitGrouping");

// The Vivado link's own default.
constexpr int DefaultTimeoutMs = 900000;
constexpr unsigned DefaultThreadCount = 32;

// ASCII digits whose value fits the unsigned 32-bit setting (empty allowed):
// every text the field accepts converts, and none becomes 0 by overflowing.
class ThreadCountValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        for (const QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool fits = true;
        if (!input.isEmpty())
            input.toUInt(&fits, 10);
        return fits ? Acceptable : Invalid;
    }
};

}  // namespace

OptionsDialog::OptionsDialog(CfgDB* project, DruneClient* client, QWidget* parent)
    : QDialog(parent), ui(new Ui::OptionsDialog), project(project), client(client),
      timeouts(new VivadoTimeoutDialog(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->ok_pushButton->setFocus();

    ApplyEdition();
    AlignSections();

    ui->vivadoMaxThreadCount_lineEdit->setValidator(new ThreadCountValidator(this));
    adjustSize();

    ui->vivadoLinkTimeout_comboBox->addItems(timeouts->TimeoutTexts());
    ui->transceivers_advanced_settings_checkBox->setChecked(project && AdvancedTransceivers(*project));

    ReadSettings();
}

OptionsDialog::~OptionsDialog()
{
    delete ui;
}

bool OptionsDialog::AdvancedTransceivers(const CfgDB& project)
{
    const CfgDBLinkSettings* links = project.CoreInsertion()->LinkSettings();
    return links->Upstream().TxDiffCtrl().Advanced() || links->Downstream().TxDiffCtrl().Advanced();
}

void OptionsDialog::ApplyEdition()
{
    const bool kernwell = AppEdition::Current() == AppEdition::Kernwell;
    ui->vivado_widget->setVisible(kernwell);
    ui->captureUnits_widget->setVisible(kernwell);
    ui->transceivers_widget->setVisible(kernwell);
    ui->deleteRemoteProjectFile_label->setVisible(!kernwell);
    ui->deleteRemoteProjectFile_checkBox->setVisible(!kernwell);
}

void OptionsDialog::AlignSections()
{
    const QList<QWidget*> sections = {ui->vivado_widget, ui->captureUnits_widget, ui->applicationClose_widget,
                                      ui->transceivers_widget, ui->miscSettings_widget};
    // The caption rows follow the title and the line.
    constexpr int FirstOptionRow = 2;
    int fieldX = 0;
    for (QWidget* section : sections) {
        auto* form = qobject_cast<QFormLayout*>(section->layout());
        if (!form || section->isHidden())
            continue;
        for (int row = FirstOptionRow; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            if (label && label->widget() && !label->widget()->isHidden())
                fieldX = qMax(fieldX, label->widget()->sizeHint().width() + form->horizontalSpacing());
        }
    }
    for (QWidget* section : sections) {
        auto* form = qobject_cast<QFormLayout*>(section->layout());
        if (!form)
            continue;
        for (int row = FirstOptionRow; row < form->rowCount(); ++row) {
            QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
            if (!label || !label->widget())
                continue;
            label->widget()->setMinimumWidth(fieldX - form->horizontalSpacing());
            if (field && qobject_cast<QCheckBox*>(field->widget()))
                field->widget()->setMinimumHeight(label->widget()->sizeHint().height());
        }
    }
}

void OptionsDialog::ReadSettings()
{
    AppPersistentSettings settings;

    // A value that is none of the choices leaves the first one selected.
    const int timeout = settings.value(AppKey::VivadoTimeout, DefaultTimeoutMs).toInt();
    const int timeoutIndex = ui->vivadoLinkTimeout_comboBox->findText(timeouts->TimeoutText(timeout));
    ui->vivadoLinkTimeout_comboBox->setCurrentIndex(qMax(timeoutIndex, 0));

    ui->vivadoMaxThreadCount_lineEdit->setText(
        QString::number(settings.value(AppKey::VivadoMaxThreadCount, DefaultThreadCount).toUInt()));

    const QList<QPair<QString, QCheckBox*>> uncheckedWhenAbsent = {
        {ConfirmRemoveCaptureUnitKey, ui->confirmRemovingCaptureUnit_checkBox},
        {ConfirmRemoveDataGroupKey, ui->confirmRemovingDataGroup_checkBox},
        {AppKey::OnCloseConfirm, ui->confirmClose_checkBox},
        {AppKey::OnCloseSaveProject, ui->saveProjectFile_checkBox},
    };
    for (const auto& option : uncheckedWhenAbsent)
        if (settings.contains(option.first))
            option.second->setChecked(settings.value(option.first).toBool());
    ui->deleteRemoteProjectFile_checkBox->setChecked(settings.value(AppKey::OnCloseDeleteRemoteProject, true).toBool());

    if (settings.contains(DigitGroupingKey)) {
        const int index = ui->digitGrouping_comboBox->findText(settings.value(DigitGroupingKey).toString());
        if (index >= 0)
            ui->digitGrouping_comboBox->setCurrentIndex(index);
    }
}

void OptionsDialog::on_restoreDefaults_pushButton_clicked()
{
    ui->vivadoLinkTimeout_comboBox->setCurrentIndex(1);
    ui->confirmRemovingCaptureUnit_checkBox->setChecked(true);
    ui->confirmRemovingDataGroup_checkBox->setChecked(true);
    ui->confirmClose_checkBox->setChecked(true);
    ui->saveProjectFile_checkBox->setChecked(true);
    ui->deleteRemoteProjectFile_checkBox->setChecked(true);
}

void OptionsDialog::on_cancel_pushButton_clicked()
{
    reject();
}

void OptionsDialog::on_ok_pushButton_clicked()
{
    // Every key is written, also those of sections the edition hides, with
    // the values their fields were loaded with.
    {
        AppPersistentSettings settings;
        const int timeout = timeouts->TimeoutFromText(ui->vivadoLinkTimeout_comboBox->currentText());
        settings.setValue(AppKey::VivadoTimeout, timeout);
        Q_EMIT VivadoLinkTimeoutChanged(timeout);

        settings.setValue(AppKey::VivadoMaxThreadCount, ui->vivadoMaxThreadCount_lineEdit->text().toUInt(nullptr, 10));

        settings.setValue(ConfirmRemoveCaptureUnitKey, ui->confirmRemovingCaptureUnit_checkBox->isChecked());
        settings.setValue(ConfirmRemoveDataGroupKey, ui->confirmRemovingDataGroup_checkBox->isChecked());
        settings.setValue(AppKey::OnCloseConfirm, ui->confirmClose_checkBox->isChecked());
        settings.setValue(AppKey::OnCloseSaveProject, ui->saveProjectFile_checkBox->isChecked());
        const bool deleteRemote = ui->deleteRemoteProjectFile_checkBox->isChecked();
        settings.setValue(AppKey::OnCloseDeleteRemoteProject, deleteRemote);
        if (client)
            client->SetDeleteRemoteProject(deleteRemote);
        settings.setValue(DigitGroupingKey, ui->digitGrouping_comboBox->currentText());
    }

    // Clearing the flag puts every lane of both links back to its default.
    const bool advanced = ui->transceivers_advanced_settings_checkBox->isChecked();
    if (project) {
        CfgDBLinkSettings* links = project->CoreInsertion()->LinkSettings();
        links->Upstream().TxDiffCtrl().SetAdvanced(advanced);
        links->Downstream().TxDiffCtrl().SetAdvanced(advanced);
    }
    Q_EMIT AdvancedTransceiverSettings(advanced);
    accept();
}
