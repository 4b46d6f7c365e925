#include "LinkDiagnosticsDialog.h"

#include "EyeScanViews.h"
#include "IbertWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

LinkDiagnosticsDialog::LinkDiagnosticsDialog(DcCfgLink* link, DcCfgSession* session, const QList<quint8>& channelList,
                                             const QList<int>& allowedSwings, int defaultSwing, QWidget* parent)
    : QDialog(parent), channels(channelList)
{
    setObjectName(QStringLiteral("LinkDiagnosticsDialog"));
    setWindowTitle(QStringLiteral("Ibert and Eye Scan"));
    resize(1000, 600);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    tabs = new QTabWidget(splitter);
    tabs->setObjectName(QStringLiteral("eyeScans_tabWidget"));
    ibert = new IbertWidget(splitter);
    ibert->setObjectName(QStringLiteral("ibert_widget"));
    splitter->addWidget(tabs);
    splitter->addWidget(ibert);
    layout->addWidget(splitter, 1);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addStretch();
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("close_pushButton"));
    closeButton->setAutoDefault(false);
    row->addWidget(closeButton);
    layout->addLayout(row);

    connect(splitter, &QSplitter::splitterMoved, this, &LinkDiagnosticsDialog::splitterMoved);
    connect(ibert, &IbertWidget::DcCmdSignal, this, &LinkDiagnosticsDialog::DcCmdSignal);
    connect(ibert, &IbertWidget::Log, this, &LinkDiagnosticsDialog::Log);
    connect(ibert, &IbertWidget::setRunning, this, &LinkDiagnosticsDialog::setRunning);
    // Emitted in this thread while the panel's task waits for it.
    connect(ibert, &IbertWidget::SetEyeScanSize, this, &LinkDiagnosticsDialog::SetEyeScanSize, Qt::DirectConnection);
    connect(ibert, &IbertWidget::SetEyeScanValue, this, &LinkDiagnosticsDialog::SetEyeScanValue);
    connect(ibert, &IbertWidget::EyeScanRunning, this, &LinkDiagnosticsDialog::EyeScanRunning);
    connect(closeButton, &QPushButton::clicked, this, &LinkDiagnosticsDialog::on_close_pushButton_clicked);

    ibert->SetLink(link);
    ibert->SetSession(session);
    ibert->SetTxDiffCtrlValues(allowedSwings);
    ibert->SetTxDiffCtrlDefault(defaultSwing);
    CreateEyeScanTabs();
    ibert->SetChannels(channels);
}

LinkDiagnosticsDialog::~LinkDiagnosticsDialog()
{
    ibert->Shutdown();
}

void LinkDiagnosticsDialog::CreateEyeScanTabs()
{
    for (int n = 0; n < channels.size(); ++n)
        channelViews << new EyeScanWidget(tabs);
    overview = new EyeScanOverviewWidget(channels, tabs);
    tabs->addTab(overview, QStringLiteral("Overview"));
    for (int n = 0; n < channels.size(); ++n)
        tabs->addTab(channelViews.at(n), QStringLiteral("Channel %1").arg(int(channels.at(n)) + 1));
    tabs->setCurrentIndex(0);
}

int LinkDiagnosticsDialog::IndexOf(quint32 chId) const
{
    for (int n = 0; n < channels.size(); ++n)
        if (channels.at(n) == chId)
            return n;
    return -1;
}

void LinkDiagnosticsDialog::splitterMoved(int, int)
{
    splitterUntouched = false;
}

void LinkDiagnosticsDialog::setRunning(int channelNr, bool running)
{
    if (channelNr < 0 || channelNr >= channelViews.size())
        return;
    channelViews.at(channelNr)->SetRunning(running);
    if (EyeScanWidget* view = overview->EyeScanWidgetAt(channelNr))
        view->SetRunning(running);
}

void LinkDiagnosticsDialog::SetEyeScanSize(DsEyeScanReply::Config config)
{
    const int n = IndexOf(config.chId);
    if (n < 0)
        return;
    channelViews.at(n)->Eye()->SetSize(config.xSteps, config.ySteps);
    if (EyeScanWidget* view = overview->EyeScanWidgetAt(n))
        view->Eye()->SetSize(config.xSteps, config.ySteps);
}

void LinkDiagnosticsDialog::SetEyeScanValue(DsEyeScanValue::Value value, bool)
{
    const int n = IndexOf(value.chId);
    if (n < 0)
        return;
    channelViews.at(n)->Eye()->SetValue(value);
    if (EyeScanWidget* view = overview->EyeScanWidgetAt(n))
        view->Eye()->SetValue(value);
}

void LinkDiagnosticsDialog::EyeScanRunning(bool running)
{
    closeButton->setEnabled(!running);
}

void LinkDiagnosticsDialog::on_close_pushButton_clicked()
{
    close();
}

void LinkDiagnosticsDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!splitterUntouched)
        return;
    const int h = ibert->sizeHint().height();
    splitter->setSizes({splitter->height() - h, h});
}
