#include "CoreInsertion.h"

#include "CaptureUnits.h"
#include "CiLinkCfg.h"
#include "GenerateWrapper.h"

#include "common/AppEdition.h"
#include "common/ScriptCmd.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"
#include "eco/EcoUi.h"
#include "insertion/RunInsertion.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QSize ArrowSize(14, 24);
const QSize StepButtonSize(110, 44);

// The arrow drawn between two steps.
QPixmap FlowArrow()
{
    QPixmap pixmap(ArrowSize * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal w = pixmap.width();
    const qreal h = pixmap.height();
    path.moveTo(w * 0.15, h * 0.2);
    path.lineTo(w * 0.85, h * 0.5);
    path.lineTo(w * 0.15, h * 0.8);
    path.closeSubpath();
    painter.fillPath(path, QColor(255, 83, 34));
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

QLabel* Arrow(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(FlowArrow());
    label->setMaximumSize(ArrowSize);
    label->setScaledContents(true);
    return label;
}

QPushButton* StepButton(const QString& name, const QString& text, bool checkable, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(checkable);
    button->setMinimumSize(StepButtonSize);
    return button;
}

// Three arrows with a stretch on each side, as one group.
QWidget* ArrowGroup(int group, QWidget* parent)
{
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    for (const char* suffix : {"a", "b", "c"})
        layout->addWidget(Arrow(QStringLiteral("label_arrow_%1%2").arg(group).arg(QLatin1String(suffix)), widget));
    layout->addStretch(1);
    return widget;
}

}  // namespace

// The script context core_insertion: it answers nothing itself and offers
// each command to the step pages' contexts, once a project is open.
class chCoreInsertion : public ScriptCmdContext
{
public:
    chCoreInsertion() : ScriptCmdContext(QStringLiteral("core_insertion")) {}

protected:
    bool Ready(ScriptCmd& cmd, ScriptCmdReply& reply) override { return RequireProject(cmd, reply); }
};

CoreInsertion::CoreInsertion(QWidget* parent) : QWidget(parent)
{
    BuildForm();
    scriptContext = std::make_unique<chCoreInsertion>();
    scriptContext->AddContext(linkCfgPage->ScriptContext());
    scriptContext->AddContext(generateWrapperPage->ScriptContext());
    scriptContext->AddContext(captureUnitsPage->ScriptContext());
    scriptContext->AddContext(runInsertionPage->ScriptContext());
    selectedStyle = QStringLiteral("QPushButton { color: rgb(%1) }").arg(QStringLiteral("255, 83, 34"));
    unselectedStyle = QString();
    HighlightStep(linkCfgButton);
    UpdateStepVisibility();
}

CoreInsertion::~CoreInsertion() = default;

ScriptCmdHandler* CoreInsertion::ScriptContext() const
{
    return scriptContext.get();
}

void CoreInsertion::BuildForm()
{
    setObjectName(QStringLiteral("CoreInsertion"));
    setWindowTitle(QStringLiteral("Form"));
    resize(1383, 88);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    linkCfgButton = StepButton(QStringLiteral("linkCfg_pushButton"), QStringLiteral("Link\nConfiguration"), true, this);
    bar->addWidget(linkCfgButton);
    wrapperArrows = ArrowGroup(1, this);
    bar->addWidget(wrapperArrows, 1);
    generateWrapperButton =
        StepButton(QStringLiteral("generateWrapper_pushButton"), QStringLiteral("Generate\nWrapper"), true, this);
    bar->addWidget(generateWrapperButton);
    bar->addWidget(ArrowGroup(2, this), 1);
    captureUnitsButton =
        StepButton(QStringLiteral("captureUnits_pushButton"), QStringLiteral("Capture\nConfiguration"), true, this);
    bar->addWidget(captureUnitsButton);
    bar->addWidget(ArrowGroup(3, this), 1);
    runInsertionButton =
        StepButton(QStringLiteral("runInsertion_pushButton"), QStringLiteral("Run\nInsertion"), true, this);
    bar->addWidget(runInsertionButton);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    bar->addWidget(line);
    ecoButton = StepButton(QStringLiteral("eco_pushButton"), QStringLiteral("ECO"), true, this);
    bar->addWidget(ecoButton);
    QWidget* debugArrows = ArrowGroup(4, this);
    bar->addWidget(debugArrows, 1);
    designDebuggingButton =
        StepButton(QStringLiteral("designDebugging_pushButton"), QStringLiteral("Debug\nDesign"), false, this);
    bar->addWidget(designDebuggingButton);
    bar->addStretch(1);
    layout->addLayout(bar);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    linkCfgPage = new CiLinkCfg;
    linkCfgPage->setObjectName(QStringLiteral("linkCfg_page"));
    stackedWidget->addWidget(linkCfgPage);
    generateWrapperPage = new GenerateWrapper;
    generateWrapperPage->setObjectName(QStringLiteral("generateWrapper_page"));
    stackedWidget->addWidget(generateWrapperPage);
    captureUnitsPage = new CaptureUnits;
    captureUnitsPage->setObjectName(QStringLiteral("captureUnits_page"));
    stackedWidget->addWidget(captureUnitsPage);
    runInsertionPage = new RunInsertion;
    runInsertionPage->setObjectName(QStringLiteral("runInsertion_page"));
    stackedWidget->addWidget(runInsertionPage);
    ecoPage = new EcoUi;
    ecoPage->setObjectName(QStringLiteral("eco_page"));
    stackedWidget->addWidget(ecoPage);
    stackedWidget->setCurrentIndex(0);
    layout->addWidget(stackedWidget, 1);

    QMetaObject::connectSlotsByName(this);

    connect(linkCfgPage, &CiLinkCfg::DeviceChanged, this, &CoreInsertion::DeviceChanged);
    connect(linkCfgPage, &CiLinkCfg::RequestSelect, this, &CoreInsertion::on_linkCfg_pushButton_clicked);
    connect(linkCfgPage, &CiLinkCfg::Log, this, &CoreInsertion::Log);
    connect(generateWrapperPage, &GenerateWrapper::Log, this, &CoreInsertion::Log);
    connect(linkCfgPage, &CiLinkCfg::DeviceChanged, captureUnitsPage, &CaptureUnits::DeviceChanged);
    connect(linkCfgPage, &CiLinkCfg::LinkChanged, captureUnitsPage, &CaptureUnits::LinkChanged);
    connect(linkCfgPage, &CiLinkCfg::RefClockChanged, captureUnitsPage, &CaptureUnits::RefClockChanged);
    connect(linkCfgPage, &CiLinkCfg::LineRateChanged, captureUnitsPage, &CaptureUnits::LineRateChanged);
    connect(captureUnitsPage, &CaptureUnits::CfgUpdated, this, &CoreInsertion::CfgUpdated);
    connect(captureUnitsPage, &CaptureUnits::Log, this, &CoreInsertion::Log);
    connect(captureUnitsPage, &CaptureUnits::RequestSelect, this, &CoreInsertion::on_captureUnits_pushButton_clicked);
    connect(generateWrapperPage, &GenerateWrapper::RequestSelect, this,
            &CoreInsertion::on_generateWrapper_pushButton_clicked);
    // The automatic save of a run happens while the run waits for its
    // answer, so the request goes straight through to the window.
    connect(runInsertionPage, &RunInsertion::SaveProjectFile, this, &CoreInsertion::SaveProjectFile,
            Qt::DirectConnection);
    connect(runInsertionPage, &RunInsertion::Log, this, &CoreInsertion::Log);
    connect(ecoPage, &EcoUi::Log, this,
            [this](const QString& text, ZarLog::MessageType type, bool msgBox) { Q_EMIT Log(text, type, msgBox); });
    connect(runInsertionPage, &RunInsertion::RequestSelect, this, &CoreInsertion::on_runInsertion_pushButton_clicked);
    connect(linkCfgPage, &CiLinkCfg::DeviceChanged, runInsertionPage, &RunInsertion::DeviceChanged);
    connect(generateWrapperPage, &GenerateWrapper::InstanceNameChanged, runInsertionPage,
            &RunInsertion::InstanceNameChanged);
    connect(generateWrapperPage, &GenerateWrapper::OutputFolderChanged, runInsertionPage,
            &RunInsertion::OutputFolderChanged);
    // A run, a wrapper generation and the ECO flow read (the run and the
    // flow also write) the link, wrapper and capture records from a thread
    // of their own: those records stay as they are until the work ends.
    connect(runInsertionPage, &RunInsertion::RunStateChanged, this, [this](bool running) {
        insertionRunning = running;
        WorkStateChanged();
    });
    connect(generateWrapperPage, &GenerateWrapper::RunStateChanged, this, [this](bool running) {
        wrapperRunning = running;
        WorkStateChanged();
    });
    connect(ecoPage->Engine(), &Eco::RunStateChanged, this, [this](bool running) {
        ecoRunning = running;
        WorkStateChanged();
    });

    // Only the client edition offers the step into design debugging.
    if (AppEdition::Current() != AppEdition::DruneClient) {
        delete debugArrows;
        delete designDebuggingButton;
        designDebuggingButton = nullptr;
    }
}

void CoreInsertion::SetVivadoIntf(VivadoIntf* intf)
{
    vivadoIntf = intf;
    linkCfgPage->SetVivadoIntf(intf);
    captureUnitsPage->SetVivadoIntf(intf);
    runInsertionPage->SetVivadoIntf(intf);
    ecoPage->SetVivadoIntf(intf);
}

void CoreInsertion::SetNetlistExplorer(NetlistExplorer* explorer)
{
    netlistExplorer = explorer;
    captureUnitsPage->SetNetlistExplorer(explorer);
}

void CoreInsertion::ResetPages()
{
    captureUnitsPage->Reset();
    ecoPage->ResetPage();
}

void CoreInsertion::SetCfg(CfgDB* newCfg, bool init)
{
    cfg = newCfg;
    // The widgets are filled by RefreshCaptureUnits, which the main window
    // calls once the rest of the project is bound as well.
    linkCfgPage->SetCfg(cfg, init);
    generateWrapperPage->SetConfiguration(cfg);
    captureUnitsPage->SetCfg(cfg, init);
    runInsertionPage->SetCfg(cfg);
    ecoPage->SetCfg(cfg);
    HighlightStep(linkCfgButton);
    UpdateStepVisibility();
}

void CoreInsertion::WorkStateChanged()
{
    const bool working = WorkRunning();
    linkCfgPage->setEnabled(!working);
    captureUnitsPage->setEnabled(!working);
    // The wrapper page keeps its own fields still during its generation.
    generateWrapperPage->setEnabled(!insertionRunning && !ecoRunning);
    if (!working && refreshAfterRun)
        RefreshCaptureUnits();
}

void CoreInsertion::RefreshCaptureUnits()
{
    // Refreshing fills in settings the records leave open, and a run (or a
    // wrapper generation, or the ECO flow) reads those records from its own
    // thread: the steps catch up when it ends.
    if (WorkRunning()) {
        refreshAfterRun = true;
        return;
    }
    refreshAfterRun = false;
    linkCfgPage->UpdateFromCfg();
    generateWrapperPage->UpdateFromConfiguration();
    captureUnitsPage->UpdateFromCfg();
    runInsertionPage->UpdateFromConfiguration();
    UpdateStepVisibility();
}

void CoreInsertion::DeviceChanged()
{
    UpdateStepVisibility();
}

void CoreInsertion::AdvancedTransceiverSettings(bool enabled)
{
    Q_UNUSED(enabled);
    linkCfgPage->UpdateFromCfg();
}

void CoreInsertion::ShowStep(int index, QPushButton* button)
{
    Q_EMIT SelectCoreInsertion();
    stackedWidget->setCurrentIndex(index);
    HighlightStep(button);
}

void CoreInsertion::on_linkCfg_pushButton_clicked()
{
    ShowStep(0, linkCfgButton);
}

void CoreInsertion::on_generateWrapper_pushButton_clicked()
{
    ShowStep(1, generateWrapperButton);
}

void CoreInsertion::on_captureUnits_pushButton_clicked()
{
    ShowStep(2, captureUnitsButton);
}

void CoreInsertion::on_runInsertion_pushButton_clicked()
{
    ShowStep(3, runInsertionButton);
}

void CoreInsertion::on_eco_pushButton_clicked()
{
    // Opening the page reads the netlist back and drops edits not run.
    if (cfg)
        ecoPage->ShowPage();
    ShowStep(4, ecoButton);
}

void CoreInsertion::on_designDebugging_pushButton_clicked()
{
    Q_EMIT SelectDesignDebugging();
}

void CoreInsertion::HighlightStep(QPushButton* button)
{
    if (!button || button == designDebuggingButton || !cfg)
        return;
    for (QPushButton* step : {linkCfgButton, captureUnitsButton, generateWrapperButton, runInsertionButton, ecoButton}) {
        step->setStyleSheet(unselectedStyle);
        step->setChecked(false);
        step->clearFocus();
    }
    const QString ip = QStringLiteral("Zarnith IP");
    runInsertionButton->setText(cfg->Flow() == 0   ? QStringLiteral("Insert\n%1").arg(ip)
                                : cfg->Flow() == 1 ? QStringLiteral("Generate\n%1").arg(ip)
                                                   : QString());
    button->setStyleSheet(selectedStyle);
    button->setChecked(true);
}

void CoreInsertion::UpdateStepVisibility()
{
    // The wrapper step applies to Versal parts in the netlist flow.
    const bool shown = cfg && IsVersalFamily(cfg->CoreInsertion()->LinkSettings()->Fpga().Family()) &&
                       cfg->Flow() == CfgDB::FlowNetlist;
    wrapperArrows->setVisible(shown);
    generateWrapperButton->setVisible(shown);
}
