// The private Vivado in Tcl mode as the IP generation drives it: start,
// the shell's command log, one command and its reply, the Vivado version,
// close. The link itself belongs to the insertion flow, which sits above
// this library: it hands the driver an IPGenShellOf<ShellIntf>, and tests
// may hand a scripted shell.
#pragma once

#include "common/ZarLog.h"

#include <QObject>
#include <QString>

#include <memory>

class IPGenShell : public QObject
{
    Q_OBJECT
public:
    explicit IPGenShell(QObject* parent = nullptr);
    ~IPGenShell() override;

    // Starts Vivado and links to it: 0 or the link's code.
    virtual int Start() = 0;
    // With true opens the shell's command log; 0 or 0x80030406.
    virtual int StartIfRequested(bool requested) = 0;
    // One command; without a reply it returns at once; a null time-out is
    // the link's default (900000 ms), 0 no limit. An empty reply completes
    // the command only when acceptEmptyReply is set.
    virtual int SendCmd(const QString& cmd, QString* reply, const int* timeoutMs = nullptr,
                        bool acceptEmptyReply = false) = 0;
    int SendCmdWithTimeout(const QString& cmd, QString* reply, int timeoutMs)
    {
        return SendCmd(cmd, reply, &timeoutMs, false);
    }
    // The installed Vivado's version ("2022.2"); 0 or the code.
    virtual int CheckVivadoVersion(QString* version) = 0;
    // Ends the shell; always 0.
    virtual int Close() = 0;

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type, bool msgBox = false);
    // Each chunk of Vivado's standard output.
    void VivadoStdOut(QString text);
};

// The IP generation's view of a concrete shell link (ShellIntf of the
// insertion flow), which it owns.
template <class Shell>
class IPGenShellOf : public IPGenShell
{
public:
    explicit IPGenShellOf(QObject* parent = nullptr) : IPGenShell(parent), shell(new Shell(this))
    {
        connect(shell, &Shell::Log, this, [this](const QString& text, quint32 type, bool msgBox) {
            Q_EMIT Log(text, ZarLog::MessageType(type), msgBox);
        });
        connect(shell, &Shell::VivadoStdOut, this, &IPGenShell::VivadoStdOut);
    }

    Shell* Link() const { return shell; }

    int Start() override { return shell->Start(); }
    int StartIfRequested(bool requested) override { return shell->StartIfRequested(requested); }
    int SendCmd(const QString& cmd, QString* reply, const int* timeoutMs = nullptr,
                bool acceptEmptyReply = false) override
    {
        return shell->SendCmd(cmd, reply, timeoutMs, acceptEmptyReply);
    }
    int CheckVivadoVersion(QString* version) override { return shell->CheckVivadoVersion(version); }
    int Close() override { return shell->Close(); }

private:
    Shell* shell;  // owned as a child
};
