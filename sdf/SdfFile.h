// Names a signal database file: on the local disk or in the unit's storage.
#pragma once

#include <QString>

class RemoteFileIntf;

class SdfFile
{
public:
    SdfFile() = default;
    explicit SdfFile(const QString& fileName) : fileName(fileName) {}
    SdfFile(const SdfFile& other) = default;
    virtual ~SdfFile();
    virtual SdfFile* Clone() const { return new SdfFile(*this); }

    QString FileName() const { return fileName; }
    void SetFileName(const QString& name) { fileName = name; }

private:
    QString fileName;
};

class SdfFileLocal : public SdfFile
{
public:
    SdfFileLocal() = default;
    explicit SdfFileLocal(const QString& fileName) : SdfFile(fileName) {}
    SdfFileLocal(const SdfFile& other) : SdfFile(other) {}
    SdfFile* Clone() const override { return new SdfFileLocal(*this); }
};

// A file in the unit's storage, read through the unit's file operations
// (not owned).
class SdfFileRemote : public SdfFile
{
public:
    SdfFileRemote() = default;
    explicit SdfFileRemote(const QString& fileName, RemoteFileIntf* unit = nullptr)
        : SdfFile(fileName), unit(unit)
    {
    }
    SdfFileRemote(const SdfFile& other) : SdfFile(other) {}
    SdfFile* Clone() const override { return new SdfFileRemote(*this); }

    RemoteFileIntf* Unit() const { return unit; }
    void SetUnit(RemoteFileIntf* remote) { unit = remote; }

private:
    RemoteFileIntf* unit = nullptr;
};
