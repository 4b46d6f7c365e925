#include "VivadoTimeoutDialog.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

VivadoTimeoutDialog::VivadoTimeoutDialog(QWidget* parent) : QDialog(parent)
{
    choices = {
        {30000, QStringLiteral("30 seconds")},   {60000, QStringLiteral("1 minute")},
        {300000, QStringLiteral("5 minutes")},   {900000, QStringLiteral("15 minutes")},
        {3600000, QStringLiteral("1 hour")},     {0, QStringLiteral("No timeout")},
    };

    setObjectName(QStringLiteral("VivadoTimeoutDialog"));
    setWindowTitle(QStringLiteral("Vivado Timeout"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(401, 285);

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("The Link With Vivado Timed Out"), this);
    title->setObjectName(QStringLiteral("label_4"));
    QFont titleFont = title->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* reasons = new QLabel(this);
    reasons->setObjectName(QStringLiteral("label_5"));
    reasons->setTextFormat(Qt::RichText);
    reasons->setWordWrap(true);
    reasons->setText(QStringLiteral("This can happen for following reasons: <ul>"
                                    "<li>Vivado is hanging or has been closed </li>"
                                    "<li>Vivado is executing a command that is taking longer than expected </li>"
                                    "<li>The timeout value is too small for the current system </li></ul>"));
    layout->addWidget(reasons);

    auto* valueTitle = new QLabel(QStringLiteral("Timeout Value"), this);
    valueTitle->setObjectName(QStringLiteral("label_6"));
    QFont boldFont = valueTitle->font();
    boldFont.setBold(true);
    valueTitle->setFont(boldFont);
    layout->addWidget(valueTitle);

    timeoutValueTemplate = QStringLiteral(
        "The timeout is currently set to %1.<br>Use the combobox to increase the timeout value and press on "
        "retry.<br>Or press on abort, to interrupt the ongoing job.");
    timeoutValueLabel = new QLabel(this);
    timeoutValueLabel->setObjectName(QStringLiteral("timeoutValue_label"));
    timeoutValueLabel->setTextFormat(Qt::RichText);
    timeoutValueLabel->setWordWrap(true);
    timeoutValueLabel->setText(timeoutValueTemplate.arg(QStringLiteral("&lt;timeout&gt;")));
    layout->addWidget(timeoutValueLabel);

    timeoutCombo = new QComboBox(this);
    timeoutCombo->setObjectName(QStringLiteral("timeout_comboBox"));
    for (const auto& choice : choices)
        timeoutCombo->addItem(choice.second);
    layout->addWidget(timeoutCombo);

    warningLabel = new QLabel(QStringLiteral("Warning : disabling the timeout may lead to deadlocks!"), this);
    warningLabel->setObjectName(QStringLiteral("warning_label"));
    layout->addWidget(warningLabel);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), this);
    retryButton->setObjectName(QStringLiteral("retry_pushButton"));
    auto* abortButton = new QPushButton(QStringLiteral("Abort"), this);
    abortButton->setObjectName(QStringLiteral("abort_pushButton"));
    buttons->addWidget(retryButton);
    buttons->addWidget(abortButton);
    layout->addLayout(buttons);

    QMetaObject::connectSlotsByName(this);
    UpdateWarning();
}

VivadoTimeoutDialog::~VivadoTimeoutDialog() = default;

void VivadoTimeoutDialog::SetTimeout(int ms)
{
    // The value is shown as text: the placeholder's place stays empty for a
    // value that is no choice.
    timeoutValueLabel->setText(timeoutValueTemplate.arg(TimeoutText(ms).toHtmlEscaped()));
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).first == ms) {
            const QSignalBlocker block(timeoutCombo);
            timeoutCombo->setCurrentIndex(i);
            break;
        }
    }
    UpdateWarning();
}

QString VivadoTimeoutDialog::CurrentTimeoutText() const
{
    return timeoutCombo->currentText();
}

int VivadoTimeoutDialog::CurrentTimeout() const
{
    return TimeoutFromText(CurrentTimeoutText());
}

int VivadoTimeoutDialog::TimeoutFromText(const QString& text) const
{
    for (const auto& choice : choices) {
        if (choice.second == text)
            return choice.first;
    }
    return 0;
}

QString VivadoTimeoutDialog::TimeoutText(int ms) const
{
    for (const auto& choice : choices) {
        if (choice.first == ms)
            return choice.second;
    }
    return QString();
}

QStringList VivadoTimeoutDialog::TimeoutTexts() const
{
    QStringList texts;
    for (const auto& choice : choices)
        texts.append(choice.second);
    return texts;
}

void VivadoTimeoutDialog::UpdateWarning()
{
    warningLabel->setVisible(timeoutCombo->currentText() == QLatin1String("No timeout"));
}

void VivadoTimeoutDialog::on_timeout_comboBox_currentIndexChanged(int)
{
    UpdateWarning();
}

void VivadoTimeoutDialog::on_retry_pushButton_clicked()
{
    retry = true;
    close();
}

void VivadoTimeoutDialog::on_abort_pushButton_clicked()
{
    close();
}
