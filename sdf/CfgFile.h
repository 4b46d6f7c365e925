// Handle of the wave configuration file (.cfg) that belongs beside a signal
// database file. The access object creates one per open file; the viewer's
// configuration reader works on it. It lives here, below the viewer, because
// the access object creates it.
#pragma once

#include <QString>

class RemoteFileIntf;

class CfgFile
{
public:
    virtual ~CfgFile();
    // A handle on the same file.
    virtual CfgFile* Clone() const = 0;

    QString FileName() const { return fileName; }
    void SetFileName(const QString& name) { fileName = name; }

private:
    QString fileName;
};

class CfgFileLocal : public CfgFile
{
public:
    CfgFile* Clone() const override
    {
        auto* clone = new CfgFileLocal;
        clone->SetFileName(FileName());
        return clone;
    }
};

// A configuration file in the unit's storage (unit interface not owned).
class CfgFileRemote : public CfgFile
{
public:
    explicit CfgFileRemote(RemoteFileIntf* unit = nullptr) : unit(unit) {}
    CfgFile* Clone() const override
    {
        auto* clone = new CfgFileRemote(unit);
        clone->SetFileName(FileName());
        return clone;
    }

    RemoteFileIntf* Unit() const { return unit; }
    void SetUnit(RemoteFileIntf* remote) { unit = remote; }

private:
    RemoteFileIntf* unit = nullptr;
};
