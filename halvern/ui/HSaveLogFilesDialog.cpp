#include "HSaveLogFilesDialog.h"

#include "HDruneActions.h"
#include "HUnitNamed.h"
#include "HSaveLogFiles.h"

#include "halvern/HalvernCfg.h"

#include "common/ZarToggleSwitch.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent>

HSaveLogFilesDialog::HSaveLogFilesDialog(HalvernCfg* project, HSessions* sessions, QWidget* parent)
    : QDialog(parent), project(project), sessions(sessions), unitPort(HDrune::ManagementPort())
{
    HInitUnitImages();
    BuildForm();
    progressBar->hide();
    saveButton->setEnabled(true);
    if (project->IsProbeMode()) {
        description->setText(
            description->text().remove(QStringLiteral("Remote ")).replace(QStringLiteral("Drune"), project->ModeName()));
        noProject->setText(noProject->text().replace(QStringLiteral("Drune"), project->ModeName()));
    }
    if (!project->FileName().isEmpty()) {
        warningIcon->hide();
        noProject->hide();
        adjustSize();
    } else {
        saveButton->setEnabled(false);
        saveButton->setToolTip(noProject->text());
    }
    const QString folder = project->FileName().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                               : QFileInfo(project->FileName()).absolutePath();
    fileName->setText(folder + QStringLiteral("/halvern_logs_%1.zip")
                                   .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"))));
}

HSaveLogFilesDialog::~HSaveLogFilesDialog() = default;

void HSaveLogFilesDialog::BuildForm()
{
    setObjectName(QStringLiteral("HSaveLogFilesDialog"));
    setWindowTitle(tr("Save Log Files"));
    resize(700, 322);
    setMinimumWidth(700);
    auto* layout = new QVBoxLayout(this);
    auto* heading = HUnitNamed(new QLabel(tr("Save Log Files"), this), "label");
    QFont font = heading->font();
    font.setPointSize(14);
    heading->setFont(font);
    layout->addWidget(heading);
    description = HUnitNamed(new QLabel(this), "description_label");
    description->setWordWrap(true);
    description->setIndent(20);
    description->setText(QStringLiteral("Select a file name and press \"Save\" to export the Halvern, Remote Drune "
                                        "Clients and Drune log files as well as the project files."));
    layout->addWidget(description);

    auto* warningRow = new QHBoxLayout;
    warningRow->addSpacing(20);
    warningIcon = HUnitNamed(new QLabel(this), "warning_label");
    warningIcon->setPixmap(QPixmap(QStringLiteral(":/resources/images/round_warning.png")));
    warningIcon->setMaximumSize(48, 48);
    warningIcon->setScaledContents(true);
    warningRow->addWidget(warningIcon);
    noProject = HUnitNamed(new QLabel(this), "noProjectLoaded_label");
    noProject->setWordWrap(true);
    noProject->setIndent(20);
    noProject->setText(QStringLiteral("No Halvern project is currently loaded.\nTo bundle all the project and Drune "
                                      "related logs, please load a project file before exporting the logs."));
    warningRow->addWidget(noProject, 1);
    layout->addLayout(warningRow);

    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    fileName = HUnitNamed(new QLineEdit(this), "fileName_lineEdit");
    auto* select = HUnitNamed(new QPushButton(QStringLiteral("..."), this), "selectFile_pushButton");
    select->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    select->setFixedWidth(25);
    select->setAutoDefault(false);
    fileRow->addWidget(fileName, 1);
    fileRow->addWidget(select);
    form->addRow(HUnitNamed(new QLabel(tr("Exported bundle file name"), this), "fileName_label"), fileRow);
    auto* dataRow = new QHBoxLayout;
    includeDataFiles = HUnitNamed(new ZarToggleSwitch(this), "includeDataFiles_widget");
    dataRow->addWidget(includeDataFiles);
    dataRow->addWidget(HUnitNamed(new QLabel(tr("Depending on the data size this can take a long time!"), this),
                                "includeDataFilesText_label"),
                       1);
    form->addRow(HUnitNamed(new QLabel(tr("Include data files"), this), "includeDataFiles_label"), dataRow);
    feedback = HUnitNamed(new QLabel(this), "feedback_label");
    form->addRow(feedback);
    layout->addLayout(form);
    layout->addStretch();

    auto* bottom = new QHBoxLayout;
    progressBar = HUnitNamed(new QProgressBar(this), "progressBar");
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    bottom->addWidget(progressBar);
    bottom->addStretch();
    cancelButton = HUnitNamed(new QPushButton(tr("Cancel"), this), "cancel_pushButton");
    cancelButton->setAutoDefault(false);
    saveButton = HUnitNamed(new QPushButton(tr("Save"), this), "save_pushButton");
    saveButton->setAutoDefault(false);
    bottom->addWidget(cancelButton);
    bottom->addWidget(saveButton);
    layout->addLayout(bottom);
    QMetaObject::connectSlotsByName(this);
}

void HSaveLogFilesDialog::Feedback(QString msg)
{
    feedback->setText(msg);
}

void HSaveLogFilesDialog::on_selectFile_pushButton_clicked()
{
    const QString path = QFileDialog::getSaveFileName(nullptr, tr("Select Log Bundle File"), fileName->text(),
                                                      tr("Log Bundle File (*.zip);;All files (*.*)"));
    if (!path.isEmpty())
        fileName->setText(path);
}

void HSaveLogFilesDialog::on_cancel_pushButton_clicked()
{
    if (running)
        abort = true;
    else
        close();
}

void HSaveLogFilesDialog::reject()
{
    // The task writes into this dialog: it stays until the task has ended.
    if (running)
        abort = true;
    else
        QDialog::reject();
}

void HSaveLogFilesDialog::on_save_pushButton_clicked()
{
    if (running)
        return;
    progressBar->setRange(0, 0);
    progressBar->show();
    saveButton->setEnabled(false);
    const QString path = fileName->text();
    const bool withData = includeDataFiles->isChecked();
    abort = false;
    running = true;
    auto* watcher = new QFutureWatcher<int>(this);
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher, path] {
        SaveDone(watcher->result(), path);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([this, path, withData] { return SaveLogs(path, withData); }));
}

int HSaveLogFilesDialog::SaveLogs(const QString& path, bool withData)
{
    HSaveLogFiles collector(project, sessions, &abort);
    collector.SetUnitPort(unitPort);
    connect(&collector, &HSaveLogFiles::Feedback, this, &HSaveLogFilesDialog::Feedback, Qt::QueuedConnection);
    const ZarRes res = collector.Run(path, withData);
    if (res.HasCode(HSaveLogFiles::ErrOpenFile) && !QFileInfo::exists(path))
        return NoArchive;
    return res.HasError() ? SavedWithErrors : Saved;
}

void HSaveLogFilesDialog::SaveDone(int outcome, const QString& path)
{
    running = false;
    progressBar->hide();
    saveButton->setEnabled(true);
    hide();
    if (abort)
        Q_EMIT Log(QStringLiteral("Operation aborted."), ZarLog::Info, true);
    else if (outcome == Saved)
        Q_EMIT Log(QStringLiteral("Successfully saved logs to '%1'.").arg(path), ZarLog::Info, true);
    else if (outcome == SavedWithErrors)
        Q_EMIT Log(QStringLiteral("Saved logs to '%1' with errors; status.txt in the archive lists them.").arg(path),
                   ZarLog::Error, true);
    else
        Q_EMIT Log(QStringLiteral("Failed to save logs to '%1'.").arg(path), ZarLog::Error, true);
    done(abort ? QDialog::Rejected : QDialog::Accepted);
}
