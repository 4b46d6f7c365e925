// A small progress dialog (label, bar, Cancel) that appears only when the
// work still reports values after a delay (4 s unless set); short work never
// shows it. Cancel disables itself and emits canceled; the owner stops the
// work and closes the dialog.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

class ZarProgressDialog : public QDialog
{
    Q_OBJECT
public:
    ZarProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum, int maximum,
                      QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit ZarProgressDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZarProgressDialog() override;

    int ShowDelay() const { return showDelay; }
    // The pending single-shot timer that will show the dialog, if any.
    QTimer* ShowTimer() const { return showTimer; }

    // Hiding or closing the dialog also drops a pending show, so a dialog
    // closed before the delay stays closed.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

Q_SIGNALS:
    void canceled();

public Q_SLOTS:
    void setBusy(bool enable);
    void setMaximum(int maximum);
    void setMinimum(int minimum);
    void setValue(int progress);
    void setLabelText(const QString& text);
    void setMinimumDuration(int milliseconds);
    void setCancelVisible(bool visible);
    void show();
    void on_cancel_pushButton_clicked();
    void ShowDialog();

private:
    void BuildForm();
    void DropShowTimer();

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    int showDelay = 4000;
    QTimer* showTimer = nullptr;
};
