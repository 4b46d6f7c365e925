#include "DesignDebugging.h"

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
    auto* multiCapture = new QWidget;
    multiCapture->setObjectName(QStringLiteral("multiCapture"));
    tabWidget->addTab(multiCapture, QStringLiteral("Multi Capture"));
}

DesignDebugging::~DesignDebugging() = default;

void DesignDebugging::SetProject(CfgDB* newProject)
{
    if (!newProject)
        return;
    project = newProject;
    RemoveCaptureUnitPages();
}

void DesignDebugging::UpdateCaptureUnits(bool showProgress)
{
    // The capture-unit pages follow the project's capture units once those
    // pages exist; the multi capture panel is refreshed around them.
    Q_UNUSED(showProgress);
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
    Q_UNUSED(runningCapture);
    Q_UNUSED(progress);
}

void DesignDebugging::UpdateFromDruneConfig(CaptureTarget captureTarget, CaptureConfigDrune druneConfig)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(druneConfig);
}

void DesignDebugging::CaptureConfig(CaptureTarget captureTarget, quint64 nrOfCaptures, quint64 samplesPerCapture)
{
    Q_UNUSED(captureTarget);
    Q_UNUSED(nrOfCaptures);
    Q_UNUSED(samplesPerCapture);
}

void DesignDebugging::MultiStartCapture(CaptureTarget captureTarget, bool forced)
{
    const CaptureTarget copy = captureTarget;
    Q_EMIT StartCapture(copy, forced);
}

void DesignDebugging::MultiStopCapture(CaptureTarget captureTarget)
{
    const CaptureTarget copy = captureTarget;
    Q_EMIT StopCapture(copy);
}
