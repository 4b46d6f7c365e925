// The Vivado project in which the debug IP is configured and generated:
// created in memory for a part, saved into the work folder, and closed
// again. The driver uses one step twice for UltraScale, UltraScale+ and
// Versal parts: first for the I/O project in which the part's transceiver
// sites are looked up (item 13), then for the debug core project (item 15).
#pragma once

#include "IpInsertBase.h"

class IPGenShell;

class IPGenProject : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenProject(QObject* parent = nullptr);

    // "Zarnith_PRJ"
    static QString ProjectName();

    void SetPartName(const QString& part) { partName = part; }
    const QString& PartName() const { return partName; }
    void SetProjectFolder(const QString& folder) { projectFolder = folder; }
    const QString& ProjectFolder() const { return projectFolder; }
    // Selects the progress item: 13 for the I/O project, 15 otherwise.
    void SetIoProject(bool flag) { ioProject = flag; }
    bool IoProject() const { return ioProject; }

    // The debug switches file read for StartGui (the program folder's
    // DbgCfg.ini unless set).
    void SetDebugSwitchesFile(const QString& path) { debugSwitchesFile = path; }
    const QString& DebugSwitchesFile() const { return debugSwitchesFile; }

public Q_SLOTS:
    // 0, the shell link's code, or 0x80010405 when Vivado answered other
    // than with the project's name.
    virtual int CreateProject() = 0;
    // The shell link's code.
    virtual int CloseProject() = 0;

protected:
    QString partName;
    const QString projectName;
    QString projectFolder;
    bool ioProject = false;
    QString debugSwitchesFile;
};

class IPGenProjectXil : public IPGenProject
{
    Q_OBJECT
public:
    explicit IPGenProjectXil(IPGenShell* shell, QObject* parent = nullptr);

    int CreateProject() override;
    int CloseProject() override;

private:
    // The StartGui debug switch: starts the Vivado GUI and waits.
    void StartGuiIfRequested();

    IPGenShell* shell;  // not owned
};
