#include "DesignDebugging.h"
#include "common/ZarHelpers.h"

#include "DesignDebuggingSingleCaptureUnit.h"
#include "MultiCaptureWidget.h"
#include "chDesignDebugging.h"

#include "common/ZarProgressDialog.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnitSettings.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDesignDebugging.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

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

    scriptContext = std::make_unique<chDesignDebugging>(this);
    scriptContext->AddContext(multiCapture->ScriptContext());
}

ScriptCmdHandler* DesignDebugging::ScriptContext() const
{
    return scriptContext.get();
}

DesignDebugging::~DesignDebugging()
{
    // The pages' viewers serve events while they wind down: the pages go
    // while this page is still whole.
    while (tabWidget->count() > 1) {
        QWidget* page = tabWidget->widget(tabWidget->count() - 1);
        tabWidget->removeTab(tabWidget->count() - 1);
        delete page;
    }
}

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
    if (multiCapture)
        multiCapture->UpdateCaptureUnits();
    if (!project)
        return;
    CfgDBCaptureUnits* units = project->CoreInsertion()->CaptureUnits();
    QList<qint32> numbers;
    for (int i = 0; i < units->Count(); ++i)
        numbers << units->CaptureUnitAt(i)->Number();

    QList<qint32> toAdd;
    for (qint32 number : numbers)
        if (!shownNumbers.contains(number))
            toAdd << number;
    QList<qint32> toRemove;
    for (qint32 number : shownNumbers)
        if (!numbers.contains(number))
            toRemove << number;

    for (int r = toRemove.size() - 1; r >= 0; --r) {
        const int position = shownNumbers.indexOf(toRemove.at(r));
        shownNumbers.removeAt(position);
        QWidget* page = tabWidget->widget(position + 1);
        tabWidget->removeTab(position + 1);
        delete page;
    }
    // The pages after a removed one show capture units at new indexes.
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->SetCaptureUnit(project, i);

    for (int i = 0; i < shownNumbers.size(); ++i) {
        const int index = numbers.indexOf(shownNumbers.at(i));
        if (index >= 0)
            tabWidget->setTabText(i + 1, MnemonicFree(units->CaptureUnitAt(index)->DisplayName()));
    }

    AddPages(showProgress, toAdd);

    for (int i = 0; i < PageCount(); ++i)
        Page(i)->Refresh();
    if (multiCapture)
        multiCapture->UpdateCaptureUnits();
}

void DesignDebugging::AddPages(bool showProgress, const QList<qint32>& numbers)
{
    if (numbers.isEmpty())
        return;
    CfgDBCaptureUnits* units = project->CoreInsertion()->CaptureUnits();
    CfgDBDesignDebugging* designDebugging = project->DesignDebugging();
    std::unique_ptr<ZarProgressDialog> dialog;
    if (showProgress) {
        dialog = std::make_unique<ZarProgressDialog>(QString(), QString(), 0, numbers.size() - 1, this);
        dialog->setCancelVisible(false);
    }
    int j = 0;
    for (int i = 0; i < numbers.size(); ++i) {
        const qint32 number = numbers.at(i);
        while (j < shownNumbers.size() && shownNumbers.at(j) < number)
            ++j;
        shownNumbers.insert(j, number);
        CfgDBCaptureUnit* unit = units->CaptureUnitAt(j);
        const QString name = unit ? unit->DisplayName() : QString();
        if (dialog) {
            dialog->setValue(i);
            dialog->setLabelText(QStringLiteral("Adding capture unit '%1'...").arg(name));
            QCoreApplication::processEvents();
        }
        // A unit added since the section was last brought in step gets its
        // per-data-group records now.
        if (designDebugging->Count() < units->Count())
            designDebugging->SyncCaptureUnits(*units);
        if (CfgDBCaptureUnitSettings* settings = designDebugging->CaptureUnitSettingsAt(j))
            if (unit && settings->TriggerSettings().Count() < unit->NrOfDataGroups())
                settings->SyncDataGroups(*unit);

        auto* page = new DesignDebuggingSingleCaptureUnit;
        connect(page, &DesignDebuggingSingleCaptureUnit::ZarLog, this, &DesignDebugging::ZarLog);
        page->SetCaptureUnit(project, j);
        page->SetSessionConnected(sessionConnected);
        page->SetRemoteFileIntf(remoteFiles, unit_);
        for (int k = 0; k < PageCount(); ++k) {
            DesignDebuggingSingleCaptureUnit* other = Page(k);
            connect(page, &DesignDebuggingSingleCaptureUnit::DefaultSettingsChanged, other,
                    &DesignDebuggingSingleCaptureUnit::RefreshDefaultSettingsChanged);
            connect(other, &DesignDebuggingSingleCaptureUnit::DefaultSettingsChanged, page,
                    &DesignDebuggingSingleCaptureUnit::RefreshDefaultSettingsChanged);
        }
        tabWidget->insertTab(j + 1, page, MnemonicFree(name));

        connect(page, &DesignDebuggingSingleCaptureUnit::GetCaptureRanges, this, &DesignDebugging::GetCaptureRanges);
        connect(page, &DesignDebuggingSingleCaptureUnit::CaptureConfig, this, &DesignDebugging::CaptureConfig);
        connect(page, &DesignDebuggingSingleCaptureUnit::Configure, this, &DesignDebugging::ConfigureCapture);
        connect(page, &DesignDebuggingSingleCaptureUnit::Start, this, &DesignDebugging::StartCapture);
        connect(page, &DesignDebuggingSingleCaptureUnit::Stop, this, &DesignDebugging::StopCapture);
        connect(page, &DesignDebuggingSingleCaptureUnit::DownloadData, this, &DesignDebugging::DownloadData);
        connect(page, &DesignDebuggingSingleCaptureUnit::CancelDownloadData, this,
                &DesignDebugging::CancelDownloadData);
        connect(page, &DesignDebuggingSingleCaptureUnit::CancelDataEncoding, this,
                &DesignDebugging::CancelDataEncoding);
        connect(page, &DesignDebuggingSingleCaptureUnit::DeleteCapture, this, &DesignDebugging::DeleteCapture);
        connect(page, &DesignDebuggingSingleCaptureUnit::Log, this, &DesignDebugging::Log);
        // Every page, not only the one that committed, holds records that
        // the commit replaced: all of them bind again, at once, before the
        // next command or event can use one.
        connect(page, &DesignDebuggingSingleCaptureUnit::CaptureUnitsReplaced, this,
                [this] { UpdateCaptureUnits(false); });
        ++j;
    }
}

