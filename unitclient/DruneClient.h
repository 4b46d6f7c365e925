// The unit client facade: the client configuration record (the units this
// client knows, read from and written to DruneClient.cfg), the engine with
// its command queue, and the live links to the units the client is
// connected to. Its construction registers the unit and client error texts,
// so ZarRes finds them from then on.
//
// The facade's operations are what the engine's handler runs for the unit
// commands; programs without an engine round trip (the orchestration
// program's temporary clients) call them directly. The records change on
// the thread that runs an operation (the engine's queue thread for
// commands); operations that change them hold CfgMutex.
#pragma once

#include "DcDruneLink.h"
#include "DcRemoteFiles.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSemaphore>

#include <memory>

class DcCfgDrune;
class DcCfgLink;
class DcCfgList;
class DcCfgLogicalUnit;
class DcCfgNic;
class DcCfgSession;
class DcCfgUser;
class DcCmd;
class DcDruneLink;
class DcEngineMain;
class DcUserAccounts;
class DruneClient;

class QWidget;

// The unit connection dialog with its panel, as DruneConnection runs it. The
// panel carries the signals DcCmdSignal(DcCmd*) and
// Log(QString, ZarLog::MessageType, bool), and takes the UI command
// handler's offers through its invokable HandleCmd(ZarCmd*).
class DcConnectionView
{
public:
    virtual ~DcConnectionView();
    virtual QObject* Panel() const = 0;
    // Nothing that needs a unit runs before the client is given.
    virtual void SetSessionContext(DruneClient* client) = 0;
    // Given to the logical units that have no project file of their own.
    virtual void SetProjectFilePath(const QString& path) = 0;
    // Modal; returns when the user closed the dialog.
    virtual void Exec() = 0;
    // The serial number of the unit of the first link whose user is
    // connected; empty when there is none.
    virtual QString SessionText() const = 0;
    // Whether the last session command of the dialog reconnected a session.
    virtual bool SessionReconnected() const = 0;
};

// The dialogs that unit commands open. The unit client has no widgets: a
// program with a user interface installs one (DruneClient::SetUi). Without
// one, no dialog opens. Called on the GUI thread.
class DcClientUi
{
public:
    virtual ~DcClientUi();
    // The unit connection dialog, made but not shown yet; null when this
    // user interface has none (or shows no dialogs now).
    virtual std::unique_ptr<DcConnectionView> MakeConnectionView(QWidget* parent);
    // The add-unit dialog, modal; its commands go to the client.
    virtual void RunAddDruneDialog(DruneClient& client) = 0;
    // The login dialog for the link, modal.
    virtual void RunConnectionDialog(DruneClient& client, DcCfgLink* link) = 0;
    // The administration panel for the administrator's link, modal; its
    // commands and log lines go to the client.
    virtual void RunAdminConsole(DruneClient& client, DcCfgLink* link) = 0;
};

class DruneClient : public LoggingQObject
{
    Q_OBJECT
public:
    // How a session connection uses the session.
    enum class SessionMode { Connect, Reconnect, ConnectForIbert };

    // Reads the client configuration from the per-user folder.
    explicit DruneClient(QObject* parent = nullptr);
    // Ends the engine and its queue thread, then every link (without
    // calling the units).
    ~DruneClient() override;

    DcEngineMain* Engine() const { return engine; }
    DcCfgList* Cfg() const { return cfg; }
    QRecursiveMutex& CfgMutex() const { return cfgMutex; }

    static void SetUi(DcClientUi* ui);
    static DcClientUi* Ui();

    // Where the units' services are and how links watch them.
    void SetLinkSettings(const DcLinkSettings& settings);
    DcLinkSettings LinkSettings() const;

    // The client configuration file; reading one replaces the unit list.
    QString CfgFilePath() const;
    ZarRes LoadCfg(const QString& path);
    // Writes the unit list. A file that cannot be written is no failure of
    // the operation that saves: the list stays in memory for the run, and
    // the first failure (until a save works again) is said on the error
    // output and as a warning of the log ("Failed to write the client
    // configuration file <path>." with the reason, "The unit list is kept
    // for this run only.").
    ZarRes SaveCfg();

    // True when the client holds at least one unit link.
    bool IsConnected() const;
    // The live link of that configured link, or of the first connected
    // link when none is given; an error entry when there is none.
    ZarResV<DcDruneLink*> GetLink(const DcCfgLink* link = nullptr);

    // Stored in the configuration record; no other effect.
    void SetDeleteRemoteProject(bool enable);
    bool DeleteRemoteProject() const;

    // --- units of the configuration
    // Adds a unit with one card and one link at that address (nothing when
    // a card has it already), saves the configuration, and announces it
    // with a command that scans the network and refreshes the views.
    ZarRes AddDrune(const QHostAddress& address);
    // Asks the user, then removes the link through a command; refused while
    // the link's user is connected.
    ZarRes RemoveDrune(DcCfgLink* link);
    ZarRes DeleteDruneLink(DcCfgLink* link);
    ZarRes ShowAddDruneDialog(const std::shared_ptr<std::atomic<bool>>& done);
    ZarRes ShowConnectionDialog(DcCfgLink* link);
    // Synchronous. Emergency: pings every card's maintenance service and
    // reports the answers through DiscoveredServer. Otherwise: asks every
    // card's discovery responder and updates the cards.
    ZarRes DiscoverServers(bool emergency, bool log);
    // The unit's init-state message for a card that is online and
    // accessible ("?" when it did not answer), else "Not accessible.".
    QString InitStateText(DcCfgNic* nic, bool* answered);
    ZarRes QueryInitState(const QHostAddress& address, bool wait, bool& featureImplemented, bool& timeOut,
                          bool& connected, QString& message, bool& upAndRunning);
    // Logs in with its own connection, reads every session, logs out; the
    // caller deletes the records.
    ZarRes ReadSessions(const QHostAddress& address, const QString& user, const QByteArray& passwordDigest,
                        QList<DcCfgSession*>& sessions);

