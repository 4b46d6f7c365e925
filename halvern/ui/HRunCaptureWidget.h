// The run-capture page: the capture status and control panels, the place
// the trigger list moves into, and the embedded wave viewer. Engine code
// asks for panel updates and session operations through HCaptureAction,
// which HCaptureActionHandler carries out here in a fixed order. Also the
// floating window that shows the selected-signals panel while triggers are
// added.
#pragma once

#include "halvern/HAction.h"
#include "halvern/HActionQueue.h"

#include "common/ZarLog.h"

#include <QDialog>
#include <QObject>
#include <QWidget>

class EquationToolbar;
class HCapture;
class HCaptureCfg;
class HCaptureControl;
class HCaptureStatus;
class HSession;
class HSyrinthWrapper;
class QPushButton;
class QSplitter;
class QVBoxLayout;

class HRunCaptureWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HRunCaptureWidget(QWidget* parent = nullptr);
    ~HRunCaptureWidget() override;

    void SetCapture(HCapture* value);
    void SetCaptureCfg(HCaptureCfg* cfg);
    HCaptureControl* CaptureControl() const { return control; }
    HCaptureStatus* CaptureStatus() const { return status; }
    QSplitter* ControlSplitter() const { return controlSplitter; }
    HSyrinthWrapper* SyrinthWrapper() const { return wrapper; }
    // Takes the embedded viewer down; the window calls it before its own
    // teardown (HSyrinthWrapper::ShutDownViewer tells why).
    void ShutDownViewer();

    void UpdateModeTexts();
    void UpdateDruneLeds();
    void UpdateSessionLeds();
    void SetProgress(quint32 percent, const QString& message);
    void HandleAction(HAction* action);
    void LoadCaptureCfg();
    void RefreshCaptureRange();
    void CreateSessions();
    void ConnectSessions();
    void CloseSessions();
    void SessionReady(HSession* session, bool ok);
    void SessionLinkDown(HSession* session);
    void SessionConnecting(HSession* session);

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);
    // A session dot was clicked: the window opens that session's log.
    void SessionLogRequested(HSession* session);

protected:
    void showEvent(QShowEvent* event) override;

private:
    HCapture* capture = nullptr;
    bool sized = false;
    QSplitter* waveViewerSplitter;
    QSplitter* controlSplitter;
    HCaptureStatus* status;
    HCaptureControl* control;
    HSyrinthWrapper* wrapper;
};

// The last handler of the chain: capture requests (258), capture progress
// (259) and the connection status (256).
class HCaptureActionHandler : public QObject, public HActionSink
{
    Q_OBJECT
public:
    explicit HCaptureActionHandler(QObject* parent = nullptr);

    void Init(HRunCaptureWidget* page, EquationToolbar* toolbar);
    void Handle(HAction* action) override;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    void HandleCapture(HAction* action);

    HRunCaptureWidget* page = nullptr;
    EquationToolbar* toolbar = nullptr;
};

// Shows a panel of the signal selection page in a window of its own and
// gives it back to its splitter (at index 1) when closed in any way.
class SelectedSignalsDialog : public QDialog
{
    Q_OBJECT
public:
    SelectedSignalsDialog(QWidget* host, QSplitter* splitter, QWidget* panel, QWidget* parent = nullptr);

    void ShowAtCursor();
    // The rectangle for a cursor position within a screen's available area
    // (title bar height given).
    static QRect PlaceAt(const QPoint& cursor, const QRect& available, int titleBarHeight);

Q_SIGNALS:
    void Done();

public Q_SLOTS:
    void closeButtonClicked(bool checked);
    void closeButtonClicked();
    void done(int result) override;

private:
    QWidget* host;
    QSplitter* splitter;
    QWidget* panel;
    QVBoxLayout* windowLayout;
    QPushButton* closeButton;
    bool returned = false;
};
