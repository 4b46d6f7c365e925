// A user whom file permissions bound, for the cases of a file the user may
// not read: the tests run as root, which permissions do not stop, so such a
// program is started in a user namespace of its own (unshare --user), where
// root's files are another user's and a file of mode 000 does not open.
#pragma once

#include <QDir>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

namespace ZarTest {

// Whether a program can be started that way here: always by a user other
// than root; by root when a user namespace can be made.
inline bool CanRunUnprivileged()
{
    if (::geteuid() != 0)
        return true;
    static const bool can = [] {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("true")});
        return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return can;
}

// The program and arguments that start program that way (unchanged for a
// user other than root).
inline QPair<QString, QStringList> Unprivileged(const QString& program, const QStringList& arguments)
{
    if (::geteuid() != 0)
        return {program, arguments};
    return {QStringLiteral("unshare"), QStringList{QStringLiteral("--user"), program} + arguments};
}

// Puts at path a file that this process may not read, for the cases a test
// runs in its own process: a file of mode 000 for a user other than root;
// for root, whom no mode stops, a link to a file of the system's that only
// takes writes (a kernel setting of mode 0200, which refuses root's reads
// too). False when none can be made here.
inline bool MakeUnreadable(const QString& path)
{
    if (::geteuid() != 0) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("kept from its reader\n") < 0)
            return false;
        file.close();
        return QFile::setPermissions(path, QFileDevice::Permissions());
    }
    for (const char* candidate : {"/proc/sys/vm/compact_memory", "/proc/sys/net/ipv4/route/flush",
                                  "/proc/sys/vm/drop_caches"}) {
        QFile probe(QString::fromLatin1(candidate));
        if (probe.exists() && !probe.open(QIODevice::ReadOnly) && probe.error() == QFileDevice::OpenError)
            return QFile::link(probe.fileName(), path);
    }
    return false;
}

// A folder below the system's temporary folder that such a program reaches
// (every user may read and search it; the test's scratch folder is root's
// alone), removed with the object.
class ReachableFolder
{
public:
    ReachableFolder() : folder(QDir::tempPath() + QStringLiteral("/zartest-reach-XXXXXX"))
    {
        if (folder.isValid())
            QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther);
    }
    bool IsValid() const { return folder.isValid(); }
    QString Path() const { return folder.path(); }

private:
    QTemporaryDir folder;
};

}  // namespace ZarTest
