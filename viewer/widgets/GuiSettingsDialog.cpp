#include "GuiSettingsDialog.h"

#include "ui_GuiSettingsDialog.h"

#include "ShortcutsWidget.h"
#include "viewer/model/UserAction.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QIntValidator>

namespace {

// The height shown excludes the spacing above the default of 4.
constexpr qint32 ShownHeightBase = 4;

QString RangeTip(qint32 minimum, qint32 maximum, qint32 defaultValue)
{
    return QStringLiteral("Value between %1 and %2, default value is %3.").arg(minimum).arg(maximum).arg(defaultValue);
}

}  // namespace

GuiSettingsDialog::GuiSettingsDialog(SyrinthPersistentSettings* settings, QWidget* parent,
                                     const QString& shortcutFile)
    : QDialog(parent), ui(new Ui::GuiSettingsDialog), settings(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    shortcuts = new ShortcutsWidget(settings, ui->keyboard_tab, shortcutFile);
    shortcuts->setObjectName(QStringLiteral("shortcutsWidget"));
    ui->keyboard_verticalLayout->addWidget(shortcuts);

    // Showing the stored preset is no change of it.
    ui->colorPreset_comboBox->blockSignals(true);
    ui->colorPreset_comboBox->setCurrentIndex(settings->ColorPreset());
    ui->colorPreset_comboBox->blockSignals(false);

    oldColorPreset = settings->ColorPreset();
    oldBackgroundColor = settings->BackgroundColor();
    oldWaveColor = settings->DefaultWaveColor();
    oldWaveHeight = settings->DefaultWaveHeight();
    oldWaveSpacing = settings->WaveSpacing();
    oldFont = settings->Font();

    const DefaultWaveSettings defaults;
    ui->defaultWaveHeight_lineEdit->setValidator(new QIntValidator(MinWaveHeight, MaxWaveHeight, this));
    ui->defaultWaveHeight_lineEdit->setToolTip(RangeTip(MinWaveHeight, MaxWaveHeight, defaults.height));
    ui->waveSpacing_lineEdit->setValidator(new QIntValidator(MinWaveSpacing, MaxWaveSpacing, this));
    ui->waveSpacing_lineEdit->setToolTip(RangeTip(MinWaveSpacing, MaxWaveSpacing, defaults.spacing));
    ui->defaultWaveHeight_lineEdit->setText(QString::number(oldWaveHeight - oldWaveSpacing + ShownHeightBase));
    ui->waveSpacing_lineEdit->setText(QString::number(oldWaveSpacing));

    ui->settings_tabWidget->setCurrentIndex(0);
    ui->done_pushButton->setDefault(true);
}

GuiSettingsDialog::~GuiSettingsDialog()
{
    delete ui;
}

bool GuiSettingsDialog::SettingsChanged() const
{
    return settings->ColorPreset() != oldColorPreset || settings->BackgroundColor() != oldBackgroundColor ||
           settings->DefaultWaveColor() != oldWaveColor || settings->DefaultWaveHeight() != oldWaveHeight ||
           settings->WaveSpacing() != oldWaveSpacing || settings->Font() != oldFont;
}

bool GuiSettingsDialog::WaveHeightChanged(qint32& oldHeight) const
{
    oldHeight = oldWaveHeight;
    return settings->DefaultWaveHeight() != oldWaveHeight;
}

bool GuiSettingsDialog::WaveSpacingChanged(qint32& oldSpacing) const
{
    oldSpacing = oldWaveSpacing;
    return settings->WaveSpacing() != oldWaveSpacing;
}

bool GuiSettingsDialog::WaveColorChanged(QColor& oldColor) const
{
    oldColor = oldWaveColor;
    return settings->DefaultWaveColor() != oldWaveColor;
}

void GuiSettingsDialog::on_colorPreset_comboBox_currentIndexChanged(int index)
{
    settings->SetColorPreset(index);
}

void GuiSettingsDialog::on_editBackgroundColor_pushButton_clicked()
{
    const QColor color =
        QColorDialog::getColor(settings->CustomBackgroundColor(), this, QStringLiteral("Select Background Color"));
    if (color.isValid())
        settings->SetBackgroundColor(color);
}

void GuiSettingsDialog::on_editDefaultWaveColor_pushButton_clicked()
{
    const QColor color =
        QColorDialog::getColor(settings->DefaultWaveColor(), this, QStringLiteral("Select Default Wave Color"));
    if (color.isValid())
        settings->SetDefaultWaveColor(color);
}

void GuiSettingsDialog::on_font_pushButton_clicked()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, settings->Font(), this, QStringLiteral("Select Font"));
    if (ok)
        settings->SetFont(font);
}

bool GuiSettingsDialog::CheckField(QWidget* field, const QString& text, qint32 minimum, qint32 maximum,
                                   qint32* value)
{
    bool number = false;
    *value = text.toInt(&number);
    const bool valid = number && *value >= minimum && *value <= maximum;
    field->setStyleSheet(valid ? QString() : QStringLiteral("color: red;"));
    return valid;
}

void GuiSettingsDialog::UpdateDone()
{
    ui->done_pushButton->setEnabled(heightValid && spacingValid);
}

void GuiSettingsDialog::on_defaultWaveHeight_lineEdit_textChanged(const QString& text)
{
    qint32 shown = 0;
    heightValid = CheckField(ui->defaultWaveHeight_lineEdit, text, MinWaveHeight, MaxWaveHeight, &shown);
    UpdateDone();
    if (!heightValid)
        return;
    const qint32 height = shown + settings->WaveSpacing() - ShownHeightBase;
    if (height != settings->DefaultWaveHeight())
        settings->SetDefaultWaveHeight(height);
}

void GuiSettingsDialog::on_waveSpacing_lineEdit_textChanged(const QString& text)
{
    qint32 spacing = 0;
    spacingValid = CheckField(ui->waveSpacing_lineEdit, text, MinWaveSpacing, MaxWaveSpacing, &spacing);
    UpdateDone();
    if (!spacingValid)
        return;
    const qint32 oldSpacing = settings->WaveSpacing();
    if (spacing == oldSpacing)
        return;
    settings->SetWaveSpacing(spacing);
    // The wave itself keeps its height: the row grows by the spacing's change.
    settings->SetDefaultWaveHeight(settings->DefaultWaveHeight() + spacing - oldSpacing);
}

void GuiSettingsDialog::on_resetSettings_pushButton_clicked()
{
    Q_EMIT UserActionEvent(
        new UserAction(UserActionSource::Window, UserActionType::ResetSettings, UserActionThread::Gui));
    close();
}

void GuiSettingsDialog::on_done_pushButton_clicked()
{
    shortcuts->Save();
    close();
}
