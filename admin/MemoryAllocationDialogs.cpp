#include "MemoryAllocationDialogs.h"

#include "AdminNamed.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using AdminNamed::Named;

DistributeEvenlyDialog::DistributeEvenlyDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Distribute Memory Evenly"));
    resize(591, 154);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("The memory can be distrbuted evenly accross all capture units in two different ways:"), this));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("By size :"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("The memory is distributed with an equal size."), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("By samples : "), this), 1, 0);
    grid->addWidget(
        new QLabel(QStringLiteral("The memory is distributed with an (roughly) equal number of samples."), this), 1, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    auto* size = Named(new QPushButton(QStringLiteral("Distribute by Size"), this), "bySize_pushButton");
    auto* samples = Named(new QPushButton(QStringLiteral("Distribute by Samples"), this), "bySamples_pushButton");
    row->addWidget(cancel);
    row->addStretch();
    row->addWidget(size);
    row->addWidget(samples);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &DistributeEvenlyDialog::on_cancel_pushButton_clicked);
    connect(size, &QPushButton::clicked, this, &DistributeEvenlyDialog::on_bySize_pushButton_clicked);
    connect(samples, &QPushButton::clicked, this, &DistributeEvenlyDialog::on_bySamples_pushButton_clicked);
}

void DistributeEvenlyDialog::on_cancel_pushButton_clicked()
{
    close();
}

void DistributeEvenlyDialog::on_bySize_pushButton_clicked()
{
    bySize = true;
    close();
}

void DistributeEvenlyDialog::on_bySamples_pushButton_clicked()
{
    bySamples = true;
    close();
}

ResizeMemoryDialog::ResizeMemoryDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Resize Capture Unit Memory"));
    resize(305, 195);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(18);
    currentSize = Named(new QLabel(this), "currentSize_label");
    availableMemory = Named(new QLabel(this), "availableMemory_label");
    minimumSize = Named(new QLabel(this), "minimumSize_label");
    maximumSize = Named(new QLabel(this), "maximumSize_label");
    newSize = Named(new QLineEdit(this), "newSize_lineEdit");
    newSize->setPlaceholderText(QStringLiteral("new size in MBytes"));
    newSize->setMinimumWidth(150);
    form->addRow(Named(new QLabel(QStringLiteral("Current size"), this), "currentSizeLabel_label"), currentSize);
    form->addRow(Named(new QLabel(QStringLiteral("Available memory"), this), "availableMemoryLabel_label"),
                 availableMemory);
    form->addRow(Named(new QLabel(QStringLiteral("Minimum size"), this), "minimumSizeLabel_label"), minimumSize);
    form->addRow(Named(new QLabel(QStringLiteral("Maximum size"), this), "maximumSizeLabel_label"), maximumSize);
    form->addRow(Named(new QLabel(QStringLiteral("New size"), this), "newSize_label"), newSize);
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    apply = Named(new QPushButton(QStringLiteral("Apply"), this), "apply_pushButton");
    apply->setDefault(true);
    apply->setEnabled(false);
    row->addWidget(cancel);
    row->addWidget(apply);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(apply, &QPushButton::clicked, this, &ResizeMemoryDialog::on_apply_pushButton_clicked);
    connect(newSize, &QLineEdit::textChanged, this, &ResizeMemoryDialog::newSizeChanged);
}

void ResizeMemoryDialog::showEvent(QShowEvent* event)
{
    availableMemory->setText(QStringLiteral("%1 MBytes").arg(available));
    minimumSize->setText(QStringLiteral("1 MByte"));
    maximumSize->setText(QStringLiteral("%1 MByte").arg(available + current));
    currentSize->setText(QStringLiteral("%1 MBytes").arg(current));
    newSize->setValidator(new QIntValidator(1, available + current, newSize));
    QDialog::showEvent(event);
}

int ResizeMemoryDialog::NewSize() const
{
    bool ok = false;
    const int value = newSize->text().toInt(&ok);
    return ok ? value : 0;
}

void ResizeMemoryDialog::newSizeChanged(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    apply->setEnabled(ok && value >= 1 && value <= current + available);
}

void ResizeMemoryDialog::on_apply_pushButton_clicked()
{
    applied = true;
    close();
}
