#include "ZarProgressDialog.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

ZarProgressDialog::ZarProgressDialog(const QString& labelText, const QString& cancelButtonText, int minimum,
                                     int maximum, QWidget* parent, Qt::WindowFlags flags)
    : ZarProgressDialog(parent, flags)
{
    cancelButton->setText(cancelButtonText);
    label->setText(labelText);
    progressBar->setRange(minimum, maximum);
}

ZarProgressDialog::ZarProgressDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    BuildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QCoreApplication::applicationName());
    showDelay = 4000;
}

ZarProgressDialog::~ZarProgressDialog()
{
    delete showTimer;
}

void ZarProgressDialog::BuildForm()
{
    setObjectName(QStringLiteral("ZarProgressDialog"));
    resize(400, 102);
    setMinimumWidth(400);
    setWindowTitle(QStringLiteral("Dialog"));

    verticalLayout = new QVBoxLayout(this);
    auto* labelRow = new QHBoxLayout;
    labelRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label = new QLabel(QStringLiteral("-"), this);
    label->setObjectName(QStringLiteral("label"));
    labelRow->addWidget(label);
    labelRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(labelRow);

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setValue(0);
    verticalLayout->addWidget(progressBar);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancel_pushButton"));
    buttonRow->addWidget(cancelButton);
    verticalLayout->addLayout(buttonRow);

    connect(cancelButton, &QPushButton::clicked, this, &ZarProgressDialog::on_cancel_pushButton_clicked);
}

void ZarProgressDialog::setBusy(bool enable)
{
    progressBar->setRange(0, enable ? 0 : 100);
}

void ZarProgressDialog::setMaximum(int maximum)
{
    progressBar->setMaximum(maximum);
}

void ZarProgressDialog::setMinimum(int minimum)
{
    progressBar->setMinimum(minimum);
}

void ZarProgressDialog::setValue(int progress)
{
    if (!isVisible() && !showTimer) {
        showTimer = new QTimer(this);
        showTimer->setSingleShot(true);
        showTimer->setInterval(showDelay);
        connect(showTimer, &QTimer::timeout, this, &ZarProgressDialog::ShowDialog);
        showTimer->start();
    }
    progressBar->setValue(progress);
}

void ZarProgressDialog::setLabelText(const QString& text)
{
    label->setText(text);
}

void ZarProgressDialog::setMinimumDuration(int milliseconds)
{
    showDelay = milliseconds;
}

void ZarProgressDialog::setCancelVisible(bool visible)
{
    cancelButton->setVisible(visible);
}

void ZarProgressDialog::show()
{
    const QMargins margins = verticalLayout->contentsMargins();
    resize(label->sizeHint().width() + margins.left() + margins.right(), height());
    QDialog::show();
}

void ZarProgressDialog::on_cancel_pushButton_clicked()
{
    cancelButton->setEnabled(false);
    Q_EMIT canceled();
}

void ZarProgressDialog::ShowDialog()
{
    // A later hidden phase starts a new timer.
    DropShowTimer();
    show();
}

void ZarProgressDialog::setVisible(bool visible)
{
    if (!visible)
        DropShowTimer();
    QDialog::setVisible(visible);
}

void ZarProgressDialog::closeEvent(QCloseEvent* event)
{
    // Closing a dialog that is not shown yet passes no hide.
    DropShowTimer();
    QDialog::closeEvent(event);
}

void ZarProgressDialog::DropShowTimer()
{
    if (!showTimer)
        return;
    showTimer->stop();
    // It may be the timer whose timeout runs right now.
    showTimer->deleteLater();
    showTimer = nullptr;
}
