// The settings bundle dialog: which parts of the viewer's settings go into,
// or come out of, a bundle file, and the bundle's note.
//
// Its check boxes remember their state in "ExportImport/Global",
// "ExportImport/WaveCfg" and "ExportImport/Shortcuts"; a click writes the
// setting at once. Before it runs, each check box is enabled by its
// availability flag (the import clears the flags of members the bundle
// lacks). The caller reads after exec which button closed it.
//
// SettingsExportImportWidgets answers the bundle's questions with this
// dialog, a file dialog and information boxes.
#pragma once

#include "viewer/model/SettingsExportImport.h"

#include <QDialog>

class SyrinthPersistentSettings;

namespace Ui {
class SettingsExportImportDialog;
}

class SettingsExportImportDialog : public QDialog
{
    Q_OBJECT
public:
    // settings is not owned. Built without parent by the bundle's operations.
    explicit SettingsExportImportDialog(SyrinthPersistentSettings* settings, QWidget* parent = nullptr);
    ~SettingsExportImportDialog() override;

    // Export: the note is editable and Reset Settings hidden; import: the
    // note is read-only and Reset Settings shown.
    void SetMode(bool exportMode);
    bool IsExportMode() const { return exportMode; }
    void SetNote(const QString& note);
    QString Note() const;
    void SetGlobalAvailable(bool available) { globalAvailable = available; }
    void SetWaveCfgAvailable(bool available) { waveCfgAvailable = available; }
    void SetShortcutsAvailable(bool available) { shortcutsAvailable = available; }
    // For a bundle that cannot be read: only Cancel and Reset Settings stay.
    void DisableAll();
    bool IsAccepted() const { return accepted; }
    bool IsResetRequested() const { return resetRequested; }

public Q_SLOTS:
    // Enables each check box by its availability flag, then runs the dialog.
    int exec() override;

private Q_SLOTS:
    void on_globalSetting_checkBox_clicked(bool checked);
    void on_wavesConfiguration_checkBox_clicked(bool checked);
    void on_shortcuts_checkBox_clicked(bool checked);
    void on_resetSettings_pushButton_clicked();
    void on_action_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    // An exported note is written as Latin-1: a character it cannot keep
    // is named below the note, and Export waits until it is gone.
    void on_note_textEdit_textChanged();

private:
    Ui::SettingsExportImportDialog* ui;
    SyrinthPersistentSettings* settings;
    bool exportMode = true;
    bool globalAvailable = true;
    bool waveCfgAvailable = true;
    bool shortcutsAvailable = true;
    bool accepted = false;
    bool resetRequested = false;
    bool allDisabled = false;
};

class SettingsExportImportWidgets : public SettingsExportImportUi
{
public:
    explicit SettingsExportImportWidgets(SyrinthPersistentSettings* settings) : settings(settings) {}

    void RunDialog(SettingsBundleDialogState& state) override;
    QString AskFileName(bool forSave, const QString& startName) override;
    void Inform(const QString& title, const QString& text) override;

private:
    SyrinthPersistentSettings* settings;
};
