#include "DualEquationWidget.h"

#include "AllTriggerSignals.h"
#include "EquationWidget.h"
#include "TULogic.h"
#include "chDdTriggerAndQualification.h"

#include "common/FloatingWidget.h"
#include "common/ZarMsgBox.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBEquation.h"
#include "config/CfgDBProbesDictionary.h"

#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

bool IsBus(const CfgDBProbe* probe)
{
    return probe && probe->Width() > 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// DualEquationWidget

DualEquationWidget::DualEquationWidget(bool isTrigger, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DualEquationWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1000, 569);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    horizontalSplitter = new QSplitter(Qt::Horizontal, this);
    horizontalSplitter->setObjectName(QStringLiteral("horizontal_splitter"));
    horizontalSplitter->setChildrenCollapsible(false);
    splitter = new QSplitter(Qt::Vertical, horizontalSplitter);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    andHost = new FloatingWidgetHost(splitter);
    andHost->setObjectName(QStringLiteral("andEquation_widget"));
    orHost = new FloatingWidgetHost(splitter);
    orHost->setObjectName(QStringLiteral("orEquation_widget"));
    logicHost = new FloatingWidgetHost(horizontalSplitter);
    logicHost->setObjectName(QStringLiteral("tuTriggerLogicHost_widget"));
    layout->addWidget(horizontalSplitter);

    const struct
    {
        FloatingWidgetHost* host;
        EquationWidget** pane;
        const char* title;
    } panes[] = {{andHost, &andPane, "AND Equation"}, {orHost, &orPane, "OR Equation"}};
    for (const auto& entry : panes) {
        entry.host->AttachDragItem(new EquationWidget);
        *entry.pane = qobject_cast<EquationWidget*>(entry.host->Widget());
        (*entry.pane)->SetTitle(QLatin1String(entry.title));
        entry.host->SetName((*entry.pane)->Title());
    }

    logicWidget = new TULogicWidget;
    logicHost->AttachDragItem(logicWidget);
    logicHost->SetName(logicWidget->Title());
    logic = logicWidget->Diagram();
    logic->SetShowQualification(isTrigger);
    logic->SetOutputText(isTrigger ? QStringLiteral("TRIG") : QStringLiteral("QUAL"));

    connect(andPane, &EquationWidget::Move, this, &DualEquationWidget::AndEquationMove);
    connect(andPane, &EquationWidget::AddSignals, this, &DualEquationWidget::AndEquationAddsignals);
    connect(andPane, &EquationWidget::SignalsChanged, this, &DualEquationWidget::AndEquationSignalsChanged);
    connect(andPane, &EquationWidget::RangeOperationSelected, this, &DualEquationWidget::RangeOperationSelected);
    // Each pane asks about the other pane's equation.
    connect(andPane, &EquationWidget::OtherCaptureUnits, this, &DualEquationWidget::OrOtherCaptureUnits);
    connect(orPane, &EquationWidget::Move, this, &DualEquationWidget::OrEquationMove);
    connect(orPane, &EquationWidget::AddSignals, this, &DualEquationWidget::OrEquationAddsignals);
    connect(orPane, &EquationWidget::SignalsChanged, this, &DualEquationWidget::OrEquationSignalsChanged);
    connect(orPane, &EquationWidget::RangeOperationSelected, this, &DualEquationWidget::RangeOperationSelected);
    connect(orPane, &EquationWidget::OtherCaptureUnits, this, &DualEquationWidget::AndOtherCaptureUnits);
    for (EquationWidget* pane : {andPane, orPane}) {
        connect(pane, &EquationWidget::SetOtherCaptureUnitsCommonClock, this,
                &DualEquationWidget::SetOtherCaptureUnitsCommonClock);
        connect(pane, &EquationWidget::GetOtherCaptureUnitsCommonClock, this,
                &DualEquationWidget::GetOtherCaptureUnitsCommonClock);
    }
    connect(logicWidget, &TULogicWidget::WidthChanged, this, &DualEquationWidget::TuLogicWidthChanged);
    scriptContext = std::make_unique<chDdDualEquationWidget>(this);
}

ScriptCmdHandler* DualEquationWidget::ScriptContext() const
{
    return scriptContext.get();
}

DualEquationWidget::~DualEquationWidget() = default;

