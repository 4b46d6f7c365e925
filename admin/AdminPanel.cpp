#include "AdminPanel.h"

#include "AdminDruneLogBrowser.h"
#include "AdminDruneSessionsWidget.h"
#include "AdminNamed.h"
#include "AdminRemoteFileBrowser.h"
#include "DiskUsageWidget.h"
#include "NetworkInterfaces.h"
#include "SystemUpdateWidget.h"
#include "UserAccountsUi.h"

#include "unitclient/DcCmd.h"
#include "unitclient/DcKhClient.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <type_traits>

using AdminNamed::Named;

namespace {

// Whether the page class has a Log signal of the usual form.
template <typename T, typename = void>
struct HasLog : std::false_type
{
};
template <typename T>
struct HasLog<T, std::void_t<decltype(&T::Log)>> : std::true_type
{
};

}  // namespace

AdminPanel::AdminPanel(DcCfgLink* link, QWidget* parent)
    : QDialog(parent), link(link), maintenancePort(DcKhClient::DefaultPort)
{
    setObjectName(QStringLiteral("AdminPanel"));
    resize(1192, 691);
    setWindowTitle(QStringLiteral("Administration Panel"));
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    auto* layout = new QVBoxLayout(this);
    horizontalLayout = Named(new QHBoxLayout, "horizontalLayout");
    listWidget = Named(new QListWidget(this), "listWidget");
    horizontalLayout->addWidget(listWidget);
    layout->addLayout(horizontalLayout, 1);
    auto* bottom = Named(new QHBoxLayout, "horizontalLayout_2");
    bottom->addStretch();
    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "close_pushButton");
    close->setAutoDefault(false);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    QMetaObject::connectSlotsByName(this);
    QTimer::singleShot(0, this, &AdminPanel::MakePageList);
}

AdminPanel::~AdminPanel()
{
    // Pages never shown have no parent yet.
    for (QWidget* page : pages)
        delete page;
    pages.clear();
}

template <typename PageType>
void AdminPanel::AddPage(PageType* page, const QString& text)
{
    const int row = listWidget->count();
    listWidget->addItem(text);
    connect(page, &PageType::DcCmdSignal, this, &AdminPanel::ForwardCmd);
    if constexpr (HasLog<PageType>::value)
        connect(page, &PageType::Log, this, &AdminPanel::Log);
    page->hide();
    pages.insert(row, page);
}

void AdminPanel::MakePageList()
{
    if (!pages.isEmpty())
        return;
    AddPage(new AdminRemoteFileBrowser, QStringLiteral("Remote Files"));
    AddPage(new AdminDruneSessionsWidget(link), QStringLiteral("Sessions"));
    AddPage(new UserAccountsUi(link), QStringLiteral("Users"));
    AddPage(new DiskUsageWidget, QStringLiteral("Disk Usage"));
    AddPage(new AdminDruneLogBrowser, QStringLiteral("Log Files"));
    AddPage(new NetworkInterfaces(link), QStringLiteral("Network Interfaces"));
    auto* update = new SystemUpdateWidget(link);
    update->SetMaintenancePort(maintenancePort);
    connect(update, &SystemUpdateWidget::PreSystemUpdate, this, &AdminPanel::DisableListWidget);
    AddPage(update, QStringLiteral("System Update"));

    const uint width = qMax(uint(listWidget->sizeHintForColumn(0) + 25), 100u);
    listWidget->setMinimumHeight(int(width));
    listWidget->setMaximumWidth(int(width));
    listWidget->setCurrentRow(0);
}

void AdminPanel::on_listWidget_currentRowChanged(int currentRow)
{
    if (horizontalLayout->count() == 2) {
        QLayoutItem* item = horizontalLayout->itemAt(1);
        if (item->widget())
            item->widget()->hide();
        delete horizontalLayout->takeAt(1);
    }
    QWidget* page = pages.value(currentRow);
    if (!page)
        return;
    horizontalLayout->addWidget(page, 1);
    page->show();
}

void AdminPanel::ForwardCmd(DcCmd* cmd)
{
    if (auto* unitCmd = qobject_cast<DcCmdDrune*>(cmd))
        if (!unitCmd->link)
            unitCmd->link = link;
    Q_EMIT DcCmdSignal(cmd);
}

void AdminPanel::DisableListWidget()
{
    listWidget->setEnabled(false);
}

void AdminPanel::on_close_pushButton_clicked()
{
    close();
}

void AdminPanel::SendDisconnect()
{
    // Close button, window button and Escape all end here; the unit hears
    // it once.
    if (disconnectSent)
        return;
    disconnectSent = true;
    auto* cmd = new DcCmdDruneConnection;
    cmd->disconnectUser = true;
    cmd->link = link;
    Q_EMIT DcCmdSignal(cmd);
}

void AdminPanel::closeEvent(QCloseEvent* event)
{
    SendDisconnect();
    QDialog::closeEvent(event);
}

void AdminPanel::reject()
{
    SendDisconnect();
    QDialog::reject();
}
