// The unit command family: commands that the main program, its dialogs and
// its script contexts hand to the unit client engine. Each carries its
// numeric type code and the thread it must be served on; the engine's
// handler chain serves it (DcCmdHandlerMain, on the engine's queue thread).
//
// A command owns what it produces. Outputs for the sender (counts, session
// records, texts) are DcCmdOut members: the handler fills the command's own
// copy, and the sender's variable receives it only when the sender's wait
// ends in time (ZarCmdWait, DcCmdEmit). A sender that gave up is never
// written to again.
#pragma once

#include "DcCfg.h"
#include "DcIpInfo.h"
#include "DcUnitInfo.h"
#include "DsCmd.h"

#include "common/ZarCmd.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

// Type codes of the unit commands.
namespace DcCmdType {
constexpr quint32 DruneConnection = 0x1002;
constexpr quint32 DruneAddRemove = 0x1003;
constexpr quint32 DruneNicManagement = 0x1004;
constexpr quint32 IpLinkState = 0x1007;
constexpr quint32 IpInfo = 0x1008;
constexpr quint32 SessionConnection = 0x1101;
constexpr quint32 SessionUpdate = 0x1102;
constexpr quint32 SessionCount = 0x1103;
constexpr quint32 SessionGetInfo = 0x1104;
constexpr quint32 SessionAddRemove = 0x1105;
constexpr quint32 SessionNewUuid = 0x1106;
constexpr quint32 SessionGetTargetFolder = 0x1108;
constexpr quint32 UsersManagement = 0x3001;
constexpr quint32 StartAdminConsole = 0x4001;
constexpr quint32 FileManagement = 0x5001;
constexpr quint32 Ibert = 0x6001;
constexpr quint32 EyeScan = 0x6002;
constexpr quint32 EyeScanValue = 0x6003;
constexpr quint32 UsbProbeEvent = 0x7001;
constexpr quint32 GetUsbProbeInfo = 0x7002;
}  // namespace DcCmdType

// A value that a command fills for its sender. The handler works on value;
// when the command finishes, the sender's variable (the target) receives a
// copy, but only while the sender still waits for the command.
template <typename T>
class DcCmdOut
{
public:
    explicit DcCmdOut(ZarCmd* owner) : owner(owner) {}
    ~DcCmdOut()
    {
        if (target)
            owner->DeliverToSender([t = target, v = value] { *t = v; });
    }
    DcCmdOut(const DcCmdOut&) = delete;
    DcCmdOut& operator=(const DcCmdOut&) = delete;

    void SetTarget(T* variable) { target = variable; }
    T* Target() const { return target; }

    T value{};

private:
    ZarCmd* owner;
    T* target = nullptr;
};

// As DcCmdOut, for a list of new records that the sender is to own: when
// the sender no longer waits, the records are deleted with the command.
template <typename T>
class DcCmdOwnedListOut
{
public:
    explicit DcCmdOwnedListOut(ZarCmd* owner) : owner(owner) {}
    ~DcCmdOwnedListOut()
    {
        std::shared_ptr<QList<T*>> items(new QList<T*>(value), [](QList<T*>* list) {
            qDeleteAll(*list);
            delete list;
        });
        value.clear();
        if (target)
            owner->DeliverToSender([t = target, items] {
                t->append(*items);
                items->clear();
            });
    }
    DcCmdOwnedListOut(const DcCmdOwnedListOut&) = delete;
    DcCmdOwnedListOut& operator=(const DcCmdOwnedListOut&) = delete;

    void SetTarget(QList<T*>* list) { target = list; }

    QList<T*> value;

private:
    ZarCmd* owner;
    QList<T*>* target = nullptr;
};

// A flag that the engine sets for a sender that polls it (a download's done
// and cancelled flags): shared, so it outlives whichever side lets go last.
using DcCmdFlag = std::shared_ptr<std::atomic<bool>>;
inline DcCmdFlag NewDcCmdFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// Base of every unit command.
class DcCmd : public ZarCmd
{
    Q_OBJECT
public:
    DcCmd(quint32 type, qint32 threadType = AnyThread);
    ~DcCmd() override;

    // When set, the engine drops this command if the one queued before it
    // failed.
    void SetDependsOnPrevious(bool depends) { skipAfterError = depends; }

    // Registers DcCmd* for queued signals; safe to call any number of times.
    static void RegisterMetaType();
};

// Base of the commands that address one unit through one link.
class DcCmdDrune : public DcCmd
{
    Q_OBJECT
public:
    DcCmdDrune(quint32 type, qint32 threadType = AnyThread);

    void ToString(QString& text) const override;

    DcCfgLink* link = nullptr;
};

// Connects or disconnects the link's user, or opens the connection dialog.
class DcCmdDruneConnection : public DcCmdDrune
{
    Q_OBJECT
public:
    explicit DcCmdDruneConnection(qint32 threadType = AnyThread);
    void ToString(QString& text) const override;

    bool showConnectionDialog = false;
    bool connectUser = false;
    bool disconnectUser = false;
    // With disconnectUser: the application is asked to close.
    bool closeClient = false;
    // Only for the views of the unit list: the engine leaves it unhandled.
    bool updateUi = false;
    bool adminConnection = false;
    // The link's message stream or the unit itself was lost.
    bool msgStreamFailure = false;
};

// Adds or removes a unit of the client configuration.
class DcCmdDruneAddRemove : public DcCmdDrune
{
    Q_OBJECT
public:
    explicit DcCmdDruneAddRemove(qint32 threadType = GuiThread);
    void ToString(QString& text) const override;

