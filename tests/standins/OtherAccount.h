// Another local account acting on the unit's machine: shell commands run as
// uid and gid 65534 (no supplementary groups) through setpriv, which only
// root may do. The stand-in's tests of its storage use it to lay out what
// another account can make in a shared folder, and to read or lock what it
// can open.
#pragma once

#include "tests/support/ZarTest.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace OtherAccount {

constexpr uint Uid = 65534;

// The permission bits of an entry as it stands (a link itself, not what
// it leads to), which decide what the account may do with it; -1 when
// there is none.
inline int ModeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Whether the test may act as that account here.
inline bool Available()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

inline QStringList Arguments(const QString& shell)
{
    return {QStringLiteral("--reuid=%1").arg(Uid), QStringLiteral("--regid=%1").arg(Uid),
            QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"), shell};
}

// Runs the shell command as the other account, in the folder, to its end:
// its exit code (what it printed in out), or -1 when it did not run.
inline int Run(const QString& folder, const QString& shell, QByteArray* out = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("setpriv"), Arguments(shell));
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = process.readAll();
    return process.exitCode();
}

// A command of the other account that goes on while the test acts (holding
// a lock): it prints "ready" once it stands, and ends with its input.
class Holding
{
public:
    Holding(const QString& folder, const QString& shell)
    {
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("setpriv"), Arguments(shell));
    }
    ~Holding()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(10000);
    }
    // Whether it printed "ready" (within a generous time).
    bool Ready()
    {
        return ZarTest::WaitFor(
            [this] {
                process.waitForReadyRead(100);
                seen += process.readAll();
                return seen.contains("ready") || process.state() == QProcess::NotRunning;
            },
            30000)
               && seen.contains("ready");
    }
    QByteArray Output() { return seen += process.readAll(); }

private:
    QProcess process;
    QByteArray seen;
};

}  // namespace OtherAccount
