// The peak resident memory of the running process, as the benchmarks print
// it after each step or case.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// In MiB, from the system's high-water mark (VmHWM); 0 where the system
// does not tell.
inline double PeakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}
