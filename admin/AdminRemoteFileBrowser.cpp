#include "AdminRemoteFileBrowser.h"

#include "RemoteFileBrowserUi.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AdminRemoteFileBrowser::AdminRemoteFileBrowser(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(1114, 553);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QHBoxLayout;
    title->setObjectName(QStringLiteral("title_horizontalLayout"));
    title->setContentsMargins(0, 6, 0, 6);
    title->addStretch();
    auto* label = new QLabel(QStringLiteral("<b>Remote File Browser</b>"), this);
    label->setObjectName(QStringLiteral("remoteFileBrowser_label"));
    title->addWidget(label);
    title->addSpacing(74);
    layout->addLayout(title);
    browser = new RemoteFileBrowserUi(this);
    browser->setObjectName(QStringLiteral("widget"));
    browser->HideCloseButton(true);
    layout->addWidget(browser, 1);
    connect(browser, &RemoteFileBrowserUi::DcCmdSignal, this, &AdminRemoteFileBrowser::DcCmdSignal);
}
