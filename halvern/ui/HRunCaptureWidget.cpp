#include "HRunCaptureWidget.h"

#include "HalvernPanelImages.h"

#include "EquationToolbar.h"
#include "HCaptureControl.h"
#include "HCaptureStatus.h"
#include "HSyrinthWrapper.h"

#include "halvern/HCapture.h"
#include "halvern/HCaptureActions.h"
#include "halvern/HSession.h"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QString FrameStyle(const QString& name)
{
    return QStringLiteral("QFrame#%1 { border: 1px solid rgba(255, 83, 31, 40%); border-radius: 2px; }").arg(name);
}

QFrame* StyledFrame(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(3, 3, 3, 3);
    return frame;
}
}  // namespace

HRunCaptureWidget::HRunCaptureWidget(QWidget* parent) : QWidget(parent)
{
    HalvernPanelImages::Init();
    setWindowTitle(QStringLiteral("Form"));
    resize(629, 444);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    waveViewerSplitter = new QSplitter(Qt::Vertical, this);
    waveViewerSplitter->setObjectName(QStringLiteral("waveViewer_splitter"));
    layout->addWidget(waveViewerSplitter);
    controlSplitter = new QSplitter(Qt::Horizontal, waveViewerSplitter);
    controlSplitter->setObjectName(QStringLiteral("control_splitter"));

    QFrame* statusFrame = StyledFrame(QStringLiteral("captureStatus_frame"), controlSplitter);
    statusFrame->setStyleSheet(FrameStyle(statusFrame->objectName()));
    status = new HCaptureStatus(statusFrame);
    status->setObjectName(QStringLiteral("captureStatus_widget"));
    statusFrame->layout()->addWidget(status);
    QFrame* controlFrame = StyledFrame(QStringLiteral("captureControl_frame"), controlSplitter);
    controlFrame->setStyleSheet(FrameStyle(controlFrame->objectName()));
    control = new HCaptureControl(controlFrame);
    control->setObjectName(QStringLiteral("captureControl_widget"));
    controlFrame->layout()->addWidget(control);
    QFrame* placeholder = StyledFrame(QStringLiteral("dummyTriggerSignals_frame"), controlSplitter);
    auto* placeholderLabel = new QLabel(QStringLiteral("Trigger Widget Placeholder"), placeholder);
    placeholderLabel->setObjectName(QStringLiteral("dummyTriger_label"));
    placeholderLabel->setAlignment(Qt::AlignCenter);
    placeholder->layout()->addWidget(placeholderLabel);
    controlSplitter->addWidget(statusFrame);
    controlSplitter->addWidget(controlFrame);
    controlSplitter->addWidget(placeholder);

    QFrame* viewerFrame = StyledFrame(QStringLiteral("captureWaveViewer_frame"), waveViewerSplitter);
    viewerFrame->setStyleSheet(FrameStyle(viewerFrame->objectName()));
    waveViewerSplitter->addWidget(controlSplitter);
    waveViewerSplitter->addWidget(viewerFrame);

    connect(status, &HCaptureStatus::Action, this, &HRunCaptureWidget::Action);
    connect(status, &HCaptureStatus::Log, this, &HRunCaptureWidget::Log);
    connect(control, &HCaptureControl::Action, this, &HRunCaptureWidget::Action);
    connect(control, &HCaptureControl::Log, this, &HRunCaptureWidget::Log);
    connect(status, &HCaptureStatus::SessionLogRequested, this, &HRunCaptureWidget::SessionLogRequested);
    // The shares hold when the page gets its real size too.
    controlSplitter->setSizes({1, 1, 1});
    waveViewerSplitter->setSizes({1, 10});
    for (int i = 0; i < 3; ++i)
        controlSplitter->setStretchFactor(i, 1);
    waveViewerSplitter->setStretchFactor(0, 1);
    waveViewerSplitter->setStretchFactor(1, 10);
    // The viewer's pane keeps room for a few rows of waves (the wrapper's
    // minimum): the window grows rather than the waves vanishing.
    waveViewerSplitter->setChildrenCollapsible(false);

    wrapper = new HSyrinthWrapper(this);
    connect(wrapper, &HSyrinthWrapper::Log, this, &HRunCaptureWidget::Log);
    viewerFrame->layout()->addWidget(wrapper);
}

HRunCaptureWidget::~HRunCaptureWidget()
{
    ShutDownViewer();
    delete wrapper;
}

void HRunCaptureWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sizes given before the page had its size are not kept by the
    // splitter: on the first show the viewer gets its share, below panels
    // at their natural height.
    if (!sized) {
        sized = true;
        const int total = waveViewerSplitter->height();
        const int panels = qMin(controlSplitter->sizeHint().height(), total / 2);
        waveViewerSplitter->setSizes({panels, total - panels});
    }
}

void HRunCaptureWidget::ShutDownViewer()
{
    wrapper->ShutDownViewer();
}

void HRunCaptureWidget::SetCapture(HCapture* value)
{
    capture = value;
    status->SetCapture(capture);
    control->SetCapture(capture);
    if (capture)
        capture->SetSyrinthWrapper(wrapper);
}

void HRunCaptureWidget::SetCaptureCfg(HCaptureCfg* cfg)
{
    control->SetCaptureCfg(cfg);
}

void HRunCaptureWidget::UpdateModeTexts()
{
    status->UpdateModeTexts();
}

void HRunCaptureWidget::UpdateDruneLeds()
{
    status->UpdateDruneLeds();
}

void HRunCaptureWidget::UpdateSessionLeds()
{
    status->UpdateSessionLeds();
}

void HRunCaptureWidget::SetProgress(quint32 percent, const QString& message)
{
    status->SetProgress(percent, message);
}

