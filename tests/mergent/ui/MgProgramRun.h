// Runs the real Mergent program (offscreen) and keeps what it printed and
// how it ended, and writes the fusion configurations the runs read.
#pragma once

#include "../MgTestUtil.h"
#include "ZarTest.h"

#include "mergent/MgConfigFile.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

namespace MgProgramRun {

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Both, for a failure message.
    QByteArray Both() const { return out + "\n--- error output ---\n" + err; }
};

// Starts the Mergent program in process. fileSizeLimit > 0: it runs under
// that file size limit (prlimit), with the signal a write past it raises
// ignored, so that the write fails as on a full disk.
inline void StartMergent(QProcess& process, const QStringList& args, qint64 fileSizeLimit = 0)
{
    const QString program = ZarTest::BinaryDir() + QStringLiteral("/bin/Mergent");
    if (fileSizeLimit > 0)
        process.start(QStringLiteral("prlimit"),
                      QStringList{QStringLiteral("--fsize=%1").arg(fileSizeLimit), QStringLiteral("--"),
                                  QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                  QStringLiteral("trap '' XFSZ; exec \"$0\" \"$@\""), program} +
                          args);
    else
        process.start(program, args);
}

// Runs the program to its end (fileSizeLimit as for StartMergent). With a
// home, its HOME and settings folders lie there (the test's own otherwise).
inline Run RunMergent(const QStringList& args, const QString& workingDir = QString(), qint64 fileSizeLimit = 0,
                      const QString& home = QString())
{
    Run run;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    }
    process.setProcessEnvironment(env);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    StartMergent(process, args, fileSizeLimit);
    run.finished = process.waitForStarted(10000) && process.waitForFinished(60000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The two captures the program's tests fuse, both triggered at sample 10:
// unitA, 1000 samples of an 8-bit counter "cnt" (cross-trigger counter
// 1000), and unitB, 800 samples of "data", 12 bits counting by three
// (counter 1100), in folder. Their raw data info files; empty when they
// could not be written.
struct TwoCaptures
{
    QString a;
    QString b;
};
inline TwoCaptures WriteTwoCaptures(const QString& folder)
{
    using namespace MgTestUtil;
    RawCapturePlan a;
    a.signalList = {{QStringLiteral("cnt"), 8, 0}};
    a.samplesPerCapture = 1000;
    a.triggerPosition = 10;
    QByteArray recordsA;
    for (int n = 0; n < 1000; ++n)
        recordsA += char(n & 0xFF), recordsA += char(0);
    RawCapturePlan b;
    b.signalList = {{QStringLiteral("data"), 12, 0}};
    b.samplesPerCapture = 800;
    b.triggerPosition = 10;
    QByteArray recordsB;
    for (int n = 0; n < 800; ++n)
        recordsB += char((n * 3) & 0xFF), recordsB += char(((n * 3) >> 8) & 0x0F);
    return {WriteCapture(folder + QStringLiteral("/unitA"), a, recordsA, 1000),
            WriteCapture(folder + QStringLiteral("/unitB"), b, recordsB, 1100)};
}

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An input of a configuration: the tab's id, title and file, its label
// with the prefix on.
inline MgInputConfig Input(quint32 id, const QString& rawInfoPath, const QString& label)
{
    MgInputConfig input;
    input.id = id;
    input.title = QStringLiteral("File %1").arg(id - 1);
    input.rawInfoPath = rawInfoPath;
    input.label = label;
    input.prefixSignals = true;
    return input;
}

// Both captures of WriteTwoCaptures fused into output (a raw pair when it
// ends ".rawd"), both signals, labels A and B, without cross-triggering.
inline MgConfig BothFused(const TwoCaptures& captures, const QString& output, bool alignOnClocks = false)
{
    MgConfig config;
    config.inputs << Input(2, captures.a, QStringLiteral("A")) << Input(3, captures.b, QStringLiteral("B"));
    config.output.fileName = output;
    config.output.format =
        output.endsWith(QLatin1String(".rawd")) ? MgOutputFileConfig::RawFilePair : MgOutputFileConfig::SdfFile;
    config.output.alignOnClocks = alignOnClocks;
    config.output.useCrossTriggering = false;
    config.output.signalList << MgOutputSignalConfig{QStringLiteral("cnt"), 8, 0, 2}
                             << MgOutputSignalConfig{QStringLiteral("data"), 12, 0, 3};
    return config;
}

inline QString Write(const QString& path, const MgConfig& config)
{
    return MgConfigFile::WriteFile(path, config).HasError() ? QString() : path;
}

}  // namespace MgProgramRun
