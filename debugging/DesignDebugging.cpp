#include "DesignDebugging.h"

#include "MultiCaptureWidget.h"

#include <QTabWidget>
#include <QVBoxLayout>

DesignDebugging::DesignDebugging(QWidget* parent) : QWidget(parent)
{
    CaptureTarget::RegisterMetaType();
    RunningCapture::RegisterMetaTypes();
    CaptureConfigDrune::RegisterMetaType();

    setObjectName(QStringLiteral("DesignDebugging"));
    resize(592, 490);
    setWindowTitle(QStringLiteral("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(3, 3, 3, 3);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(tabWidget);

    // Tab 0 holds the multi capture panel for the life of the page.
    multiCapture = new MultiCaptureWidget;
    multiCapture->setObjectName(QStringLiteral("multiCapture"));
    tabWidget->addTab(multiCapture, QStringLiteral("Multi Capture"));
    connect(multiCapture, &MultiCaptureWidget::StartCapture, this, &DesignDebugging::MultiStartCapture);
    connect(multiCapture, &MultiCaptureWidget::StopCapture, this, &DesignDebugging::MultiStopCapture);
    connect(multiCapture, &MultiCaptureWidget::Log, this, &DesignDebugging::Log);
}

DesignDebugging::~DesignDebugging() = default;

MultiCaptureWidget* DesignDebugging::MultiCapture() const
{
    return multiCapture;
}

void DesignDebugging::SetProject(CfgDB* newProject)
{
    if (!newProject)
        return;
    project = newProject;
    RemoveCaptureUnitPages();
    if (multiCapture)
        multiCapture->SetProject(project);
}

void DesignDebugging::UpdateCaptureUnits(bool showProgress)
{
    // The capture-unit pages follow the project's capture units once those
    // pages exist; the multi capture panel is refreshed around them.
    Q_UNUSED(showProgress);
    if (multiCapture)
        multiCapture->UpdateCaptureUnits();
}

int DesignDebugging::UpdateCaptureRanges()
{
    return tabWidget->count();
}

int DesignDebugging::SelectCaptureUnit(const QString& name)
{
    for (int i = 0; i < tabWidget->count(); ++i) {
        if (tabWidget->tabText(i) == name) {
            tabWidget->setCurrentIndex(i);
            return 0;
        }
    }
    return -1;
}

int DesignDebugging::SelectTab(int index)
{
    if (index < 0 || index >= tabWidget->count())
        return -1;
    tabWidget->setCurrentIndex(index);
    return index;
}

QString DesignDebugging::CurrentTabText() const
{
    return tabWidget->tabText(tabWidget->currentIndex());
}

void DesignDebugging::EmitRequestSelect()
{
    Q_EMIT RequestSelect();
}

void DesignDebugging::SetSessionConnected(bool connected)
{
    if (connected == sessionConnected)
        return;
    sessionConnected = connected;
}

void DesignDebugging::PreCloseConnection(bool closingProject)
{
    Q_UNUSED(closingProject);
}

void DesignDebugging::ClosePages()
{
    RemoveCaptureUnitPages();
    if (tabWidget->count() > 0) {
        QWidget* first = tabWidget->widget(0);
        tabWidget->removeTab(0);
        first->deleteLater();
    }
}

void DesignDebugging::RemoveCaptureUnitPages()
{
    // Pages are taken out of the tab widget and deleted by the event loop,
    // so a page whose own signal led here is not deleted under its feet.
    while (tabWidget->count() > 1) {
        QWidget* page = tabWidget->widget(tabWidget->count() - 1);
        tabWidget->removeTab(tabWidget->count() - 1);
        page->deleteLater();
    }
    shownNumbers.clear();
}

void DesignDebugging::SdfEncodingDone(int captureUnitIndex, bool newData)
{
    Q_UNUSED(captureUnitIndex);
    Q_UNUSED(newData);
}

void DesignDebugging::Progress(RunningCapture runningCapture, CaptureProgress progress)
{
    if (multiCapture)
        multiCapture->UnitProgress(runningCapture.captureUnitIndex, progress);
}

void DesignDebugging::UpdateFromDruneConfig(CaptureTarget captureTarget, CaptureConfigDrune druneConfig)
{
    if (multiCapture && captureTarget.CaptureUnitIndexCount() > 0)
        multiCapture->UpdateRowFromDruneConfig(captureTarget, captureTarget.CaptureUnitIndex(0), druneConfig);
}

void DesignDebugging::CaptureConfig(CaptureTarget captureTarget, quint64 nrOfCaptures, quint64 samplesPerCapture)
{
    if (multiCapture && captureTarget.CaptureUnitIndexCount() > 0)
        multiCapture->SetRowProgressMaximum(captureTarget, captureTarget.CaptureUnitIndex(0), nrOfCaptures,
                                            samplesPerCapture);
}

void DesignDebugging::MultiStartCapture(CaptureTarget captureTarget, bool forced)
{
    // The units show as running before the request goes out, so that the
    // first progress report finds them so.
    const CaptureTarget copy = captureTarget;
    for (int i = 0; multiCapture && i < copy.CaptureUnitIndexCount(); ++i)
        multiCapture->SetUnitRunning(copy.CaptureUnitIndex(i), true);
    Q_EMIT StartCapture(copy, forced);
}

void DesignDebugging::MultiStopCapture(CaptureTarget captureTarget)
{
    const CaptureTarget copy = captureTarget;
    for (int i = 0; multiCapture && i < copy.CaptureUnitIndexCount(); ++i)
        multiCapture->SetUnitRunning(copy.CaptureUnitIndex(i), false);
    Q_EMIT StopCapture(copy);
}
