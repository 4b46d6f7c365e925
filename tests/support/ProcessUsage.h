// What a process of a test holds, as the system counts it: for the tests
// that check that a flood's descriptors and memory come back.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace ZarTest {

// The descriptors the process holds.
inline int DescriptorsOf(qint64 pid)
{
    return QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

// Its resident memory (VmRSS) in bytes, -1 where it cannot be read.
inline qint64 ResidentBytesOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

}  // namespace ZarTest
