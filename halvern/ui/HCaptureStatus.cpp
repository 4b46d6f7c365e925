#include "HCaptureStatus.h"

#include "HSelectUserDialog.h"
#include "HalvernPanelImages.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HSession.h"
#include "halvern/HalvernCfg.h"

#include "common/ZarCircularProgress.h"
#include "common/ZarToggleSwitch.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace {
// One counter for every row of dots: numbers only grow, so each row keeps
// its dots in the order they came.
std::atomic<qint64> nextLedNumber{0};
}  // namespace

// ---- LedsWidget ----

LedsWidget::LedsWidget(QWidget* parent) : QWidget(parent)
{
    HalvernPanelImages::Init();
    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

LedsWidget::~LedsWidget()
{
    Clear();
}

QString LedsWidget::ImageOf(int color)
{
    switch (color) {
    case Green:
        return QStringLiteral(":/resources/images/circle-32-green.png");
    case Blue:
        return QStringLiteral(":/resources/images/circle-32-blue.png");
    case Orange:
        return QStringLiteral(":/resources/images/circle-32-orange.png");
    case Red:
        return QStringLiteral(":/resources/images/circle-32-red.png");
    default:
        return QString();
    }
}

qint64 LedsWidget::AddLed(int color, const QString& tooltip, HDrune* unit, HSession* session)
{
    const qint64 number = nextLedNumber++;
    auto* label = new QLabel;
    label->setProperty("color", color);
    label->setToolTip(tooltip);
    label->installEventFilter(this);
    leds.insert(number, {label, unit, session});
    QLayoutItem* spacer = layout->takeAt(layout->count() - 1);
    layout->addWidget(label);
    layout->addItem(spacer);
    for (const LedEntry& entry : leds)
        UpdateLedPixmap(entry.label);
    return number;
}

void LedsWidget::UpdateLedPixmap(QLabel* label)
{
    const QString image = ImageOf(label->property("color").toInt());
    if (image.isEmpty()) {
        label->clear();
        return;
    }
    label->setPixmap(QPixmap(image).scaled(12, 12, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void LedsWidget::Clear()
{
    while (!leds.isEmpty()) {
        const LedEntry entry = leds.take(leds.firstKey());
        layout->removeWidget(entry.label);
        delete entry.label;
    }
}

QList<QLabel*> LedsWidget::Dots() const
{
    QList<QLabel*> dots;
    for (const LedEntry& entry : leds)
        dots.append(entry.label);
    return dots;
}

bool LedsWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    if (label->property("color").toInt() == Red) {
        Q_EMIT Log(QStringLiteral("Not connected to the a session."), ZarLog::Warning, false);
        return true;
    }
    for (const LedEntry& entry : leds) {
        if (entry.label == label && entry.session)
            Q_EMIT SessionLogRequested(entry.session);
    }
    return true;
}

// ---- HCaptureStatus ----

HCaptureStatus::HCaptureStatus(QWidget* parent) : QWidget(parent)
{
    // SessionLogRequested may be queued to the window.
    qRegisterMetaType<HSession*>("HSession*");
    setWindowTitle(QStringLiteral("Form"));
    resize(688, 252);
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(25);
    form->setVerticalSpacing(10);
    outer->addLayout(form);
    outer->addStretch(1);
    auto title = [&](const char* name, const char* text) {
        auto* label = new QLabel(QLatin1String(text), this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        form->addRow(label);
    };
    auto label = [&](const char* name, const char* text) {
        auto* result = new QLabel(QLatin1String(text), this);
        result->setObjectName(QLatin1String(name));
        return result;
    };
    title("systemStatusTitle_label", "System Status");

    connectLabel = label("connectDrunes_label", "Connect Drunes");
    connectSwitch = new ZarToggleSwitch(this);
    connectSwitch->setObjectName(QStringLiteral("connectSessions_widget"));
    connectSwitch->setMinimumWidth(50);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(connectSwitch);
    switchRow->addStretch(1);
    form->addRow(connectLabel, switchRow);

    drunesLabel = label("drunes_label", "Drunes");
    druneLeds = new LedsWidget(this);
    druneLeds->setObjectName(QStringLiteral("druneLeds_widget"));
    recheck = new QPushButton(QStringLiteral("Recheck State"), this);
    recheck->setObjectName(QStringLiteral("recheckDruneState_pushButton"));
    auto* druneRow = new QHBoxLayout;
    druneRow->addWidget(druneLeds, 1);
    druneRow->addWidget(recheck);
    form->addRow(drunesLabel, druneRow);

    targetsLabel = label("targets_label", "Targets");
    sessionLeds = new LedsWidget(this);
    sessionLeds->setObjectName(QStringLiteral("sessionsLeds_widget"));
    sessionProgress = new QLabel(this);
    sessionProgress->setObjectName(QStringLiteral("sessionProgress_label"));
    spinner = new CircularProgressIndicator(this);
    spinner->setObjectName(QStringLiteral("sessionProgress_widget"));
    auto* sessionRow = new QHBoxLayout;
    sessionRow->addWidget(sessionLeds);
    sessionRow->addStretch(1);
    sessionRow->addWidget(sessionProgress);
    sessionRow->addStretch(1);
    sessionRow->addWidget(spinner);
    form->addRow(targetsLabel, sessionRow);
    form->addItem(new QSpacerItem(20, 5));

    title("captureStatusTitle_label", "Capture Status");
    statusValue = label("captureStatusValue_label", "Idle");
    form->addRow(label("captureStatus_label", "Status"), statusValue);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("captureProgress_progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    form->addRow(label("captureProgress_label", "Progress"), progressBar);
    QMetaObject::connectSlotsByName(this);

    spinner->setColor(QColor(255, 83, 31, 255));
    // After each toggle by the user the switch rests for 250 ms.
    reenable = new QTimer(this);
    reenable->setSingleShot(true);
    reenable->setInterval(250);
    connect(reenable, &QTimer::timeout, connectSwitch, [this] { connectSwitch->setEnabled(true); });
    connectSwitch->installEventFilter(this);
    connectSwitch->setEnabled(false);
    connect(connectSwitch, &ZarToggleSwitch::stateChanged, this, &HCaptureStatus::ConnectSessions);
    connect(&actionEmit, &HActionEmit::Action, this, &HCaptureStatus::Action);
    for (LedsWidget* leds : {druneLeds, sessionLeds}) {
        connect(leds, &LedsWidget::Log, this, &HCaptureStatus::Log);
        connect(leds, &LedsWidget::SessionLogRequested, this, &HCaptureStatus::SessionLogRequested);
    }
}

bool HCaptureStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == connectSwitch && event->type() == QEvent::MouseButtonRelease && connectSwitch->isEnabled()) {
        // The switch toggles on this release; it rests once that is done.
        QTimer::singleShot(0, this, [this] {
            connectSwitch->setEnabled(false);
            reenable->start();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void HCaptureStatus::SetCapture(HCapture* value)
{
    capture = value;
    project = capture ? capture->Project() : nullptr;
    if (capture)
        connect(capture, &HCapture::ConnectSessionsFailed, this, &HCaptureStatus::ConnectSessionsFailed,
                Qt::UniqueConnection);
}

void HCaptureStatus::UpdateModeTexts()
{
    if (!project)
        return;
    const qint32 mode = project->GetMode();
    if (mode == HalvernCfg::Undefined || mode == HalvernCfg::Drune) {
        connectLabel->setText(QStringLiteral("Connect Drunes"));
        drunesLabel->setText(QStringLiteral("Drunes"));
        targetsLabel->setText(QStringLiteral("Targets"));
    } else if (mode == HalvernCfg::Probe) {
        connectLabel->setText(QStringLiteral("Connect Probe"));
        drunesLabel->setText(QStringLiteral("Probe"));
        targetsLabel->setText(QStringLiteral("Target"));
    }
}

bool HCaptureStatus::AnyUnitRunning() const
{
    if (!project)
        return false;
    for (const HDrune* unit : project->Drunes().Selected()) {
        if (unit->Up())
            return true;
    }
    return false;
}

void HCaptureStatus::UpdateDruneLeds()
{
    druneLeds->Clear();
    if (!project)
        return;
    for (HDrune* unit : project->Drunes().Selected()) {
        const QString tooltip = QStringLiteral("%1 : %2 \nIP Address : %3\n\nState : %4")
                                    .arg(project->ModeName(), unit->Name(), unit->Address().toString(),
                                         unit->StateText());
        druneLeds->AddLed(unit->Up() ? LedsWidget::Green : LedsWidget::Red, tooltip, unit, nullptr);
    }
    if (AnyUnitRunning()) {
        connectSwitch->setEnabled(true);
    } else {
        connectSwitch->setChecked(false);
        connectSwitch->setEnabled(false);
    }
}

void HCaptureStatus::UpdateSessionLeds()
{
    sessionLeds->Clear();
    if (!capture || !project)
        return;
    const QList<HSession*> sessions = capture->Sessions()->Items();
    bool allUp = !sessions.isEmpty();
    for (HSession* session : sessions) {
        const qint32 state = session->GetState();
        int color = LedsWidget::Red;
        switch (state) {
        case HSession::Connected:
            color = LedsWidget::Orange;
            break;
        case HSession::ConnectingIp:
        case HSession::WaitingLinkUp:
        case HSession::LinkUp:
            color = LedsWidget::Blue;
            break;
        case HSession::LinkUpValid:
        case HSession::Ready:
            color = LedsWidget::Green;
            break;
        default:
            break;
        }
        if (state != HSession::Ready)
            allUp = false;
        HIp* ip = session->Ip();
        HDrune* unit = ip ? project->FindUnitOfIp(ip) : nullptr;
        if (!unit)
            continue;
        const QString tooltip =
            QStringLiteral("%1 : %2 \nIP Address : %3\n\nSession : %4\nSlot : %5\nConnector : %6\n\nState : "
                           "%7\n\nClick the dot for more inforamtion.")
                .arg(project->ModeName(), unit->Name(), unit->Address().toString(), ip->Name())
                .arg(ip->Slot())
                .arg(ip->Connector())
                .arg(session->StateText());
        sessionLeds->AddLed(color, tooltip, unit, session);
    }
    AllLinksUpAndValid(allUp);
}

void HCaptureStatus::AllLinksUpAndValid(bool allUp)
{
    QList<QPair<qint32, bool>> items{{HAWidgets::CaptureButtons, allUp}};
    if (allUp)
        items.append({HAWidgets::CaptureStop, false});
    auto* action = new HAWidgets(items);
    action->SetRunInGuiThread(true);
    actionEmit.EmitAction(action, false);
}

bool HCaptureStatus::CheckProjectFiles()
{
    QStringList missing;
    if (project) {
        for (const HDrune* unit : project->Drunes().Selected()) {
            for (const HIp* ip : unit->Ips().Items()) {
                if (!QFileInfo::exists(ip->ProjectFile()))
                    missing.append(ip->ProjectFile());
            }
        }
    }
    if (missing.isEmpty())
        return true;
    {
        const QSignalBlocker blocker(connectSwitch);
        connectSwitch->setChecked(false);
    }
    QString text = QStringLiteral("The capture could not started because following .dpf files are missing:");
    for (const QString& file : missing)
        text += QStringLiteral("\n\t%1").arg(file);
    Q_EMIT Log(text, ZarLog::Error, true);
    return false;
}

bool HCaptureStatus::CheckAccount()
{
    if (!project)
        return true;
    ZarRes account = project->CheckLoginPassword();
    if (!account.HasError())
        return true;
    // Asked once, here, rather than refused by every unit.
    if (HSelectUserDialog::Ask(project->GetMode(), this,
                               QStringLiteral("No password is stored for the %1 account.").arg(project->ModeName())))
        return true;
    {
        const QSignalBlocker blocker(connectSwitch);
        connectSwitch->setChecked(false);
    }
    Q_EMIT Log(account.MessagesText(true), ZarLog::Error, false);
    return false;
}

void HCaptureStatus::ConnectSessions(bool connect)
{
    // Switched off, open sessions close also when no unit runs any more
    // (the switch goes off by itself then): a connect builds them anew only
    // from closed ones.
    if (!AnyUnitRunning() && (connect || !capture || !capture->AnyOpen()))
        return;
    if (connect) {
        if (!CheckProjectFiles() || !CheckAccount())
            return;
        auto* disableTab = new HAction(HActionType::DisableFirstTab);
        disableTab->SetRunInGuiThread(true);
        actionEmit.EmitAction(disableTab, false);
        actionEmit.EmitAction(new HAction(HActionType::DruneCheckState), false);
        auto* create = new HCaptureAction;
        create->createSessions = true;
        create->SetRunInGuiThread(true);
        actionEmit.EmitAction(create, false);
        auto* connectAll = new HCaptureAction;
        connectAll->connectSessions = true;
        actionEmit.EmitAction(connectAll, false);
        return;
    }
    auto* close = new HCaptureAction;
    close->closeSessions = true;
    close->updateSessionLeds = true;
    close->SetRunInGuiThread(true);
    actionEmit.EmitAction(close, false);
    auto* enableTab = new HAction(HActionType::EnableFirstTab);
    enableTab->SetRunInGuiThread(true);
    actionEmit.EmitAction(enableTab, false);
}

void HCaptureStatus::ConnectSessionsFailed()
{
    connectSwitch->setChecked(false);
    spinner->stopAnimation();
    sessionProgress->clear();
}

void HCaptureStatus::HandleAction(HAction* action)
{
    if (action->Type() != HActionType::ConnectionStatus)
        return;
    auto* status = static_cast<HConnectionStatusAction*>(action);
    sessionProgress->setText(status->message);
    if (status->startSpinning)
        spinner->startAnimation();
    if (status->stopSpinning)
        spinner->stopAnimation();
    action->SetDone(true);
}

void HCaptureStatus::SetProgress(quint32 percent, const QString& message)
{
    statusValue->setText(message);
    if (percent == 0xFFFFFFFFu) {
        progressBar->setMaximum(0);
        return;
    }
    progressBar->setMaximum(100);
    progressBar->setValue(int(percent));
}

void HCaptureStatus::on_recheckDruneState_pushButton_clicked()
{
    actionEmit.EmitAction(new HAction(HActionType::DruneCheckState), false);
}
