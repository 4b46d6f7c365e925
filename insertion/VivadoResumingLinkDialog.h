// Shown while the program waits for the link with Vivado to come back: a
// spinning animation and an Abort button. It ends through that button or
// when the not-responding dialog that opened it sees the link come back.
#pragma once

#include <QDialog>

class VivadoResumingLinkDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VivadoResumingLinkDialog(QWidget* parent = nullptr);
    ~VivadoResumingLinkDialog() override;

    bool Aborted() const { return aborted; }

private Q_SLOTS:
    void on_abort_pushButton_clicked();

private:
    bool aborted = false;
};
