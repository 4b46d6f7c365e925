// The VIO error generator: a Vivado VIO core "vio_err_gen" in the debug
// core project, whose six outputs drive the link error generator of the
// core (run, mode, period, time unit, error length, block select). Runs
// only when the debug switch InsertVioErrGen is on and the IP is not taken
// from the cache; it has no progress item and logs nothing itself.
#pragma once

#include "IpInsertBase.h"

class IPGenShell;

class IPGenVio : public IpInsertBase
{
    Q_OBJECT
public:
    explicit IPGenVio(QObject* parent = nullptr);

    // The source folder becomes "<work folder>/src".
    void SetWorkFolder(const QString& workFolder);
    const QString& SourceFolder() const { return sourceFolder; }

public Q_SLOTS:
    // 0, 0x80030473, or the shell link's code.
    virtual int Run() = 0;

protected:
    QString sourceFolder;
};

class IPGenVioXil : public IPGenVio
{
    Q_OBJECT
public:
    explicit IPGenVioXil(IPGenShell* shell, QObject* parent = nullptr);

    // The Xilinx vendor identifier of Vivado's IP catalogue.
    static QString VendorId() { return QStringLiteral("xilinx.com"); }

    int Run() override;

private:
    IPGenShell* shell;  // not owned
};
