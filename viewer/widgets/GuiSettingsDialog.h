// The viewer's "Settings" dialog: display settings on the "Global" page
// (colour preset, background and default wave colours, default wave height,
// wave spacing, font), shortcut sets on the "Keyboard" page, and a reset of
// every viewer setting.
//
// Each display setting is written to the settings store the moment it
// changes; only the shortcut page waits for Done. The height field shows
// the wave's own height without its spacing (stored height - spacing + 4),
// so changing the spacing moves the stored height along and the field keeps
// its value. After the dialog closes, the caller asks what changed.
#pragma once

#include "viewer/model/SyrinthPersistentSettings.h"

#include <QColor>
#include <QDialog>
#include <QFont>

class ShortcutsWidget;
class UserAction;

namespace Ui {
class GuiSettingsDialog;
}

class GuiSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // settings is not owned; shortcutFile is the shortcut file the keyboard
    // page works on (the running program's own by default).
    explicit GuiSettingsDialog(SyrinthPersistentSettings* settings, QWidget* parent = nullptr,
                               const QString& shortcutFile = QString());
    ~GuiSettingsDialog() override;

    // Whether any display setting in effect differs from when the dialog opened.
    bool SettingsChanged() const;
    // Each gives the value from when the dialog opened, and tells whether
    // the stored one differs now.
    bool WaveHeightChanged(qint32& oldHeight) const;
    bool WaveSpacingChanged(qint32& oldSpacing) const;
    bool WaveColorChanged(QColor& oldColor) const;

    ShortcutsWidget* Shortcuts() const { return shortcuts; }

    static constexpr qint32 MinWaveHeight = 18;
    static constexpr qint32 MaxWaveHeight = 1024;
    static constexpr qint32 MinWaveSpacing = 2;
    static constexpr qint32 MaxWaveSpacing = 128;

Q_SIGNALS:
    void UserActionEvent(UserAction* action);

private Q_SLOTS:
    void on_colorPreset_comboBox_currentIndexChanged(int index);
    void on_editBackgroundColor_pushButton_clicked();
    void on_editDefaultWaveColor_pushButton_clicked();
    void on_defaultWaveHeight_lineEdit_textChanged(const QString& text);
    void on_waveSpacing_lineEdit_textChanged(const QString& text);
    void on_font_pushButton_clicked();
    void on_resetSettings_pushButton_clicked();
    void on_done_pushButton_clicked();

private:
    // The field shows the text in red while it holds no number of the range;
    // Done is enabled only while both fields hold one.
    bool CheckField(QWidget* field, const QString& text, qint32 minimum, qint32 maximum, qint32* value);
    void UpdateDone();

    Ui::GuiSettingsDialog* ui;
    SyrinthPersistentSettings* settings;
    ShortcutsWidget* shortcuts = nullptr;
    bool heightValid = true;
    bool spacingValid = true;

    // As found when the dialog opened.
    qint32 oldColorPreset = 0;
    QColor oldBackgroundColor;
    QColor oldWaveColor;
    qint32 oldWaveHeight = 18;
    qint32 oldWaveSpacing = 4;
    QFont oldFont;
};
