// Shown when a check finds the link with Vivado retrying: the user may try
// to resume it (waiting in the resuming dialog) or confirm that the link is
// lost. The link coming back closes it, and the resuming dialog with it.
#pragma once

#include <QDialog>

class VivadoResumingLinkDialog;

class VivadoNotRespondingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VivadoNotRespondingDialog(QWidget* parent = nullptr);
    ~VivadoNotRespondingDialog() override;

    // Whether the user gave the link up (here or in the resuming dialog).
    bool LinkAborted() const { return linkAborted; }
    // The resuming dialog while it is shown, else null.
    VivadoResumingLinkDialog* ResumingDialog() const { return resuming; }

public Q_SLOTS:
    // Connected to the Vivado interface's link state.
    void VivadoConnected(bool connected);

private Q_SLOTS:
    void on_tryToResume_pushButton_clicked();
    void on_linkAborted_pushButton_clicked();

private:
    VivadoResumingLinkDialog* resuming = nullptr;
    bool linkAborted = false;
};
