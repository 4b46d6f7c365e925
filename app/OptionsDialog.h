// The user's program-wide preferences: the Vivado link time-out and thread
// count, which removals and closes ask first, what happens to project files
// on close, the advanced transceiver settings of the open project and the
// digit grouping of numbers. All but the transceiver flag are persisted
// settings, written only by OK; the new time-out and transceiver flag also
// go out as signals, which the main window connects to the Vivado link and
// the core-insertion page while the dialog runs.
#pragma once

#include <QDialog>

class CfgDB;
class DruneClient;
class VivadoTimeoutDialog;

namespace Ui {
class OptionsDialog;
}

class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    // Neither record is owned; either may be null. The unit client keeps the
    // flag for deleting the project file on the unit when the connection
    // closes.
    OptionsDialog(CfgDB* project, DruneClient* client, QWidget* parent = nullptr);
    ~OptionsDialog() override;

    // Whether the project's transceivers use advanced settings: the TX
    // swing of either link has its Advanced flag set.
    static bool AdvancedTransceivers(const CfgDB& project);

Q_SIGNALS:
    void VivadoLinkTimeoutChanged(int timeout);
    void AdvancedTransceiverSettings(bool enabled);

private Q_SLOTS:
    void on_restoreDefaults_pushButton_clicked();
    void on_cancel_pushButton_clicked();
    void on_ok_pushButton_clicked();

private:
    void ApplyEdition();
    // Each section lays out its own rows; this lines the fields of all
    // visible sections up in one column and centres the check boxes on
    // their captions.
    void AlignSections();
    void ReadSettings();

    Ui::OptionsDialog* ui;
    CfgDB* project;        // not owned
    DruneClient* client;   // not owned
    // Never shown: its list of choices converts between texts and
    // milliseconds, so both dialogs offer the same time-outs.
    VivadoTimeoutDialog* timeouts;
};
