// The per-user cache of synthesised debug cores, one entry per stored core
// under "<app data>/ipcache/<vendor>/<tool version>".
//
// Minimal: it keeps its configuration and root, but stores nothing yet
// (Store reports that nothing was stored).
#pragma once

#include "common/ZarLog.h"

#include <QObject>
#include <QString>

class CfgDBCoreInsertion;
class CfgDBProbesDictionary;
class IPGenShell;

class IPCache : public QObject
{
    Q_OBJECT
public:
    IPCache();

    void SetConfig(CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion);
    // The root folder of the vendor and tool version.
    void SetRoot(const QString& vendor, const QString& version);
    void SetWorkFolder(const QString& folder) { workFolder = folder; }
    const QString& Root() const { return root; }

    // Stores the generated core of the work folder: 0, or a code when
    // nothing was stored.
    virtual int Store();

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type, bool msgBox = false);

protected:
    CfgDBProbesDictionary* probes = nullptr;        // not owned
    CfgDBCoreInsertion* coreInsertion = nullptr;    // not owned
    QString root;
    QString workFolder;
};

class IPCacheXil : public IPCache
{
    Q_OBJECT
public:
    explicit IPCacheXil(IPGenShell* shell);

private:
    IPGenShell* shell;  // not owned
};
