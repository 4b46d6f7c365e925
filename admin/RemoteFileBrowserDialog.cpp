#include "RemoteFileBrowserDialog.h"

#include "RemoteFileBrowserUi.h"

#include <QVBoxLayout>

RemoteFileBrowserDialog::RemoteFileBrowserDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Remote File Browser"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(950, 600);
    auto* layout = new QVBoxLayout(this);
    browser = new RemoteFileBrowserUi(this);
    browser->setObjectName(QStringLiteral("widget"));
    layout->addWidget(browser);
    connect(browser, &RemoteFileBrowserUi::Log, this, &RemoteFileBrowserDialog::Log);
    connect(browser, &RemoteFileBrowserUi::DcCmdSignal, this, &RemoteFileBrowserDialog::DcCmdSignal);
    connect(browser, &RemoteFileBrowserUi::CloseRequest, this, &RemoteFileBrowserDialog::CloseReq);
}

RemoteFileBrowserDialog::~RemoteFileBrowserDialog() = default;

void RemoteFileBrowserDialog::CloseReq()
{
    close();
}
