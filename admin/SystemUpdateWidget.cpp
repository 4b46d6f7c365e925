#include "SystemUpdateWidget.h"

#include "AdminCommands.h"
#include "AdminNamed.h"
#include "AdminWait.h"
#include "DcSu.h"
#include "SystemUpdateFile.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarLogWidget.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"
#include "unitclient/DcCfg.h"
#include "unitclient/DcCmd.h"
#include "unitclient/DcKhClient.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

using AdminNamed::Named;

namespace {


}  // namespace

SystemUpdateWidget::SystemUpdateWidget(DcCfgLink* link, QWidget* parent)
    : QWidget(parent), link(link), maintenancePort(DcKhClient::DefaultPort)
{
    ZarLog::RegisterMetaType();
    setObjectName(QStringLiteral("SystemUpdateWidget"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AdminNamed::BoldTitle(this, "systemUpdate_label", QStringLiteral("System Update")));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Named(new QLabel(QStringLiteral("Update File"), this), "updateFile_label"));
    pathEdit = Named(new QLineEdit(this), "updateFile_lineEdit");
    fileRow->addWidget(pathEdit, 1);
    auto* select = AdminNamed::Button(this, "selectFile_pushButton", QStringLiteral("..."));
    select->setFixedWidth(40);
    fileRow->addWidget(select);
    layout->addLayout(fileRow);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    progress = Named(new ZarCircularProgress(this), "circularProgress_widget");
    progress->setColor(QColor(255, 192, 0));
    progress->setFixedSize(24, 24);
    progress->hide();
    actions->addWidget(progress);
    updateButton = AdminNamed::Button(this, "update_pushButton", QStringLiteral("Update"));
    downloadButton = AdminNamed::Button(this, "downloadLogFile_pushButton", QStringLiteral("Download Log File"));
    actions->addWidget(updateButton);
    actions->addWidget(downloadButton);
    layout->addLayout(actions);

    logView = Named(new ZarLogWidget(this), "zarLog_plainTextEdit");
    logView->SetColor(ZarLog::Info, QColor(12, 219, 12));
    logView->SetColor(ZarLog::Warning, QColor(135, 205, 222));
    logView->SetColor(ZarLog::Error, QColor(255, 85, 85));
    logView->SetColor(ZarLog::CriticalError, QColor(255, 85, 85));
    layout->addWidget(logView, 1);

    SetFileButtonsEnabled(false);
    QMetaObject::connectSlotsByName(this);
}

SystemUpdateWidget::~SystemUpdateWidget() = default;

void SystemUpdateWidget::SetFileButtonsEnabled(bool enabled)
{
    updateButton->setEnabled(enabled);
    downloadButton->setEnabled(enabled);
}

void SystemUpdateWidget::on_selectFile_pushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Select Drune Update File"), QString(),
                                                      QStringLiteral("Drune Update File (*.duf);;All files (*)"));
    if (path.isEmpty())
        return;
    pathEdit->setText(path);
    ShowUpdateFileInfo();
}

void SystemUpdateWidget::ShowUpdateFileInfo()
{
    logView->clear();
    const QString path = pathEdit->text();
    if (!QFileInfo::exists(path)) {
        SetFileButtonsEnabled(false);
        return;
    }
    SystemUpdateFileInfo info;
    ZarRes res = ReadSystemUpdateFileInfo(info, path);
    if (res.HasError()) {
        Q_EMIT Log(res.MessagesText(true), ZarLog::CriticalError, false);
        SetFileButtonsEnabled(false);
        return;
    }
    logView->appendPlainText(SystemUpdateFile::DescriptionText(info));
    SetFileButtonsEnabled(true);
}

ZarRes SystemUpdateWidget::DisconnectUser()
{
    auto* cmd = new DcCmdDruneConnection;
    cmd->disconnectUser = true;
    cmd->link = link;
    // The wait runs in a task while this thread serves its events without
    // user input: closing the connection may ask the main window first.
    return AdminWait::RunSpinning(
        [this, cmd] { return AdminCommands::SendAndWait(this, &SystemUpdateWidget::DcCmdSignal, cmd); });
}

void SystemUpdateWidget::on_update_pushButton_clicked()
{
    progress->show();
    progress->startAnimation();
    setEnabled(false);
    Q_EMIT PreSystemUpdate();

    ZarRes disconnected = DisconnectUser();
    if (disconnected.HasError()) {
        Q_EMIT Log(disconnected.MessagesText(true), ZarLog::Error, false);
    } else {
        const QHostAddress address = link && link->nic ? link->nic->address : QHostAddress();
        const QString path = pathEdit->text();
        // Its failures have reached the log view through Feedback.
        AdminWait::RunSpinning([this, address, path] { return RunUpdate(address, path); });
        // The task's last lines may still wait in the queue.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }

    setEnabled(true);
    progress->stopAnimation();
    progress->hide();
}

ZarRes SystemUpdateWidget::RunUpdate(const QHostAddress& address, const QString& path)
{
    DcSu su;
    su.SetPort(maintenancePort);
    connect(&su, &DcSu::Log, this, &SystemUpdateWidget::Log);
    connect(&su, &DcSu::Feedback, this, &SystemUpdateWidget::Feedback);
    return su.SystemUpdate(address, path, false);
}

void SystemUpdateWidget::Feedback(QString text, ZarLog::MessageType type)
{
    for (const QString& part : text.split(QStringLiteral("\\n")))
        logView->Log(part, type, false);
}

void SystemUpdateWidget::on_downloadLogFile_pushButton_clicked()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Select FileName"), QString(), QString());
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix() != QLatin1String("html"))
        name += QStringLiteral(".html");
    // Written whole or not at all; a file already there is replaced only
    // once the new one is complete.
    QString why;
    if (!ZarSaveFile::WriteWhole(name, logView->document()->toHtml().toUtf8(), QIODevice::Text, &why))
        ZarMsgBox::warning(this, QString(), QStringLiteral("Failed to open file '%1'.\n%2").arg(name, why));
}