void DualEquationWidget::Load(CfgDB* project, int captureUnitIndex, int dataGroupIndex, CfgDBEquation* edited)
{
    equation = edited;
    root = project;
    CfgDBCaptureUnit* unit =
        root ? root->CoreInsertion()->CaptureUnits()->CaptureUnitAt(captureUnitIndex) : nullptr;
    dataGroup = unit ? unit->DataGroupAt(dataGroupIndex) : nullptr;
    andPane->SetTerm(root, captureUnitIndex, dataGroupIndex, equation ? &equation->AndTerm() : nullptr);
    orPane->SetTerm(root, captureUnitIndex, dataGroupIndex, equation ? &equation->OrTerm() : nullptr);
    logic->SetCfg(equation, unit);
    andHost->SetName(andPane->Title());
    orHost->SetName(orPane->Title());
    logicHost->SetName(logicWidget->Title());
}

void DualEquationWidget::Refresh()
{
    andPane->Reload();
    orPane->Reload();
    logic->Refresh();
}

void DualEquationWidget::CloseFloatingWidgets()
{
    for (FloatingWidgetHost* host : {andHost, orHost, logicHost})
        host->Close(0);
}

void DualEquationWidget::CountBuses(int& buses, bool& rangeOperator) const
{
    buses = 0;
    rangeOperator = false;
    if (!equation)
        return;
    for (const CfgDBEquationTerm* term : {&equation->AndTerm(), &equation->OrTerm()}) {
        for (const CfgDBEquationSignal* condition : term->Signals()) {
            if (!IsBus(condition->Probe()))
                continue;
            ++buses;
            if (condition->Operation() == CfgDBEquationSignal::InRange ||
                condition->Operation() == CfgDBEquationSignal::OutOfRange)
                rangeOperator = true;
        }
    }
}

bool DualEquationWidget::CheckBusLimit(const QList<CfgDBCaptureUnitSignal*>& signalList, int& busCount,
                                       bool& rangeOperator) const
{
    int added = 0;
    for (const CfgDBCaptureUnitSignal* signal : signalList)
        if (IsBus(signal->Probe()))
            ++added;
    CountBuses(busCount, rangeOperator);
    return added + busCount <= (rangeOperator ? 1 : 2);
}

void DualEquationWidget::OpenSignalPicker()
{
    if (!dataGroup)
        return;
    QList<CfgDBCaptureUnitSignal*> offered;
    for (CfgDBCaptureUnitSignal* signal : dataGroup->TriggerSignals())
        if (!andPane->HasSignal(signal) && !orPane->HasSignal(signal))
            offered.append(signal);
    AllTriggerSignals picker;
    picker.SetSignals(offered);
    connect(&picker, &AllTriggerSignals::AddSignals, this, &DualEquationWidget::AddSignals);
    picker.exec();
}

void DualEquationWidget::AddSignals(QList<CfgDBCaptureUnitSignal*> signalList, bool& success)
{
    success = false;
    int buses = 0;
    bool rangeOperator = false;
    if (CheckBusLimit(signalList, buses, rangeOperator)) {
        (lastActiveAnd ? andPane : orPane)->AppendSignals(signalList);
        UpdateLogicInputs();
        success = true;
        return;
    }
    ZarMsgBox::warning(this, QStringLiteral("Unsupported Configuration"),
                       rangeOperator
                           ? QStringLiteral("The number of busses is limited to 1 when a range operator is used.")
                           : QStringLiteral("The number of busses is limited to 2 when no range operator is used."),
                       QMessageBox::Ok);
}

void DualEquationWidget::AndEquationAddsignals()
{
    lastActiveAnd = true;
    OpenSignalPicker();
}

void DualEquationWidget::OrEquationAddsignals()
{
    lastActiveAnd = false;
    OpenSignalPicker();
}

void DualEquationWidget::AndEquationSignalsChanged()
{
    lastActiveAnd = true;
    UpdateLogicInputs();
}

void DualEquationWidget::OrEquationSignalsChanged()
{
    lastActiveAnd = false;
    UpdateLogicInputs();
}

void DualEquationWidget::UpdateLogicInputs()
{
    if (!equation)
        return;
    const CfgDBEquationTerm& term = lastActiveAnd ? equation->AndTerm() : equation->OrTerm();
    const int count = term.EnabledSignalCount() + (term.OtherCaptureUnitsEnable() ? 1 : 0);
    logic->SetEquationEnabled(lastActiveAnd, count);
}

void DualEquationWidget::RangeOperationSelected(bool& revert)
{
    int buses = 0;
    bool rangeOperator = false;
    CountBuses(buses, rangeOperator);
    if (buses >= (rangeOperator ? 2 : 3))
        revert = true;
}

void DualEquationWidget::AndOtherCaptureUnits(qint32& enable)
{
    enable = equation && equation->AndTerm().OtherCaptureUnitsEnable() ? 1 : 0;
}

void DualEquationWidget::OrOtherCaptureUnits(qint32& enable)
{
    enable = equation && equation->OrTerm().OtherCaptureUnitsEnable() ? 1 : 0;
}