    bool showAddDruneDialog = false;
    bool addDrune = false;
    QHostAddress address;
    bool showRemoveDruneDialog = false;
    bool removeDrune = false;
    bool updateUi = false;
    bool scanNetwork = false;
    // Set when the add dialog has closed.
    DcCmdFlag done;
};

// Changes the address of one of the unit's network cards.
class DcCmdDruneNicManagement : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdDruneNicManagement();
    void ToString(QString& text) const override;

    DcCfgNic* nic = nullptr;
    bool useNic = false;
    bool changeNicAddress = false;
    QHostAddress newIpAddress;
    QHostAddress newSubnetMask;
    QHostAddress newGateway;
};

// Connects the link's user to a session of the unit, or ends a session's
// use.
class DcCmdSessionConnection : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionConnection();
    void ToString(QString& text) const override;

    bool connect = false;
    bool connectForIbert = false;
    bool disconnect = false;
    bool disconnectForce = false;
    bool closeClient = false;
    bool reconnect = false;
    bool autoDisconnect = true;
    quint32 uuid = 0;
    // The session's target folder on the unit (connect, reconnect).
    DcCmdOut<QString> targetFolder{this};
};

// Sends a session's settings to the first unit that has that session.
class DcCmdSessionUpdate : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionUpdate();
    void ToString(QString& text) const override;

    DcCfgSession session;
};

class DcCmdSessionCount : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionCount();
    DcCmdOut<int> count{this};
};

// Reads one session of the unit, by index or by uuid.
class DcCmdSessionGetInfo : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionGetInfo();
    void ToString(QString& text) const override;

    bool byIndex = false;
    quint32 index = 0;
    bool byUuid = false;
    quint32 uuid = 0;
    DcCmdOut<DcCfgSession> session{this};
};

class DcCmdSessionAddRemove : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionAddRemove();
    void ToString(QString& text) const override;

    bool add = false;
    bool remove = false;
    DcCfgSession session;
};

class DcCmdSessionNewUuid : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionNewUuid();
    DcCmdOut<quint32> uuid{this};
};

class DcCmdSessionGetTargetFolder : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdSessionGetTargetFolder();
    void ToString(QString& text) const override;

    quint32 uuid = 0;
    DcCmdOut<QString> targetFolder{this};
};

// Reads or changes the user accounts of a unit. The first flag set decides.
class DcCmdUsersManagement : public DcCmdDrune
{
    Q_OBJECT
public:
    explicit DcCmdUsersManagement(qint32 threadType = AnyThread);
    // Names the users, never their password digests.
    void ToString(QString& text) const override;

    bool getUserInfo = false;
    bool addUser = false;
    bool editUser = false;
    bool deleteUser = false;
    bool changePassword = false;
    DcCfgUser cfgUser;      // the account as it is (delete)
    DcCfgUser newCfgUser;   // the account as it is to be (add, edit, change password)
    DcCfgDrune* cfgDrune = nullptr;
    QByteArray newPassword;  // digest (change password)
};

// Opens the administration panel for the administrator's link.
class DcCmdStartAdminConsole : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdStartAdminConsole();
};

// IBERT on the link's session: configure, control, or read the state (the
// first of the three that is set).
class DcCmdIbert : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdIbert();
    ~DcCmdIbert() override;

    std::unique_ptr<DsCmdConfigIbert> config;
    std::unique_ptr<DsCmdControlIbert> control;
    std::unique_ptr<DsCmdIbertState> state;
    DcCmdOut<QList<DsIbertState>> states{this};
};

// Starts or stops eye scans on the link's session.
class DcCmdEyeScan : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdEyeScan();
    ~DcCmdEyeScan() override;

    std::unique_ptr<DsCmdEyeScanControl> control;
    // The grid of every channel, as the unit answered.
    DcCmdOut<QList<DsEyeScanReply::Config>> replies{this};
};

// Reads the points of one channel's eye scan into the proxy until the unit
// reports the scan done; the command returns once the stream has started.
class DcCmdEyeScanValue : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdEyeScanValue();
    void ToString(QString& text) const override;

    quint32 channelId = 0;
    std::shared_ptr<EyeScanProxy> proxy;
};

// The unit reports that the link between it and the debug IP went up or down.
class DcCmdIpLinkState : public DcCmd
{
    Q_OBJECT
public:
    DcCmdIpLinkState();

    void ToString(QString& text) const override;

    quint32 logicalUnitUuid = 0;
    bool linkUp = false;
};

// The unit read the identification of the debug IP in the FPGA and compared
// it with the project it holds for the logical unit.
class DcCmdIpInfo : public DcCmd
{
    Q_OBJECT
public:
    DcCmdIpInfo();

    void ToString(QString& text) const override;

    DcIpInfo info;
};

// A USB probe was attached to or detached from the unit.
class DcCmdUsbProbeEvent : public DcCmd
{
    Q_OBJECT
public:
    DcCmdUsbProbeEvent();

    void ToString(QString& text) const override;

    DcUsbProbeEventInfo event;
};

// Reads the identity of the USB probe attached to the link's unit.
class DcCmdGetUsbProbeInfo : public DcCmdDrune
{
    Q_OBJECT
public:
    DcCmdGetUsbProbeInfo();
    DcCmdOut<DcUsbProbeInfo> info{this};
};

Q_DECLARE_METATYPE(DcCmd*)
