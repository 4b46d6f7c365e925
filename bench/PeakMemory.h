// The peak resident memory of the running process, as the benchmarks print
// it after each step or case.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

// One of the process's memory figures ("VmHWM:", "VmRSS:") in MiB; 0 where
// the system does not tell.
inline double StatusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// In MiB, from the system's high-water mark.
inline double PeakResidentMiB()
{
    return StatusMiB("VmHWM:");
}
