#include "ProgressDialog.h"

#include <QProgressBar>
#include <QTimer>

ProgressDialog::ProgressDialog(const QString& text, QWidget* parent, Qt::WindowFlags flags)
    : QProgressDialog(parent, flags), bar(new QProgressBar(this))
{
    setLabelText(text);
    setCancelButtonText(QString());
    bar->setRange(0, 0);
    setBar(bar);
    // QProgressDialog would show itself once a value is set: the timer alone decides.
    setMinimumDuration(INT_MAX);
    QTimer::singleShot(ShowDelayMs, this, &QWidget::show);
}

void ProgressDialog::SetProgress(qint8 progress)
{
    if (progress < 0) {
        bar->setRange(0, 0);
        return;
    }
    if (bar->maximum() != 100)
        bar->setRange(0, 100);
    bar->setValue(progress);
}
