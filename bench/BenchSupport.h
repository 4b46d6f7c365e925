// What the viewer's benchmarks share: the machine's load, medians, a
// database of many one-bit signals, the action that tells when a queue has
// served what came before it, and a case run in a process of its own (this
// program started again), whose printed lines and peak memory come back.
#pragma once

#include "viewer/model/UserAction.h"
#include "sdf/SdfFileWriter.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfSignalEncoder.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

// An action no handler takes: deleted once offered, after every action
// queued before it.
class Sentinel : public UserAction
{
public:
    explicit Sentinel(std::atomic<bool>* reached) : reached(reached) {}
    ~Sentinel() override { *reached = true; }

private:
    std::atomic<bool>* reached;
};

// Runs the event loop until done holds; false once limitMs have passed.
template <typename Done>
bool Await(Done done, qint64 limitMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Fonts and the viewer's windows need an application, but no screen.
inline void OffscreenUnlessGiven()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QString LoadAverage()
{
    double load[3] = {};
    if (getloadavg(load, 3) != 3)
        return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3").arg(load[0], 0, 'f', 2).arg(load[1], 0, 'f', 2).arg(load[2], 0, 'f', 2);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// A database of count 1-bit signals, each 0 at 0 and 1 at 10: named as a
// VCD import of a SoC's dump names them (/top/m<k>/s<i>, in scopes of 100),
// or with siblings each in a scope of its own beside the others. With a bus
// width, the last of the count is a vector of that many bits instead
// ("/top/wide", all 0 at 0 and alternate bits set at 10; the last row).
inline bool WriteManySignals(const QString& path, int count, bool siblings, int busWidth = 0)
{
    SdfSignalDefinitions definitions;
    const int bits = busWidth > 0 ? count - 1 : count;
    for (int i = 0; i < bits; ++i) {
        SdfSignalDefinition d;
        d.id = i + 1;
        d.kind = 1;
        d.SetWidth(1);
        d.name = siblings ? QStringLiteral("/top/s%1/v").arg(i) : QStringLiteral("/top/m%1/s%2").arg(i / 100).arg(i % 100);
        definitions.Add(d);
    }
    if (busWidth > 0) {
        SdfSignalDefinition d;
        d.id = count;
        d.kind = 2;
        d.SetWidth(busWidth);
        d.name = QStringLiteral("/top/wide");
        definitions.Add(d);
    }
    SdfFileInfo info;
    info.nrOfSamples = 11;
    info.nrOfCaptures = 1;
    info.timeUnitsPerSecond = 1000000000;
    SdfFileWriter writer;
    writer.SetFileName(path);
    writer.SetDefinitions(&definitions);
    writer.SetFileInfo(&info);
    if (writer.Open(false) != 0)
        return false;
    {
        SdfBlockSink sink(&writer);
        const uchar block[] = {0x10, 0x00, 0x1A, 0x01};  // 0 at 0, 1 at 10
        // The bus: the same two entries, of its value bytes each.
        const int busBytes = (busWidth + 7) / 8;
        std::vector<uchar> busBlock;
        busBlock.push_back(0x10);
        busBlock.insert(busBlock.end(), size_t(busBytes), uchar(0x00));
        busBlock.push_back(0x1A);
        busBlock.insert(busBlock.end(), size_t(busBytes), uchar(0x55));
        for (const SdfSignalDefinition* d : definitions.All()) {
            if (d->id == count && busWidth > 0)
                sink.Put(d, 0, 0, 2, busBlock.data(), qint64(busBlock.size()));
            else
                sink.Put(d, 0, 0, 2, block, sizeof block);
        }
    }
    SdfSectionFlags flags;
    flags.SetDefault();
    return SdfWriteSections(writer, flags) == 0;
}

// What a case run in a child process gave.
struct ChildRun
{
    bool ended = false;     // it ended by itself with status 0
    bool timedOut = false;  // it was stopped after the time allowed
    QByteArray out;         // its standard output
    double peakMiB = 0;     // its peak resident memory
};

// Runs this program again with args, its standard output read until it
// ends; stopped (SIGKILL) once it has run for longer than limitS seconds
// (0: no limit).
inline ChildRun RunSelf(const QStringList& args, int limitS = 0)
{
    ChildRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    std::fflush(stdout);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    std::vector<QByteArray> words{self};
    for (const QString& arg : args)
        words.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return run;
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execv(self.constData(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    QElapsedTimer timer;
    timer.start();
    char buffer[4096];
    for (;;) {
        struct pollfd ready = {pipeEnds[0], POLLIN, 0};
        const int waitMs = limitS > 0 ? int(std::max<qint64>(qint64(limitS) * 1000 - timer.elapsed(), 0)) : -1;
        const int polled = poll(&ready, 1, waitMs);
        if (polled == 0) {
            kill(child, SIGKILL);
            run.timedOut = true;
            break;
        }
        if (polled < 0)
            continue;
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.out.append(buffer, int(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) == child)
        run.ended = !run.timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}