int DesignDebugging::PageCount() const
{
    return tabWidget->count() - 1;
}

DesignDebuggingSingleCaptureUnit* DesignDebugging::Page(int captureUnitIndex) const
{
    if (captureUnitIndex < 0 || captureUnitIndex + 1 >= tabWidget->count())
        return nullptr;
    return qobject_cast<DesignDebuggingSingleCaptureUnit*>(tabWidget->widget(captureUnitIndex + 1));
}

DesignDebuggingSingleCaptureUnit* DesignDebugging::CurrentPage() const
{
    return qobject_cast<DesignDebuggingSingleCaptureUnit*>(tabWidget->currentWidget());
}

void DesignDebugging::SetRemoteFileIntf(RemoteFileIntf* files, const UnitConnectionStatus* newUnit)
{
    remoteFiles = files;
    unit_ = newUnit;
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->SetRemoteFileIntf(files, newUnit);
}

int DesignDebugging::UpdateCaptureRanges()
{
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->UpdateCaptureRanges();
    return tabWidget->count();
}

int DesignDebugging::SelectCaptureUnit(const QString& name)
{
    for (int i = 0; i < tabWidget->count(); ++i) {
        if (TextOfMnemonicFree(tabWidget->tabText(i)) == name) {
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
    return TextOfMnemonicFree(tabWidget->tabText(tabWidget->currentIndex()));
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
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->SetSessionConnected(connected);
}

void DesignDebugging::PreCloseConnection(bool closingProject)
{
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->PreCloseConnection(closingProject);
}

void DesignDebugging::ClosePages()
{
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->ReleaseWaves();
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
    Q_UNUSED(newData);
    if (DesignDebuggingSingleCaptureUnit* page = Page(captureUnitIndex))
        page->SdfEncodingDone();
}

void DesignDebugging::Progress(RunningCapture runningCapture, CaptureProgress progress)
{
    if (DesignDebuggingSingleCaptureUnit* page = Page(runningCapture.captureUnitIndex))
        page->ShowProgress(progress);
    if (multiCapture)
        multiCapture->UnitProgress(runningCapture.captureUnitIndex, progress);
}

void DesignDebugging::UpdateFromDruneConfig(CaptureTarget captureTarget, CaptureConfigDrune druneConfig)
{
    if (captureTarget.CaptureUnitIndexCount() == 0)
        return;
    if (DesignDebuggingSingleCaptureUnit* page = Page(captureTarget.CaptureUnitIndex(0)))
        page->UpdateFromDruneConfig(druneConfig);
    if (multiCapture)
        multiCapture->UpdateRowFromDruneConfig(captureTarget, captureTarget.CaptureUnitIndex(0), druneConfig);
}

void DesignDebugging::CaptureConfig(CaptureTarget captureTarget, quint64 nrOfCaptures, quint64 samplesPerCapture)
{
    // The row is the sending page's; a caller that is no page names it in
    // the target.
    int index = -1;
    if (auto* page = qobject_cast<DesignDebuggingSingleCaptureUnit*>(sender()))
        index = tabWidget->indexOf(page) - 1;
    else if (captureTarget.CaptureUnitIndexCount() > 0)
        index = captureTarget.CaptureUnitIndex(0);
    if (multiCapture && index >= 0)
        multiCapture->SetRowProgressMaximum(captureTarget, index, nrOfCaptures, samplesPerCapture);
}

void DesignDebugging::MultiStartCapture(CaptureTarget captureTarget, bool forced)
{
    // The units show as running before the request goes out, so that the
    // first progress report finds them so.
    const CaptureTarget copy = captureTarget;
    for (int i = 0; i < copy.CaptureUnitIndexCount(); ++i) {
        if (multiCapture)
            multiCapture->SetUnitRunning(copy.CaptureUnitIndex(i), true);
        if (DesignDebuggingSingleCaptureUnit* page = Page(copy.CaptureUnitIndex(i)))
            page->SetMultiCaptureRunning(true);
    }
    Q_EMIT StartCapture(copy, forced);
}

void DesignDebugging::MultiStopCapture(CaptureTarget captureTarget)
{
    const CaptureTarget copy = captureTarget;
    for (int i = 0; i < copy.CaptureUnitIndexCount(); ++i) {
        if (multiCapture)
            multiCapture->SetUnitRunning(copy.CaptureUnitIndex(i), false);
        if (DesignDebuggingSingleCaptureUnit* page = Page(copy.CaptureUnitIndex(i)))
            page->SetMultiCaptureRunning(false);
    }
    Q_EMIT StopCapture(copy);
}