void DualEquationWidget::AndEquationMove(QPoint tableRightMid, QPoint otherCaptureunitsRightMid)
{
    logic->SetAndInput1Anchor(QPoint(0, tableRightMid.y()));
    logic->SetAndInput2Anchor(QPoint(0, otherCaptureunitsRightMid.y()));
}

void DualEquationWidget::OrEquationMove(QPoint tableRightMid, QPoint otherCaptureunitsRightMid)
{
    logic->SetOrInput1Anchor(QPoint(0, tableRightMid.y()));
    logic->SetOrInput2Anchor(QPoint(0, otherCaptureunitsRightMid.y()));
}

void DualEquationWidget::TuLogicWidthChanged()
{
    const int w = logicWidget->sizeHint().width();
    horizontalSplitter->setSizes({width() - w, w});
}

// ---------------------------------------------------------------------------
// TriggerAndQualificationWidget

TriggerAndQualificationWidget::TriggerAndQualificationWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TriggerAndQualificationWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(565, 549);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    tabWidget->setTabPosition(QTabWidget::West);
    layout->addWidget(tabWidget);

    triggerPair = new DualEquationWidget(true);
    tabWidget->addTab(triggerPair, QStringLiteral("Trigger"));
    qualificationPair = new DualEquationWidget(false);
    tabWidget->addTab(qualificationPair, QStringLiteral("Qualification"));
    for (DualEquationWidget* pair : {triggerPair, qualificationPair}) {
        connect(pair, &DualEquationWidget::SetOtherCaptureUnitsCommonClock, this,
                &TriggerAndQualificationWidget::SetOtherCaptureUnitsCommonClock);
        connect(pair, &DualEquationWidget::GetOtherCaptureUnitsCommonClock, this,
                &TriggerAndQualificationWidget::GetOtherCaptureUnitsCommonClock);
    }
    connect(tabWidget, &QTabWidget::tabBarClicked, this, &TriggerAndQualificationWidget::TabBarClicked);
    scriptContext = std::make_unique<chDdTriggerAndQualificationWidget>(this);
}

TriggerAndQualificationWidget::~TriggerAndQualificationWidget() = default;

ScriptCmdHandler* TriggerAndQualificationWidget::ScriptContext() const
{
    return scriptContext.get();
}

void TriggerAndQualificationWidget::Load(CfgDB* root, int captureUnitIndex, int dataGroupIndex,
                                         CfgDBEquation* triggerEquation, CfgDBEquation* qualificationEquation)
{
    coreInsertion = root ? root->CoreInsertion() : nullptr;
    const quint32 ipType = coreInsertion ? coreInsertion->IpType() : 0;
    triggerPair->Load(root, captureUnitIndex, dataGroupIndex, triggerEquation);
    if (ipType == 0) {
        if (tabWidget->count() == 1) {
            tabWidget->addTab(qualificationPair, QStringLiteral("Qualification"));
            qualificationPair->show();
        }
        qualificationPair->Load(root, captureUnitIndex, dataGroupIndex, qualificationEquation);
    } else if (tabWidget->count() == 2) {
        tabWidget->removeTab(1);
        qualificationPair->hide();
    }
    const CfgDBCaptureUnit* unit =
        coreInsertion ? coreInsertion->CaptureUnits()->CaptureUnitAt(captureUnitIndex) : nullptr;
    qualificationAvailable = unit && unit->StorageQualification();
    tabWidget->setTabEnabled(1, qualificationAvailable);
}

void TriggerAndQualificationWidget::Refresh()
{
    for (int i = 0; i < tabWidget->count(); ++i)
        if (auto* pair = qobject_cast<DualEquationWidget*>(tabWidget->widget(i)))
            pair->Refresh();
}

void TriggerAndQualificationWidget::CloseFloatingWidgets()
{
    triggerPair->CloseFloatingWidgets();
    qualificationPair->CloseFloatingWidgets();
}

void TriggerAndQualificationWidget::TabBarClicked(int index)
{
    if (index != -1 || qualificationAvailable)
        return;
    ZarMsgBox::information(this, QStringLiteral("Data Qualification not Available"),
                           QStringLiteral("Data qualification is not available because it was not inserted in the "
                                          "ZARNITH IP for this capture unit."),
                           QMessageBox::Ok);
}

int TriggerAndQualificationWidget::SelectTab(int index)
{
    const int count = tabWidget->count();
    if (index > count)
        return tabWidget->currentIndex();
    if (index >= 0 && index < count && tabWidget->isTabEnabled(index)) {
        tabWidget->setCurrentIndex(index);
        return index;
    }
    TabBarClicked(-1);
    return -1;
}

int TriggerAndQualificationWidget::CurrentTab() const
{
    return tabWidget->currentIndex();
}
