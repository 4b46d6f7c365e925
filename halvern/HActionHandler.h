// Head of the handler chain: serves the engine's own action types, then
// offers every action not yet done to the unit, signal and capture action
// handlers, in this order. The window operations it needs reach the main
// window through HWindowOps, so the engine builds and tests without one.
#pragma once

#include "HActionQueue.h"

#include "common/ZarLog.h"

#include <QList>
#include <QPair>

class HalvernCfg;
class HDruneAction;

// What the handler asks of the main window; every call comes on the GUI
// thread (the actions that need them are marked runInGuiThread).
class HWindowOps
{
public:
    virtual ~HWindowOps() = default;
    virtual void ShowSelectedSignalsDialog() = 0;
    virtual void UpdateSignalViews(bool clear) = 0;
    virtual void SetTabEnabled(int index, bool enabled) = 0;
    virtual void CloseFromAction() = 0;
    // The object the close timer runs in the context of.
    virtual QObject* ContextObject() = 0;
    // What the window does around a project load, save and close; nothing
    // by default.
    virtual void RefreshSignalLists(bool clear) { Q_UNUSED(clear) }
    virtual void ClearUnitPanels() {}
    virtual void ResetCapturePanel() {}
    virtual void SetProjectTitle(const QString& path) { Q_UNUSED(path) }
    virtual void ApplyProjectMode() {}
    virtual void StartProbeMode() {}
    virtual void AddRecentProject(const QString& path, qint32 mode) { Q_UNUSED(path) Q_UNUSED(mode) }
    // A project was read from path: the log goes to its HTML file from now
    // on. Only then: a file of that name beside a project that is refused
    // is the user's, not a log.
    virtual void LogToProject(const QString& path) { Q_UNUSED(path) }
    // The run-capture page (index 2) was shown or left.
    virtual void OnCaptureTabSelected() {}
    virtual void OnCaptureTabLeft() {}
    // Enables or disables the widgets named by HAWidgets identifiers, in
    // list order.
    virtual void ApplyWidgets(const QList<QPair<qint32, bool>>& items) { Q_UNUSED(items) }
};

class HActionHandler : public QObject, public HActionSink
{
    Q_OBJECT
public:
    // Any of the window and the three later handlers may be null (engine
    // tests); the actions meant for them then pass undone.
    HActionHandler(HWindowOps* window, HalvernCfg* project, HActionSink* druneHandler, HActionSink* signalHandler,
                   HActionSink* captureHandler);

    void Handle(HAction* action) override;

    HalvernCfg* Project() const { return project; }
    bool ProjectOpen() const { return projectOpen; }
    void SetProjectOpen(bool value) { projectOpen = value; }

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

public:
    // Emits, without waiting, the widgets action that enables or disables
    // Save and Close Project.
    void EnableProjectActions(bool enabled);

private:
    void HandleOwn(HAction* action);
    void HandleProjectAction(HAction* action);
    void LoadProject(HAction* action);
    void SaveProject(HAction* action);
    void SaveProjectAs(HAction* action);
    void CloseProject(HAction* action);
    void LoadIpProject(HAction* action);
    void RemoveUnitIps(HDruneAction* action);
    void TabChanged(HAction* action);
    void EmitRefreshSignalViews();
    // The views emptied and refreshed around a load or close.
    void ResetViews(bool clear);

    HWindowOps* window;
    HalvernCfg* project;
    HActionSink* druneHandler;
    HActionSink* signalHandler;
    HActionSink* captureHandler;
    HActionEmit emitter;
    bool projectOpen = false;
};
