// The memory step (item 17): the capture memories, pointer FIFOs and message
// buffers are HDL of the archive; what this step writes is the
// identification ROM file "zri_ipir.mem" in the source folder. Skipped when
// the IP comes from the cache.
#pragma once

#include "IPGenIdRom.h"
#include "IpInsertBase.h"

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBDownstream;
class CfgDBLinkSettings;
class CfgDBRefClock;
class CfgDBRunInsertion;
class CfgDBUpstream;
class IPCache;
class IPGenShell;

class IPGenMemories : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenMemories(QObject* parent = nullptr);

    // Keeps the link settings, their records, the capture units, the
    // run-insertion section and the cache (none owned).
    void SetConfiguration(CfgDB* configuration, IPCache* cache);
    const QString& SourceFolder() const { return sourceFolder; }
    IPGenIdRom& IdRom() { return idRom; }

public Q_SLOTS:
    // The source folder becomes "<work folder>/src".
    virtual void SetWorkFolder(QString workFolder);
    // Item 17; 0 or the ROM file's code.
    virtual int Run();
    // Writes "zri_ipir.mem" into the source folder; 0 or 0x80030410.
    virtual int WriteIdRom() = 0;

protected:
    CfgDBLinkSettings* linkSettings = nullptr;
    CfgDBDownstream* downstream = nullptr;
    CfgDBUpstream* upstream = nullptr;
    CfgDBRefClock* refClock = nullptr;
    CfgDBCaptureUnits* captureUnits = nullptr;
    CfgDBRunInsertion* runInsertion = nullptr;
    IPGenIdRom idRom;
    IPCache* cache = nullptr;
    QString sourceFolder;
};

class IPGenMemoriesXil : public IPGenMemories
{
    Q_OBJECT
public:
    explicit IPGenMemoriesXil(IPGenShell* shell, QObject* parent = nullptr);

    int WriteIdRom() override;

private:
    IPGenShell* shell;  // not owned
};
