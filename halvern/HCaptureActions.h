// The actions through which the capture engine (controller, session
// connections, state machine) asks the window for panel updates and session
// operations: it never touches widgets itself.
#pragma once

#include "HAction.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class ZarOwnerLink;

class HSession;

// One or more requests about the capture's sessions and panels; the handler
// carries out the set flags in a fixed order, then marks the action done.
class HCaptureAction : public HAction
{
public:
    HCaptureAction() : HAction(HActionType::Capture) {}

    bool updateDruneLeds = false;
    bool createSessions = false;
    bool connectSessions = false;
    bool updateSessionLeds = false;
    bool closeSessions = false;
    bool linkStateChanged = false;
    bool linkState = false;
    bool sessionConnecting = false;
    bool startMsgStream = false;
    bool stopMsgStream = false;
    bool loadCaptureCfg = false;
    bool refreshCaptureRange = false;
    bool refreshEquation = false;
    // From the session connections and the controller.
    bool refreshStatus = false;
    bool sessionReady = false;
    bool sessionOk = false;
    bool sessionLinkDown = false;
    bool updateCaptureLimits = false;
    HSession* session = nullptr;
    // Set by a session connection whose request reaches into its session:
    // cut before the session can go, so that a request that waited in the
    // queue longer does not reach it.
    std::shared_ptr<ZarOwnerLink> sessionLink;

    // Switches the session's message stream on or off (startMsgStream,
    // stopMsgStream); false when there is no session, or it went while the
    // action waited.
    bool SwitchMessages(bool enable) const;
};

// Progress of a capture run for the status panel.
class HCaptureActionState : public HAction
{
public:
    static constexpr quint32 NoPercent = 4294967295u;

    HCaptureActionState(quint32 percent, const QString& message, bool aborted)
        : HAction(HActionType::CaptureState), percent(percent), message(message), aborted(aborted)
    {
    }
    QString Message() const { return message; }

    quint32 percent;
    QString message;
    bool aborted;
};

// The session progress text and its spinner.
class HConnectionStatusAction : public HAction
{
public:
    HConnectionStatusAction() : HAction(HActionType::ConnectionStatus) {}

    QString message;
    bool startSpinning = false;
    bool stopSpinning = false;
};

// Widgets to enable or disable, by their fixed identifiers (0 menu bar, 2
// signal tabs, 3 session switch, 4 the three capture buttons, 5 capture
// with trigger, 6 capture immediately, 7 stop, ...); the window applies them
// in list order.
class HAWidgets : public HAction
{
public:
    enum Widget : qint32 {
        MenuBar = 0,
        ProjectActions = 1,
        SignalTabs = 2,
        ConnectSessions = 3,
        CaptureButtons = 4,
        CaptureWithTrigger = 5,
        CaptureImmediate = 6,
        CaptureStop = 7,
        EquationButtons = 8
    };

    explicit HAWidgets(const QList<QPair<qint32, bool>>& items = {}) : HAction(HActionType::Widgets), items(items) {}

    QList<QPair<qint32, bool>> items;
};