void HRunCaptureWidget::HandleAction(HAction* action)
{
    status->HandleAction(action);
}

void HRunCaptureWidget::LoadCaptureCfg()
{
    control->LoadFromCfg();
}

void HRunCaptureWidget::RefreshCaptureRange()
{
    control->RefreshCaptureRange();
}

void HRunCaptureWidget::CreateSessions()
{
    if (capture)
        capture->CreateSessions();
}

void HRunCaptureWidget::ConnectSessions()
{
    if (capture)
        capture->ConnectSessions();
}

void HRunCaptureWidget::CloseSessions()
{
    wrapper->CloseWaves();
    // The sessions go too: they point at the project's IPs, which a project
    // close deletes next; a connect builds them afresh.
    if (capture)
        capture->CloseAll();
}

void HRunCaptureWidget::SessionReady(HSession* session, bool ok)
{
    if (capture)
        capture->OnSessionReady(session, ok);
}

void HRunCaptureWidget::SessionConnecting(HSession*)
{
    if (capture)
        capture->EmitConnectionStatus(true);
}

void HRunCaptureWidget::SessionLinkDown(HSession* session)
{
    if (capture)
        capture->OnSessionLinkDown(session);
}

// ---- HCaptureActionHandler ----

HCaptureActionHandler::HCaptureActionHandler(QObject* parent) : QObject(parent) {}

void HCaptureActionHandler::Init(HRunCaptureWidget* runCapturePage, EquationToolbar* equationToolbar)
{
    page = runCapturePage;
    toolbar = equationToolbar;
}

void HCaptureActionHandler::Handle(HAction* action)
{
    if (!page)
        return;
    if (action->Type() == HActionType::Capture) {
        HandleCapture(action);
    } else if (action->Type() == HActionType::CaptureState) {
        auto* state = static_cast<HCaptureActionState*>(action);
        page->SetProgress(state->percent, state->message);
        action->SetDone(true);
    }
    if (!action->Done())
        page->HandleAction(action);
}

void HCaptureActionHandler::HandleCapture(HAction* action)
{
    // The senders rely on this order: a load rebuilds the sessions before
    // their dots are drawn; a disconnect draws the dots before closing.
    auto* request = static_cast<HCaptureAction*>(action);
    if (request->updateDruneLeds)
        page->UpdateDruneLeds();
    if (request->createSessions)
        page->CreateSessions();
    if (request->connectSessions)
        page->ConnectSessions();
    if (request->sessionReady || (request->linkStateChanged && request->linkState))
        page->SessionReady(request->session, request->sessionOk || request->linkStateChanged);
    if (request->sessionLinkDown || (request->linkStateChanged && !request->linkState))
        page->SessionLinkDown(request->session);
    if (request->sessionConnecting)
        page->SessionConnecting(request->session);
    if (request->updateSessionLeds || request->refreshStatus)
        page->UpdateSessionLeds();
    if (request->closeSessions)
        page->CloseSessions();
    if (request->refreshCaptureRange || request->updateCaptureLimits)
        page->RefreshCaptureRange();
    if (request->refreshEquation && toolbar)
        toolbar->RefreshEquationButton();
    if (request->loadCaptureCfg)
        page->LoadCaptureCfg();
    if (request->startMsgStream)
        request->SwitchMessages(true);
    if (request->stopMsgStream)
        request->SwitchMessages(false);
    action->SetDone(true);
}

// ---- SelectedSignalsDialog ----

SelectedSignalsDialog::SelectedSignalsDialog(QWidget* host, QSplitter* splitter, QWidget* panel, QWidget* parent)
    : QDialog(parent), host(host), splitter(splitter), panel(panel)
{
    setWindowTitle(QStringLiteral("Selected Signals"));
    windowLayout = new QVBoxLayout(this);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    connect(closeButton, &QPushButton::clicked, this, QOverload<bool>::of(&SelectedSignalsDialog::closeButtonClicked));
}

QRect SelectedSignalsDialog::PlaceAt(const QPoint& cursor, const QRect& available, int titleBarHeight)
{
    QRect rect(cursor.x() - 600, cursor.y() - 200, 600, 800);
    if (rect.right() > available.right())
        rect.moveRight(available.right());
    if (rect.bottom() > available.bottom())
        rect.moveBottom(available.bottom());
    if (rect.left() < available.left())
        rect.moveLeft(available.left());
    if (rect.top() < available.top() + titleBarHeight)
        rect.moveTop(available.top() + titleBarHeight);
    return rect;
}

void SelectedSignalsDialog::ShowAtCursor()
{
    const QPoint cursor = QCursor::pos();
    QRect rect(cursor.x() - 600, cursor.y() - 200, 600, 800);
    if (const QScreen* screen = QGuiApplication::screenAt(cursor))
        rect = PlaceAt(cursor, screen->availableGeometry(), style()->pixelMetric(QStyle::PM_TitleBarHeight));
    setGeometry(rect);
    if (host && host->layout())
        host->layout()->removeWidget(panel);
    windowLayout->addWidget(panel);
    panel->show();
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(closeButton);
    windowLayout->addLayout(row);
    setModal(false);
    show();
}

void SelectedSignalsDialog::closeButtonClicked(bool)
{
    closeButtonClicked();
}

void SelectedSignalsDialog::closeButtonClicked()
{
    // The panel goes back once however the window is left; the owner
    // deletes the window on Done.
    if (!returned) {
        returned = true;
        windowLayout->removeWidget(panel);
        if (splitter)
            splitter->insertWidget(1, panel);
    }
    Q_EMIT Done();
}

void SelectedSignalsDialog::done(int)
{
    closeButtonClicked();
}
