// The IP generation driver: turns one project configuration into a
// synthesised debug IP. It owns a private Vivado shell link and the steps
// that share it, builds the run as a list of stages for the family and the
// cache hit (IPGenPipeline), runs them until the first failure or a cancel,
// and always closes what it opened.
//
// The insertion run creates one driver per run on its thread, then calls:
// SetConfiguration, SetVivadoIntf, SetWorkFolder, ReadToolVersion, its own
// cache lookup, Generate (true after a cache hit), IsStoredInCache. Cancel
// may come from the GUI thread at any time; it only sets flags that the run
// tests between stages, so a Vivado command in progress finishes.
#pragma once

#include "IpInsertBase.h"

#include <QStringList>

#include <atomic>
#include <memory>

class CfgDB;
class CfgDBCaptureUnits;
class CfgDBCoreInsertion;
class CfgDBLinkSettings;
class IPCache;
class IPCacheXil;
class IPGenMemoriesXil;
class IPGenPipeline;
class IPGenProjectXil;
class IPGenRunSynthesisXil;
class IPGenShell;
class IPGenTransceiversXil;
class IPGenUserDesign;
class IPGenVhdlXil;
class IPGenVioXil;

class IPGen : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGen(QObject* parent = nullptr);
    ~IPGen() override;

    bool VioErrorGenerator() const { return vioErrorGenerator; }

public Q_SLOTS:
    // Keeps the core-insertion section, its link settings and capture
    // units, and configures the steps.
    virtual void SetConfiguration(CfgDB* configuration);
    // Item 11: the vendor ("AMD") and the Vivado version; 0 or a code.
    virtual int ReadToolVersion(QString* vendor, QString* version) = 0;
    // The whole generation; 0 or the first failing code.
    virtual int Generate(bool cacheHit) = 0;
    virtual void Cancel(bool flag) = 0;

protected:
    CfgDB* configuration = nullptr;             // not owned
    CfgDBCoreInsertion* coreInsertion = nullptr;  // not owned
    CfgDBLinkSettings* linkSettings = nullptr;  // not owned
    CfgDBCaptureUnits* captureUnits = nullptr;  // not owned

    // Created by IPGenXil, in this order.
    std::unique_ptr<IPGenVhdlXil> vhdl;
    std::unique_ptr<IPGenProjectXil> project;
    std::unique_ptr<IPGenMemoriesXil> memories;
    std::unique_ptr<IPGenTransceiversXil> transceivers;
    std::unique_ptr<IPGenVioXil> vio;
    std::unique_ptr<IPGenRunSynthesisXil> synthesis;
    std::unique_ptr<IPCacheXil> cache;

    bool vioErrorGenerator = false;
    bool storedInCache = false;
};

class IPGenXil : public IPGen
{
    Q_OBJECT
public:
    // Takes the shell link (the insertion flow gives IPGenShellOf<ShellIntf>).
    explicit IPGenXil(std::unique_ptr<IPGenShell> shell, QObject* parent = nullptr);
    // Releases the shell link, then the steps.
    ~IPGenXil() override;

    void SetWorkFolder(const QString& folder);
    void SetVivadoIntf(IPGenUserDesign* userDesign);
    // The debug switches file of the run (the program folder's DbgCfg.ini
    // unless set): the VIO switch, StartGui and ZipFileName are read there.
    void SetDebugSwitchesFile(const QString& path);

    void SetConfiguration(CfgDB* configuration) override;
    int ReadToolVersion(QString* vendor, QString* version) override;
    int Generate(bool cacheHit) override;
    void Cancel(bool flag) override;

    bool IsStoredInCache() const { return storedInCache; }
    bool IsRunning() const { return running; }
    // The stages of the last Generate that ran, in order.
    const QStringList& LastStages() const { return lastStages; }

    IPGenShell* Shell() const { return shell.get(); }
    IPGenVhdlXil* Vhdl() const { return vhdl.get(); }
    IPCache* Cache() const;

private:
    // The stages of one generation.
    IPGenPipeline BuildPipeline(bool cacheHit);
    int CheckInputs();
    int StartShell();
    int CreateProject(bool ioProject);
    int CloseProjectIfOpen();
    int CloseShell();
    // The constraints of the core's top level that synthesis writes.
    QString CoreConstraintsFile() const;
    // Marks the item skipped; 0.
    int Skip(int item);
    // Connects a step's signals to the driver's.
    void Forward(IpInsertBase* step);

    std::unique_ptr<IPGenShell> shell;
    bool shellStarted = false;
    bool projectOpen = false;
    bool running = false;
    std::atomic<bool> cancelled{false};
    QStringList lastStages;
};
