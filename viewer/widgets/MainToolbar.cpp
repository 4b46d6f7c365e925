#include "MainToolbar.h"

#include "viewer/model/ShellActions.h"
#include "viewer/model/UserAction.h"

#include <QComboBox>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

MainToolbar::MainToolbar(QToolBar* toolBar)
{
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/Load.png"), QStringLiteral("Load signal database")),
            &QToolButton::clicked, this, &MainToolbar::FileOpenClicked);
    QToolButton* reload =
        AddButton(toolBar, QStringLiteral(":/images/icons/Reload.png"), QStringLiteral("Reload signal database"));
    connect(reload, &QToolButton::clicked, this, &MainToolbar::FileReloadClicked);
    featureControls.insert(UiFeatureWaveList, reload);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/SaveFormatting.png"), QStringLiteral("Export settings")),
            &QToolButton::clicked, this, &MainToolbar::ExportSettingsClicked);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/LoadFormatting.png"), QStringLiteral("Import settings")),
            &QToolButton::clicked, this, &MainToolbar::ImportSettingsClicked);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/Export.png"), QStringLiteral("Export waves")),
            &QToolButton::clicked, this, &MainToolbar::ExportWavesClicked);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/SelectSignals.png"),
                      QStringLiteral("Open all signals dialog")),
            &QToolButton::clicked, this, &MainToolbar::AllSignalsDialog);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/ZoomFull.png"), QStringLiteral("Zoom full")),
            &QToolButton::clicked, this, &MainToolbar::ZoomFull);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/ZoomIn.png"), QStringLiteral("Zoom in")),
            &QToolButton::clicked, this, &MainToolbar::ZoomIn);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/ZoomOut.png"), QStringLiteral("Zoom out")),
            &QToolButton::clicked, this, &MainToolbar::ZoomOut);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/ZoomLast.png"), QStringLiteral("Zoom Last")),
            &QToolButton::clicked, this, &MainToolbar::ZoomLast);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/AddCursor.png"), QStringLiteral("Add marker")),
            &QToolButton::clicked, this, &MainToolbar::AddMarker);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/RemoveCursor.png"),
                      QStringLiteral("Remove current marker")),
            &QToolButton::clicked, this, &MainToolbar::RemoveCurrentMarker);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/LockCursor.png"),
                      QStringLiteral("Lock/unlock current marker")),
            &QToolButton::clicked, this, &MainToolbar::LockUnlockCurrentMarker);
    toolBar->addSeparator();

    QToolButton* snap =
        AddButton(toolBar, QStringLiteral(":/images/icons/Magnet.png"), QStringLiteral("Snap to transition"));
    snap->setCheckable(true);
    snap->setChecked(true);
    connect(snap, &QToolButton::clicked, this, &MainToolbar::SnapTransition);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/SearchSignal.png"), QStringLiteral("Find signal")),
            &QToolButton::clicked, this, &MainToolbar::FindSignal);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/SearchValue.png"), QStringLiteral("Find value")),
            &QToolButton::clicked, this, &MainToolbar::FindValue);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/GoToSignal.png"), QStringLiteral("Go to sample")),
            &QToolButton::clicked, this, &MainToolbar::GoToSample);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/BackwardSearch.png"),
                      QStringLiteral("Find previous event")),
            &QToolButton::clicked, this, &MainToolbar::PrevEvent);
    connect(AddButton(toolBar, QStringLiteral(":/images/icons/ForwardSearch.png"), QStringLiteral("Find next event")),
            &QToolButton::clicked, this, &MainToolbar::NexEvent);
    eventType = new QComboBox(toolBar);
    eventType->setToolTip(QStringLiteral("Event type"));
    eventType->addItem(QStringLiteral("Any transition"));
    eventType->addItem(QStringLiteral("Rising edge"));
    eventType->addItem(QStringLiteral("Falling edge"));
    eventType->insertSeparator(eventType->count());
    eventType->addItem(QStringLiteral("Trigger"));
    eventType->insertSeparator(eventType->count());
    eventType->addItem(QStringLiteral("Marker"));
    toolBar->addWidget(eventType);
    toolBar->addSeparator();

    connect(AddButton(toolBar, QStringLiteral(":/images/icons/Settings.png"), QStringLiteral("Edit Settings")),
            &QToolButton::clicked, this, &MainToolbar::EditSettings);
}

MainToolbar::~MainToolbar() = default;

QToolButton* MainToolbar::AddButton(QToolBar* toolBar, const QString& icon, const QString& toolTip)
{
    auto* button = new QToolButton(toolBar);
    button->setIcon(QIcon(icon));
    button->setToolTip(toolTip);
    toolBar->addWidget(button);
    return button;
}

void MainToolbar::ApplyLock(UiFeatures feature, bool locked)
{
    if (QWidget* control = featureControls.value(feature))
        control->setEnabled(!locked);
}

void MainToolbar::FileOpenClicked()
{
    Q_EMIT UserActionEvent(ShellActions::OpenFileDialog());
}

void MainToolbar::FileReloadClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ReloadFile());
}

void MainToolbar::ExportSettingsClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ExportSettings());
}

void MainToolbar::ImportSettingsClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ImportSettings());
}

void MainToolbar::ExportWavesClicked()
{
    Q_EMIT UserActionEvent(ShellActions::ExportWaves());
}

void MainToolbar::AllSignalsDialog()
{
    Q_EMIT UserActionEvent(ShellActions::AllSignals());
}

void MainToolbar::ZoomFull()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomFull());
}

void MainToolbar::ZoomIn()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomIn());
}

void MainToolbar::ZoomOut()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomOut());
}

void MainToolbar::ZoomLast()
{
    Q_EMIT UserActionEvent(ShellActions::ZoomLast());
}

void MainToolbar::AddMarker()
{
    Q_EMIT UserActionEvent(ShellActions::AddMarker());
}

void MainToolbar::RemoveCurrentMarker()
{
    Q_EMIT UserActionEvent(ShellActions::RemoveCurrentMarker());
}

void MainToolbar::LockUnlockCurrentMarker()
{
    Q_EMIT UserActionEvent(ShellActions::LockUnlockCurrentMarker());
}

void MainToolbar::SnapTransition(bool)
{
    Q_EMIT UserActionEvent(ShellActions::SnapTransition());
}

void MainToolbar::FindSignal()
{
    Q_EMIT UserActionEvent(ShellActions::FindSignal());
}

void MainToolbar::FindValue()
{
    Q_EMIT UserActionEvent(ShellActions::FindValue());
}

void MainToolbar::GoToSample()
{
    Q_EMIT UserActionEvent(ShellActions::GoToSample());
}

void MainToolbar::PrevEvent()
{
    FindEvent(false);
}

void MainToolbar::NexEvent()
{
    FindEvent(true);
}

void MainToolbar::FindEvent(bool forward)
{
    Q_EMIT UserActionEvent(ShellActions::FindEvent(forward, eventType->currentIndex()));
}

void MainToolbar::EditSettings()
{
    Q_EMIT UserActionEvent(ShellActions::EditSettings());
}

void MainToolbar::RunTriggerTimingTest()
{
    Q_EMIT UserActionEvent(ShellActions::RunTriggerTimingTest());
}
