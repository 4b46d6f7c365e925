// Shown when a command to Vivado times out: the user retries with a longer
// time-out or aborts. Its list of time-out choices also serves the options
// dialog, which uses a never-shown instance to convert between choice texts
// and milliseconds.
#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

class VivadoTimeoutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VivadoTimeoutDialog(QWidget* parent = nullptr);
    ~VivadoTimeoutDialog() override;

    // Shows the text of the choice with that value in the explanation and
    // selects that choice (without announcing it); an unknown value leaves
    // the selection as it is.
    void SetTimeout(int ms);
    QString CurrentTimeoutText() const;
    int CurrentTimeout() const;

    // The value of the first choice with that text; 0 (no time-out) when
    // none has it.
    int TimeoutFromText(const QString& text) const;
    // The text of the first choice with that value; empty when none has it.
    QString TimeoutText(int ms) const;
    QStringList TimeoutTexts() const;

    bool Retry() const { return retry; }

private Q_SLOTS:
    void on_timeout_comboBox_currentIndexChanged(int index);
    void on_retry_pushButton_clicked();
    void on_abort_pushButton_clicked();

private:
    void UpdateWarning();

    QList<QPair<int, QString>> choices;
    bool retry = false;
    QComboBox* timeoutCombo;
    QLabel* timeoutValueLabel;
    QLabel* warningLabel;
    QString timeoutValueTemplate;
};
