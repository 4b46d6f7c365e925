// The main program's interface to the unit client: it creates the client
// (with its engine and command queue) and forwards its signals, lets the
// main program add handlers to the engine's chain, and offers the files of
// the connected unit as a RemoteFileIntf.
#pragma once

#include "common/RemoteFileIntf.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"

#include <QSemaphore>
#include <QString>

class CfgDB;
class DcCmd;
class DruneClient;
class ZarCmdHandler;

// The part of the unit interface that dialogs, script contexts and the
// export reach without knowing the whole interface.
class DruneIntfBase : public LoggingQObject
{
    Q_OBJECT
public:
    explicit DruneIntfBase(QObject* parent = nullptr);
    ~DruneIntfBase() override;

    DruneClient* Client() const { return druneClient; }

Q_SIGNALS:
    // Progress in per cent of an export that runs on the unit.
    void SdfExportProgress(short progress);

public Q_SLOTS:
    // Runs a unit command through the unit client engine.
    void DcCmdSlot(DcCmd* cmd);

protected:
    DruneClient* druneClient = nullptr;
};

class DruneIntf : public DruneIntfBase, public RemoteFileIntf
{
    Q_OBJECT
public:
    // The main program builds a plain unit client: localServer false.
    DruneIntf(bool localServer, CfgDB* project, QObject* parent = nullptr);
    ~DruneIntf() override;

    CfgDB* Project() const { return project; }

    // Appends a handler to the engine's chain, behind the handlers already
    // there.
    void AddCmdHandler(ZarCmdHandler* handler);
    bool RemoveCmdHandler(ZarCmdHandler* handler);

    // When a unit is connected, disconnects the user from the current unit
    // and waits for it.
    ZarRes DisconnectDrune();
    // Asks the unit client to put the connection into IBERT mode.
    ZarRes RequestIbertMode();

    // Remote files of the connected unit.
    ZarRes Open(const QString& fileName, quint32 openMode, qint32& handle) override;
    ZarRes Close(qint32 handle) override;
    ZarRes IsOpen(qint32 handle, bool& isOpen) override;
    ZarRes Size(const QString& fileName, qint64& size) override;
    ZarRes Exists(const QString& fileName, bool& exists) override;
    ZarRes Remove(const QString& fileName) override;
    ZarRes Read(qint32 handle, char* destination, qint64& count) override;
    ZarRes Write(qint32 handle, const char* data, qint64& count) override;
    ZarRes Map(qint32 handle, qint64 offset, qint64 size, void* destination) override;
    ZarRes ReadChunks(qint32 handle, const RemoteFileChunkList& chunks) override;

    // Waits until the window answered PreCloseConnection (PreCloseConnectionDone)
    // or the time passed; true when it answered.
    bool WaitPreCloseConnectionDone(int timeoutMs);

Q_SIGNALS:
    void DruneConnected(bool connected);
    void SessionConnected(bool connected);
    void SendProjectFile(QString fileName, bool* done);
    // Sent before a connection closes; the interface waits for
    // PreCloseConnectionDone before it closes it.
    void PreCloseConnection(QString serialNr);
    // The unit side asks the application to close.
    void ReqAppClose();

public Q_SLOTS:
    void PreCloseConnectionDone();

private:
    bool localServer;
    CfgDB* project;
    QSemaphore preCloseDone;
};
