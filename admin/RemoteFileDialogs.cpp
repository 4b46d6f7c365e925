#include "RemoteFileDialogs.h"

#include "AdminNamed.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using AdminNamed::Named;

RemoteFileSelectionDialog::RemoteFileSelectionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    resize(800, 400);
    auto* layout = new QVBoxLayout(this);
    description = Named(new QLabel(QStringLiteral("Description"), this), "description_label");
    fileList = Named(new QTextEdit(this), "fileList_textEdit");
    fileList->setFocusPolicy(Qt::NoFocus);
    fileList->setReadOnly(true);
    layout->addWidget(description);
    layout->addWidget(fileList, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    auto* go = Named(new QPushButton(QStringLiteral("Continue"), this), "continue_pushButton");
    go->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(go);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &RemoteFileSelectionDialog::on_cancel_pushButton_clicked);
    connect(go, &QPushButton::clicked, this, &RemoteFileSelectionDialog::on_continue_pushButton_clicked);
}

void RemoteFileSelectionDialog::SetDescription(const QString& text)
{
    description->setText(text);
}

void RemoteFileSelectionDialog::SetFileList(const QStringList& paths)
{
    fileList->clear();
    for (const QString& path : paths)
        fileList->append(path);
}

void RemoteFileSelectionDialog::on_cancel_pushButton_clicked()
{
    close();
}

void RemoteFileSelectionDialog::on_continue_pushButton_clicked()
{
    continued = true;
    close();
}

RemoteFileDownloadProgressDialog::RemoteFileDownloadProgressDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Downloading Files"));
    resize(700, 144);
    auto* layout = new QVBoxLayout(this);
    auto* grid = Named(new QGridLayout, "gridLayout");
    grid->setHorizontalSpacing(12);
    overallLabel = Named(new QLabel(QStringLiteral("Overall"), this), "overall_label");
    overall = Named(new QProgressBar(this), "overall_progressBar");
    overall->setFormat(QStringLiteral("%v/%m"));
    file = Named(new QProgressBar(this), "file_progressBar");
    file->setFormat(QStringLiteral("%p%"));
    file->setRange(0, 100);
    status = Named(new QLabel(QStringLiteral("Status"), this), "status_label");
    grid->addWidget(overallLabel, 0, 0);
    grid->addWidget(overall, 0, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("File"), this), "file_label"), 1, 0);
    grid->addWidget(file, 1, 1);
    grid->addWidget(Named(new QLabel(QStringLiteral("Downloading"), this), "label"), 2, 0);
    grid->addWidget(status, 2, 1);
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancel_pushButton");
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &RemoteFileDownloadProgressDialog::on_cancel_pushButton_clicked);
}

void RemoteFileDownloadProgressDialog::SetOverallRange(int min, int max)
{
    overall->setRange(min, max);
    overallLabel->setVisible(max > 1);
    overall->setVisible(max > 1);
}

void RemoteFileDownloadProgressDialog::SetOverallProgress(int value)
{
    overall->setValue(value);
}

void RemoteFileDownloadProgressDialog::SetFileProgress(int value)
{
    file->setValue(value);
}

void RemoteFileDownloadProgressDialog::SetStatus(const QString& text)
{
    status->setText(text);
}

void RemoteFileDownloadProgressDialog::FileProgress(DcProgress progress)
{
    file->setValue(progress.percent);
}

void RemoteFileDownloadProgressDialog::on_cancel_pushButton_clicked()
{
    Q_EMIT CancelDownload();
}

RemoteFileDeleteProgressDialog::RemoteFileDeleteProgressDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Deleting Files"));
    resize(700, 72);
    auto* layout = new QVBoxLayout(this);
    progress = Named(new QProgressBar(this), "progressBar");
    progress->setFormat(QStringLiteral("%v/%m"));
    status = Named(new QLabel(QStringLiteral("Status"), this), "status_label");
    layout->addWidget(progress);
    layout->addWidget(status);
}

void RemoteFileDeleteProgressDialog::SetRange(int min, int max)
{
    progress->setRange(min, max);
}

void RemoteFileDeleteProgressDialog::SetProgress(int value)
{
    progress->setValue(value);
}

void RemoteFileDeleteProgressDialog::SetStatus(const QString& text)
{
    status->setText(text);
}
