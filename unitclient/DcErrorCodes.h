// Codes of the unit and client error table that this code raises by name.
// 0x8000xxxx to 0x8006xxxx are raised by the unit, 0x9000xxxx to 0x9009xxxx
// by the client; their texts are in the table of RegisterDcErrorMessages.
#pragma once

#include <QtGlobal>

namespace DcErr {

// Unit: network cards and access.
constexpr quint32 NicNotFound = 0x80000002u;
constexpr quint32 NicInvalidAddress = 0x80000003u;
constexpr quint32 NicsCfgRead = 0x80000005u;
constexpr quint32 StubExists = 0x8000000Au;

// Unit: users and connections.
constexpr quint32 DruneConnectedRemove = 0x80010003u;
constexpr quint32 CardOffline = 0x80010004u;
constexpr quint32 CardNotAccessible = 0x80010005u;
constexpr quint32 LoginRefused = 0x80010010u;
constexpr quint32 UserNotConnected = 0x80010011u;
constexpr quint32 AdminRequired = 0x80010012u;
constexpr quint32 NotReady = 0x80010013u;
constexpr quint32 UserExists = 0x80010014u;
constexpr quint32 UserUnknown = 0x80010015u;
constexpr quint32 NoDruneConnected = 0x80020001u;
constexpr quint32 NoSavedAccount = 0x80020007u;
constexpr quint32 UserAddFailed = 0x8002000Du;
constexpr quint32 UserEditFailed = 0x8002000Eu;
constexpr quint32 UserDeleteFailed = 0x8002000Fu;
constexpr quint32 PasswordChangeFailed = 0x80020010u;

// Unit: sessions.
constexpr quint32 SessionInUse = 0x80030019u;
constexpr quint32 SessionUnknown = 0x8003001Au;
constexpr quint32 LogicalUnitUnknown = 0x8003001Bu;
constexpr quint32 SessionNotAllowed = 0x8003001Cu;
constexpr quint32 UnitLinkNotFound = 0x8003002Cu;
constexpr quint32 UsersRead = 0x80030033u;
constexpr quint32 MemoryAllocation = 0x80030038u;
constexpr quint32 NoValidLink = 0x80040004u;
constexpr quint32 CaptureUnitUnknown = 0x80040010u;
constexpr quint32 CaptureRefused = 0x80040011u;
constexpr quint32 CaptureNotConfigured = 0x80040012u;

// Unit: remote files.
constexpr quint32 FileOpen = 0x80060001u;
constexpr quint32 FileClose = 0x80060002u;
constexpr quint32 FileNotFound = 0x80060003u;
constexpr quint32 FileBadHandle = 0x80060004u;
constexpr quint32 FileIsOpen = 0x80060005u;
constexpr quint32 FileOutsideStorage = 0x80060006u;
constexpr quint32 FileRemove = 0x80060007u;
constexpr quint32 FileRead = 0x80060008u;
constexpr quint32 FileWrite = 0x80060009u;
constexpr quint32 FileMap = 0x8006000Au;
constexpr quint32 FileList = 0x8006000Bu;
constexpr quint32 FilePastEnd = 0x8006000Cu;
constexpr quint32 FileExists = 0x8006000Du;
constexpr quint32 FileSize = 0x8006000Eu;

// Client: transport.
constexpr quint32 Communication = 0x90010001u;
constexpr quint32 Refused = 0x90010002u;
constexpr quint32 ChannelCreate = 0x90010003u;
constexpr quint32 Ping = 0x90010004u;
constexpr quint32 NotConnected = 0x90010005u;
constexpr quint32 InterruptServer = 0x90010006u;
constexpr quint32 NoFreePort = 0x90010007u;
constexpr quint32 StreamBroken = 0x90010008u;
constexpr quint32 VersionRead = 0x90010009u;
constexpr quint32 ConnectFailed = 0x9001000Au;
constexpr quint32 DisconnectFailed = 0x9001000Bu;
constexpr quint32 EyeScanStart = 0x9001000Cu;

// Client: configuration and account files of this computer.
constexpr quint32 ClientCfgRead = 0x90030001u;
constexpr quint32 ClientCfgDamaged = 0x90030002u;
constexpr quint32 ClientCfgWrite = 0x90030003u;
constexpr quint32 AccountsRead = 0x90030004u;
constexpr quint32 AccountsDamaged = 0x90030005u;
constexpr quint32 AccountsWrite = 0x90030006u;

// Client: system update.
constexpr quint32 UpdateFileNotFound = 0x90070001u;
constexpr quint32 UpdateFileNotReadable = 0x90070002u;
constexpr quint32 UpdateFileCorrupted = 0x90070003u;
constexpr quint32 UpdateFileInvalid = 0x90070004u;
constexpr quint32 UpdateFailed = 0x90070005u;

// Client: local and remote files.
constexpr quint32 CreateFolder = 0x90080001u;
constexpr quint32 FolderInfo = 0x90090001u;
constexpr quint32 Download = 0x90090002u;
constexpr quint32 DeleteFile = 0x90090004u;
constexpr quint32 ExpandBus = 0x90090005u;
constexpr quint32 CreateBus = 0x90090006u;
constexpr quint32 SwapBus = 0x90090007u;
constexpr quint32 StreamFile = 0x90090008u;
constexpr quint32 StreamFileAbort = 0x90090009u;
constexpr quint32 UnsafeLocalPath = 0x9009000Au;

}  // namespace DcErr