    // --- users and sessions over the links
    ZarRes ConnectUser(DcCfgLink* link, bool adminConnection = false);
    // A null link is no error.
    ZarRes DisconnectUser(DcCfgLink* link);
    // Disconnects the user of every link, current unit first.
    ZarRes DisconnectCurrent();
    // Ends a link whose unit was lost, without calling the unit.
    ZarRes DropLink(DcCfgLink* link);
    // Gives the session's target folder on success.
    ZarResV<QString> ConnectSession(DcCfgLink* link, quint32 uuid, SessionMode mode);
    ZarRes DisconnectSession(DcCfgLink* link, quint32 uuid, bool force);
    // Reads the unit's sessions into its record (records of sessions that
    // stay keep their address).
    ZarRes RefreshSessions(DcCfgLink* link);
    ZarRes ReadUsers(DcCfgLink* link);
    ZarRes ChangeNicAddress(DcCfgLink* link, DcCfgNic* nic, const QHostAddress& address,
                            const QHostAddress& subnetMask, const QHostAddress& gateway);
    // Index of capture unit to MBytes, for the logical unit of the named
    // session of the named unit.
    ZarRes ChangeMemoryAllocation(const QString& unitName, const QString& sessionName, quint32 logicalUnitUuid,
                                  const QMap<int, quint32>& memoryConfig);
    ZarRes SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                   const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig);
    // Uses the current session again, connected for IBERT.
    ZarRes RequestIbertMode();

    // --- unit maintenance (no login on the management service needed)
    ZarRes RestartDruneSoftware(const QHostAddress& address, int delay, const QString& userName,
                                const QByteArray& passwordDigest);
    ZarRes RebootDrune(const QHostAddress& address, int delay, const QString& userName,
                       const QByteArray& passwordDigest);
    ZarRes ShutdownDrune(const QHostAddress& address, int delay, const QString& userName,
                         const QByteArray& passwordDigest);

    // Downloads a unit file to the local target (replacing it), keeping
    // this thread's events served meanwhile; a failed download leaves no
    // file.
    ZarRes CopyFileFromDruneWithProgress(const QString& unitPath, const QString& localTarget);

    // The remote file operations on the unit the client is connected to.
    DcRemoteFiles& RemoteFiles() { return remoteFiles; }

    // Accounts saved on this computer (ClientAccounts.bin).
    QString AccountsFilePath() const;
    void SetAccountsFilePath(const QString& path);

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);
    // The address in text form.
    void DiscoveredServer(QString address, QString name, QString serialNumber);
    void DiscoveredServerLink(DcCfgLink* link);
    void UpdateServerState(DcCfgLink* link);
    // The first link came up or the last one went.
    void DruneConnected(bool connected);
    // Whether any link is connected to a session now.
    void SessionConnected(bool connected);
    // Before a connection closes; the client waits for
    // PreCloseConnectionDone (at most 5000 ms) when anyone listens.
    void PreCloseConnection(QString serialNr);
    // The unit side asks the application to close.
    void ReqAppClose();

public Q_SLOTS:
    // Logs the command and hands it to the engine's queue.
    void DcCmdSlot(DcCmd* cmd);
    void PreCloseConnectionDone();

private Q_SLOTS:
    void OnUnitMessage(DcCfgLink* link, DcUnitMessage message);
    void OnLinkLost(DcCfgLink* link, QString reason);

private:
    DcDruneLink* LinkOf(const DcCfgLink* link) const;
    QList<DcDruneLink*> AllLinks() const;
    void UpdateRemoteFiles();
    bool AnySessionConnected() const;
    // Ends the link: notifies, releases its sessions when asked, logs out
    // when the unit still answers, and clears the record's state.
    ZarRes CloseLink(DcCfgLink* link, bool callUnit);
    ZarRes Restart(int action, const QHostAddress& address, int delay, const QString& userName,
                   const QByteArray& passwordDigest);
    DcCfgSession* StoreSession(DcCfgDrune* drune, const DcCfgSession& session);

    DcCfgList* cfg;
    DcEngineMain* engine;
    QString cfgFilePath;
    // The last save of the unit list failed and was reported.
    bool cfgSaveFailed = false;
    QString accountsFilePath;
    mutable QRecursiveMutex cfgMutex;
    mutable QMutex linkMutex;
    QHash<const DcCfgLink*, DcDruneLink*> links;  // owned
    QList<const DcCfgLink*> linkOrder;            // in the order they connected
    DcLinkSettings linkSettings;
    DcRemoteFiles remoteFiles;
    QSemaphore preCloseDone;
};
