// Serves the unit and IP kinds of the action queue: list moves of unit
// cards (64-70), the state recheck with the probe server's start and
// shut-down (71), the state-changed repaint (72), the probe relocations (67,
// 195) and the API's named unit and IP requests (73-88). Actions it does
// not take are offered to the cards of the Selected list.
#pragma once

#include "halvern/HAction.h"
#include "halvern/HActionQueue.h"

#include "common/ZarLog.h"

#include <QHostAddress>
#include <QObject>

class HalvernCfg;
class HADrune;
class HAIp;
class HCapture;
class HDruneAction;
class HDruneListWidget;
class HDrunes;
class QTabWidget;

class HDruneActionHandler : public QObject, public HActionSink
{
    Q_OBJECT
public:
    static constexpr quint32 ErrStartProbeServer = 0x83003025;
    static constexpr quint32 ErrDruneExists = 0x83007001;
    static constexpr quint32 ErrDruneNotFound = 0x83007002;
    static constexpr quint32 ErrIpNotFound = 0x83008001;

    explicit HDruneActionHandler(HalvernCfg* project, QObject* parent = nullptr);

    void Init(HDrunes* drunes, HCapture* capture, QTabWidget* tabs, HDruneListWidget* available,
              HDruneListWidget* selected);
    void Handle(HAction* action) override;

    // Kind 71: starts the probe server (Probe mode), checks every unit of
    // the Available list, and shuts the probe server down again when the
    // probe is not running.
    void RecheckStates(HAction* action);
    ZarRes StartZpServer(bool* justStarted);
    // ShutDown to the probe server, which listens on 127.0.0.1 only: sent
    // only when the first Available unit has that address.
    ZarRes ShutDownProbeServer();

    // The probe server's program ("ZpServer" in this program's folder) and
    // the unit-management port (HDrune::ManagementPort); tests change them.
    void SetProbeServer(const QString& folder, const QString& name);
    void SetUnitPort(quint32 port) { unitPort = port; }

Q_SIGNALS:
    void Action(HAction* action);
    void Log(QString text, ZarLog::MessageType type = ZarLog::Info, bool msgBox = false);

private:
    HDruneListWidget* ListById(qint32 id) const;
    void WaitForProbeServer();
    void Select(HDruneAction* action);
    void SyncName(HDruneAction* action);
    void SyncAddress(HDruneAction* action);
    void Deselect(HDruneAction* action);
    void Reorder(HDruneAction* action);
    void CloseCard(HDruneAction* action);
    void RelocateStateLabel(HAction* action);
    void RelocateProjectFile(HAction* action);
    void StateChanged(HAction* action);
    // Named requests; each leaves the action done unless it says otherwise.
    void HandleDruneRequest(HADrune* request);
    void HandleIpRequest(HAIp* request);
    void AddError(HAction* action, quint32 code, const QString& text);
    QString NotInAvailable(const QString& name) const;
    QString NotInSelected(const QString& name) const;

    HalvernCfg* project;
    HDrunes* drunes = nullptr;
    HCapture* capture = nullptr;
    QTabWidget* tabs = nullptr;
    HDruneListWidget* available = nullptr;
    HDruneListWidget* selected = nullptr;
    HActionEmit emitter;
    QString probeFolder;
    QString probeName = QStringLiteral("ZpServer");
    quint32 unitPort;
};
