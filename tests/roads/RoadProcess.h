// Real processes for the road tests: a program or script started in a
// process group of its own, so that whatever it starts can be found (and,
// when the test is over, ended) through the group.
#pragma once

#include "ZarTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <signal.h>

namespace RoadProcess {

// The ids of the live processes of a process group (zombies left out).
inline QList<qint64> ProcessesInGroup(qint64 group)
{
    QList<qint64> ids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isNumber = false;
        const qint64 id = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks and
        // parentheses, so the fields are counted from the last ')'.
        const QByteArray stat = file.readAll();
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(0) != "Z" && fields.at(2).toLongLong() == group)
            ids.append(id);
    }
    return ids;
}

// Starts the program as the leader of a new process group (setsid), with
// both output channels merged.
inline void StartInOwnGroup(QProcess& process, const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("setsid"), QStringList{program} + arguments);
}

// Ends the whole group at once and waits for its leader.
inline void KillGroup(QProcess& process)
{
    const qint64 group = process.processId();
    if (group > 0)
        ::kill(pid_t(-group), SIGKILL);
    process.waitForFinished(10000);
}

// A port on 127.0.0.1 that nothing listens on at the moment.
inline quint16 FreePort()
{
    QTcpServer server;
    return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

}  // namespace RoadProcess
