// A program run in a process of its own, its output to /dev/null, timed and
// with its peak memory, as the benchmarks that compare converters run them.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

// One converter run in a process of its own.
struct Measured
{
    bool ok = false;
    double seconds = 0;
    double peakMiB = 0;
};

// Where GNU time writes the peak memory of a measured program, when it is
// installed: the peak a process started from this one reports counts this
// one's memory from before it ran its program (the dumps it wrote), time's
// is only its own.
struct ProcessMeasure
{
    QString timeTool;  // GNU time, or empty
    QString peakFile;  // where it writes the peak

    Measured Run(const QString& program, const QStringList& arguments) const;
};

inline Measured ProcessMeasure::Run(const QString& program, const QStringList& arguments) const
{
    std::vector<QByteArray> words;
    if (!timeTool.isEmpty()) {
        for (const QString& word : {timeTool, QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), peakFile,
                                    QStringLiteral("--")})
            words.push_back(QFile::encodeName(word));
    }
    words.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child < 0)
        return {};
    if (child == 0) {
        // Only its errors reach the terminal.
        if (FILE* devnull = std::fopen("/dev/null", "w"))
            dup2(fileno(devnull), STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    if (wait4(child, &status, 0, &usage) != child)
        return {};
    Measured m;
    m.seconds = double(timer.nsecsElapsed()) / 1e9;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.peakMiB = double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    if (!timeTool.isEmpty()) {
        QFile peak(peakFile);
        bool read = false;
        const double kib = peak.open(QIODevice::ReadOnly) ? peak.readAll().trimmed().split('\n').last().toDouble(&read) : 0;
        if (read)
            m.peakMiB = kib / 1024.0;
    }
    return m;
}
