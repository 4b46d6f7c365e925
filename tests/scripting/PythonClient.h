// Runs tests/scripting/python/api_client.py, the Python client of the
// scripting API, with Debian's python3-grpcio, while this thread keeps
// serving the GUI thread's events (the server hands its commands here).
#pragma once

#include "ZarTest.h"

#include <QProcess>

#include <functional>

namespace PythonClient {

// The Debian interpreter with python3-grpcio; another python3 on the path
// (a user's own build) may lack it.
inline QString PythonWithGrpc()
{
    for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import grpc, google.protobuf")});
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

struct PythonRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The arguments follow the port; meanwhile, when given, runs at every turn
// of the wait (to act once the client has got somewhere).
inline PythonRun RunPythonClient(const QStringList& args, const std::function<void()>& meanwhile = {})
{
    PythonRun run;
    const QString python = PythonWithGrpc();
    if (python.isEmpty()) {
        run.err = "no python3 with the grpc module (python3-grpcio)";
        return run;
    }
    QProcess process;
    process.start(python, QStringList{ZarTest::SourceDir() + QStringLiteral("/tests/scripting/python/api_client.py"),
                                      ZarTest::BinaryDir() + QStringLiteral("/tests/scripting/python")} +
                              args);
    run.finished = process.waitForStarted(10000) && ZarTest::WaitFor(
                                                        [&] {
                                                            if (meanwhile)
                                                                meanwhile();
                                                            return process.state() == QProcess::NotRunning;
                                                        },
                                                        90000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

}  // namespace PythonClient
