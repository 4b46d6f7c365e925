#include "WaveViewerWidget.h"

#include "common/AppEdition.h"
#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ZarLabels.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBWaveViewer.h"
#include "viewer/widgets/Syrinth.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

WaveViewerWidget::WaveViewerWidget(QWidget* parent) : FloatingWidget(parent)
{
    setObjectName(QStringLiteral("WaveViewerWidget"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    outer->addWidget(frame);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto* waveLayout = new QVBoxLayout;
    waveLayout->setObjectName(QStringLiteral("wave_verticalLayout"));
    waveLayout->setSpacing(0);
    frameLayout->addLayout(waveLayout);

    auto* titleWidget = new QWidget(frame);
    titleWidget->setObjectName(QStringLiteral("title_widget"));
    titleWidget->setFixedHeight(24);
    auto* grid = new QGridLayout(titleWidget);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setContentsMargins(3, 3, 3, 3);
    auto* label = new DraggableLabel(titleWidget);
    label->setObjectName(QStringLiteral("title_label"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    label->setText(QStringLiteral("Wave Viewer"));
    grid->addWidget(label, 0, 0);
    titleLabel = label;
    waveLayout->addWidget(titleWidget);
    SetDragItem(label);

    auto* row = new QHBoxLayout;
    viewerLayout = new QVBoxLayout;
    dockButton = new QPushButton(QStringLiteral("Dock"), frame);
    dockButton->setObjectName(QStringLiteral("Dock"));
    dockButton->setMinimumHeight(50);
    dockButton->hide();
    row->addWidget(dockButton);
    row->addLayout(viewerLayout, 1);
    waveLayout->addLayout(row, 1);

    viewer = new Syrinth(this);
    viewer->setWindowFlags(Qt::Widget);
    viewer->SetMenuBarVisible(false);
    viewerLayout->addWidget(viewer);

    connect(viewer, &Syrinth::Log, this, &WaveViewerWidget::ZarLog);
    // A long list opens in seconds: the program's status bar tells how far
    // it is (none while the viewer floats in a window of its own).
    viewer->ShowStatusIn([this]() -> QStatusBar* {
        auto* main = qobject_cast<QMainWindow*>(window());
        return main && main != viewer ? main->statusBar() : nullptr;
    });
    connect(viewer, &Syrinth::RequestDefaultExportFolder, this, &WaveViewerWidget::DefaultExportFolder,
            Qt::DirectConnection);
    connect(viewer, &Syrinth::RequestDefaultSdfFile, this, &WaveViewerWidget::DefaultSdfFile, Qt::DirectConnection);
    connect(viewer, &Syrinth::DataBaseChanged, this, &WaveViewerWidget::DataBaseChanged);
    connect(viewer, &Syrinth::DefaultSettingsChanged, this, &WaveViewerWidget::DefaultSettingsChanged);
    connect(dockButton, &QPushButton::clicked, this, &WaveViewerWidget::Dock);
}

WaveViewerWidget::~WaveViewerWidget()
{
    // The viewer's queue serves events while it winds down; it goes first,
    // while every widget around it is still whole.
    delete viewer;
}

void WaveViewerWidget::Bind(CfgDBCaptureUnit* newCaptureUnit, CfgDBWaveViewer* newWaveViewer,
                            CfgDBCaptureUnitSettings* newSettings, qint32 newCaptureUnitIndex,
                            qint32 newDataGroupIndex)
{
    captureUnit = newCaptureUnit;
    waveViewer = newWaveViewer;
    settings = newSettings;
    captureUnitIndex = newCaptureUnitIndex;
    dataGroupIndex = newDataGroupIndex;
}

void WaveViewerWidget::SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* newUnit)
{
    remoteFiles = files;
    unit = newUnit;
}

QString WaveViewerWidget::Title()
{
    QString title;
    if (captureUnit)
        title = QStringLiteral("%1 - ").arg(captureUnit->DisplayName());
    return title + titleLabel->text();
}

QSize WaveViewerWidget::sizeHint() const
{
    return QSize(width(), 500);
}

void WaveViewerWidget::ReleaseDataBase(bool clear)
{
    viewer->Refresh(true, true);
    if (clear && waveViewer)
        waveViewer->SetAvailable(false);
}

void WaveViewerWidget::CloseDataBase()
{
    // The window closes: a load under way ends now rather than once it has
    // read a million rows, and none queued behind it opens.
    viewer->BeginClose();
    viewer->Refresh(true, false);
    if (waveViewer)
        waveViewer->SetAvailable(false);
}

void WaveViewerWidget::PreCloseConnection(bool closingProject)
{
    if (!waveViewer || !waveViewer->Remote())
        return;
    viewer->Refresh(true, !closingProject);
    waveViewer->SetAvailable(false);
}

void WaveViewerWidget::UpdateViewer()
{
    viewer->SetRemoteFileIntf(remoteFiles, unit);
    // The core-insertion edition leaves opening the capture to the user.
    if (AppEdition::Current() != AppEdition::DruneClient || !waveViewer)
        return;
    if (viewer->DataBase().isEmpty() && waveViewer->Available() && !waveViewer->SdfFile().isEmpty())
        viewer->QueueLoadSdfFile(waveViewer->SdfFile());
}

void WaveViewerWidget::RefreshDefaultSettingsChanged(void* source)
{
    // Another capture unit's viewer changed the display defaults: this one
    // shows them too.
    viewer->OtherViewerSettingsChanged(source);
}

void WaveViewerWidget::DefaultExportFolder(QString* folder)
{
    if (folder)
        *folder = AppState::Instance()->value(AppKey::ProjectPath).toString();
}

void WaveViewerWidget::DefaultSdfFile(QString* sdfFile)
{
    if (sdfFile)
        *sdfFile = QStringLiteral("cu%1_dg%2.sdf").arg(captureUnitIndex).arg(dataGroupIndex);
}

void WaveViewerWidget::Dock()
{
    dockButton->hide();
    viewerLayout->addWidget(viewer);
    viewer->show();
}

void WaveViewerWidget::DataBaseChanged(QString filename, bool remote)
{
    if (waveViewer)
        waveViewer->SetSdfFile(filename, remote);
}
