// A long list's database and its layout, for the cases of a close that
// comes while the viewer still reads the layout: the layout made, the read
// seen under way from outside the viewer, and the layout compared after.
#pragma once

#include "ScratchFiles.h"

#include "bench/BenchSupport.h"
#include "sdf/SdfIntf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>

// A database of many one-bit signals (/top/m<k>/s<i>, as a SoC dump's are
// named), and beside it the layout the viewer writes for it, a row for each
// signal: at a few 10^5 rows its read takes a second and more, long enough
// for a close to come while it runs.
struct LongLayout
{
    static constexpr int Rows = 300000;

    // The database at that path (its folder made when missing).
    explicit LongLayout(const QString& path) : database(path), cfg(SdfIntf::WaveConfigPath(path))
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!WriteManySignals(database, Rows, false))
            return;
        layout = "<!DOCTYPE SdbCfg>\n<Root>\n <Global ShortSignalNames=\"0\"/>\n";
        layout.reserve(Rows * 48 + 64);
        for (int i = 0; i < Rows; ++i)
            layout += " <Wave Name=\"/top/m" + QByteArray::number(i / 100) + "/s" + QByteArray::number(i % 100) +
                      "\" SignalId=\"" + QByteArray::number(i + 1) + "\"/>\n";
        layout += "</Root>\n";
        made = WriteFile(cfg, layout);
    }
    // The layout as it was made, byte for byte, and nothing set aside.
    bool Untouched() const { return ReadFile(cfg) == layout && !QFile::exists(cfg + QStringLiteral(".bad")); }

    QString database;
    QString cfg;
    QByteArray layout;
    bool made = false;
};

// Where the process stands in its read of the file: the offset of the
// descriptor it holds open on it, -1 while it holds none. A read under way
// is one that has begun (more than 0) on a file still open.
inline qint64 ReadOffset(qint64 pid, const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (file.isEmpty() || QFile::symLinkTarget(descriptors.filePath(fd)) != file)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("pos:"))
                return line.mid(4).trimmed().toLongLong();
    }
    return -1;
}

// Does act once this process's read of the layout is seen under way. A timer
// of the window's thread looks, so it acts also while that thread waits for
// the viewer, serving its events.
class WhenLayoutReadUnderWay
{
public:
    WhenLayoutReadUnderWay(const QString& cfg, std::function<void()> act)
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this, cfg, act = std::move(act)] {
            if (ReadOffset(QCoreApplication::applicationPid(), cfg) <= 0)
                return;
            timer.stop();
            done = true;
            act();
        });
    }
    void Start() { timer.start(); }
    bool Done() const { return done; }

private:
    QTimer timer;
    bool done = false;
};
