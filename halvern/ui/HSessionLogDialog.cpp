#include "HSessionLogDialog.h"

#include "HDruneActions.h"

#include "halvern/HDruneIntf.h"
#include "halvern/HSession.h"

#include "common/ZarCircularProgress.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtConcurrent>

HSessionLogDialog::HSessionLogDialog(HSession* session, QWidget* parent) : QDialog(parent), session(session)
{
    HInitUnitImages();
    setObjectName(QStringLiteral("HSessionLogDialog"));
    setWindowTitle(tr("Remote Session Log"));
    resize(1000, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("textBrowser"));
    layout->addWidget(browser, 1);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    refreshButton = new QPushButton(this);
    refreshButton->setObjectName(QStringLiteral("refresh_pushButton"));
    refreshButton->setIcon(QIcon(QStringLiteral(":/resources/images/refresh.png")));
    refreshButton->setIconSize(QSize(24, 24));
    refreshButton->setAutoDefault(false);
    row->addWidget(refreshButton);
    row->addStretch();
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("state_label"));
    row->addWidget(stateLabel);
    row->addStretch();
    auto* closeColumn = new QVBoxLayout;
    closeColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    closeButton = new QPushButton(tr("Close"), this);
    closeButton->setObjectName(QStringLiteral("close_pushButton"));
    closeButton->setAutoDefault(false);
    closeColumn->addWidget(closeButton);
    row->addLayout(closeColumn);
    layout->addLayout(row);
    QMetaObject::connectSlotsByName(this);

    connect(this, &HSessionLogDialog::ReadDone, this, &HSessionLogDialog::ReadDoneHandler, Qt::QueuedConnection);
    browser->clear();
    SetLoading(true);
    StartRead();
}

HSessionLogDialog::~HSessionLogDialog()
{
    // The read task writes the text into this dialog.
    task.waitForFinished();
    SetLoading(false);
}

void HSessionLogDialog::StartRead()
{
    task = QtConcurrent::run([this] { ReadLog(); });
}

void HSessionLogDialog::SetLoading(bool loading)
{
    refreshButton->setEnabled(!loading);
    if (loading) {
        if (indicator)
            return;
        indicator = new ZarCircularProgress(this);
        indicator->setColor(QColor(255, 192, 0, 255));
        indicator->resize(128, 128);
        indicator->startAnimation();
        CenterIndicator();
        indicator->show();
        stateLabel->setText(tr("Loading log file..."));
    } else {
        if (!indicator)
            return;
        delete indicator;
        indicator = nullptr;
        stateLabel->clear();
    }
}

void HSessionLogDialog::CenterIndicator()
{
    if (indicator)
        indicator->move((width() - indicator->width()) / 2, (height() - indicator->height()) / 2);
}

void HSessionLogDialog::ReadLog()
{
    logText.clear();
    errorText.clear();
    ZarRes res;
    QByteArray bytes;
    HDruneIntf* intf = session ? session->DruneIntf() : nullptr;
    if (intf && intf->HasChannel()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        res = intf->GetLogFile(session->LogFileName(), &buffer);
    } else {
        res.AddEntry(0x83003023, QStringLiteral("Failed to read the log file. (gRPC message : not connected)"), 4);
    }
    // Reported from the GUI thread: the owner connects Log only after the
    // constructor, which starts this read, has returned.
    if (res.HasError())
        errorText = res.MessagesText(true);
    else
        logText = QString::fromUtf8(bytes);
    Q_EMIT ReadDone();
}

void HSessionLogDialog::ReadDoneHandler()
{
    SetLoading(false);
    if (!errorText.isEmpty())
        Q_EMIT Log(errorText, ZarLog::Error, false);
    browser->setText(logText);
    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
}

void HSessionLogDialog::on_refresh_pushButton_clicked()
{
    if (task.isRunning())
        return;
    browser->clear();
    SetLoading(true);
    StartRead();
}

void HSessionLogDialog::on_close_pushButton_clicked()
{
    close();
}

void HSessionLogDialog::resizeEvent(QResizeEvent* event)
{
    CenterIndicator();
    QDialog::resizeEvent(event);
}
