// A private X server for tests that drive a real program's windows (with
// xdotool): Xvfb on the first free display number from about 90 up.
#pragma once

#include "ZarTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

struct VirtualDisplay
{
    ~VirtualDisplay() { Stop(); }
    // Whether Xvfb and xdotool are installed (scripts/install-deps.sh).
    static bool ToolsInstalled()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
    }
    bool Start()
    {
        for (int number = 90 + int(QCoreApplication::applicationPid() % 50); number < 200; ++number) {
            if (QFile::exists(LockFile(number)))
                continue;
            if (StartServer(number))
                return true;
            Stop();
        }
        return false;
    }
    // The environment of a program shown on this display.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
    // Runs xdotool with the arguments on this display; false when it failed
    // (a search that finds nothing fails too).
    bool Tool(const QStringList& arguments, QString* output = nullptr) const
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
        return true;
    }

    QProcess server;
    QString name;

private:
    static QString LockFile(int number) { return QStringLiteral("/tmp/.X%1-lock").arg(number); }

    bool StartServer(int number)
    {
        // Without -noreset the server resets whenever its last client leaves
        // (a program of one case, xdotool), and a client that connects
        // during the reset is refused.
        server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                             QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                             QStringLiteral("-noreset")});
        if (!server.waitForStarted(10000))
            return false;
        // The display is ours once its lock file names our server: a server
        // that loses the number to another one started at the same moment
        // ends, and the other one's socket must not be taken for ours.
        const auto lockedByUs = [&] {
            QFile lock(LockFile(number));
            return lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == server.processId();
        };
        if (!ZarTest::WaitFor([&] { return lockedByUs() || server.state() == QProcess::NotRunning; }, 30000) ||
            server.state() != QProcess::Running)
            return false;
        name = QStringLiteral(":%1").arg(number);
        // And it serves once a client gets in.
        return ZarTest::WaitFor(
                   [&] { return server.state() == QProcess::NotRunning || Tool({QStringLiteral("getdisplaygeometry")}); },
                   30000) &&
               server.state() == QProcess::Running;
    }
    void Stop()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(3000)) {
                server.kill();
                server.waitForFinished(3000);
            }
        }
        name.clear();
    }
};
