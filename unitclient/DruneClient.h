// The unit client facade: the client configuration record, the engine with
// its command queue, and the links to the units the client is connected to.
// Its construction registers the unit and client error texts, so ZarRes
// finds them from then on.
#pragma once

#include "DcRemoteFiles.h"

#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QList>
#include <QMap>

class DcCfgList;
class DcCfgLogicalUnit;
class DcCfgSession;
class DcCmd;
class DcDruneLink;
class DcEngineMain;

class DruneClient : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DruneClient(QObject* parent = nullptr);
    // Ends the engine and its queue thread.
    ~DruneClient() override;

    DcEngineMain* Engine() const { return engine; }
    DcCfgList* Cfg() const { return cfg; }

    // True when the client holds at least one unit link.
    bool IsConnected() const { return !links.isEmpty(); }

    // Stored in the configuration record; no other effect.
    void SetDeleteRemoteProject(bool enable);
    bool DeleteRemoteProject() const;

    // Disconnects the user from the current unit, when connected.
    ZarRes DisconnectCurrent();

    // Sends the capture memory of each capture unit (index to MBytes) of a
    // logical unit of a session to the named unit.
    ZarRes SetLogicalUnitMemConfig(const QString& unitName, const DcCfgSession* session,
                                   const DcCfgLogicalUnit* logicalUnit, const QMap<int, quint32>& memoryConfig);
    // Puts the connection to the current unit into IBERT mode.
    ZarRes RequestIbertMode();

    // The remote file operations on the unit the client is connected to; the
    // link that connects sets their transport.
    DcRemoteFiles& RemoteFiles() { return remoteFiles; }

Q_SIGNALS:
    void DcCmdSignal(DcCmd* cmd);

public Q_SLOTS:
    // Hands the command to the engine's queue.
    void DcCmdSlot(DcCmd* cmd);

private:
    DcCfgList* cfg;
    DcEngineMain* engine;
    QList<DcDruneLink*> links;
    DcRemoteFiles remoteFiles;
};
