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
    ~VirtualDisplay()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(3000);
        }
    }
    // Whether Xvfb and xdotool are installed (scripts/install-deps.sh).
    static bool ToolsInstalled()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
    }
    bool Start()
    {
        for (int number = 90 + int(QCoreApplication::applicationPid() % 50); number < 200; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!server.waitForStarted(5000))
                return false;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (ZarTest::WaitFor([&] { return QFile::exists(socket) || server.state() == QProcess::NotRunning; },
                                 10000) &&
                server.state() == QProcess::Running) {
                name = QStringLiteral(":%1").arg(number);
                return true;
            }
            server.waitForFinished(1000);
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
};
