// The unit command family: commands that the main program and its dialogs
// hand to the unit client engine. Each carries its numeric type code and the
// thread it must be served on; the engine's handler chain serves it.
#pragma once

#include "common/ZarCmd.h"

class DcCfgLink;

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
}  // namespace DcCmdType

// Base of every unit command.
class DcCmd : public ZarCmd
{
    Q_OBJECT
public:
    DcCmd(quint32 type, qint32 threadType = AnyThread);
    ~DcCmd() override;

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

    quint32 logicalUnitUuid = 0;
    bool matchingIpUuid = false;
    QString ipUuid;
    bool ecoCompatible = false;
    bool matchingEcoId = false;
    quint16 ecoId = 0;
    QString projectIpUuid;
    quint16 projectEcoId = 0;
};

// A USB probe was attached to or detached from the unit.
class DcCmdUsbProbeEvent : public DcCmd
{
    Q_OBJECT
public:
    DcCmdUsbProbeEvent();

    void ToString(QString& text) const override;

    bool attached = false;
    bool detached = false;
    QString name;
    quint32 vendorId = 0;
    quint32 productId = 0;
};

Q_DECLARE_METATYPE(DcCmd*)
