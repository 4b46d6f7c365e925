// The handshake of a program that Halvern starts on this PC (a unit client
// or the fusion tool): it is given the name of a local socket (a fresh
// uuid), connects to it and writes back the port it serves on. The uuid its
// callers must name is another one, handed over in its environment: the
// socket's name is no secret (every account sees the socket and the command
// line that names it).
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QLocalServer;

class HLocalHandshake
{
public:
    // Listens under a fresh name at once.
    HLocalHandshake();
    ~HLocalHandshake();
    HLocalHandshake(const HLocalHandshake&) = delete;
    HLocalHandshake& operator=(const HLocalHandshake&) = delete;

    // The uuid without braces (36 characters).
    QString Name() const { return name; }
    // The uuid every call to the started program names.
    QString Caller() const { return caller.toString(QUuid::WithoutBraces); }
    // This process's environment with the caller uuid handed over, for the
    // program to be started.
    QProcessEnvironment Environment() const;
    // Serves this thread's events in 10 ms steps until the port arrives;
    // -1 after timeoutMs or once stop() is true.
    qint64 WaitForPort(int timeoutMs, const std::function<bool()>& stop = {});

    // The port a handshake text names: 0 when it is no number.
    static quint32 PortFromText(const QByteArray& text);

private:
    QString name;
    QUuid caller;
    std::unique_ptr<QLocalServer> server;
    qint64 port = -1;
};

// The program name beside this program ("Vantor", "Mergent", with ".exe" on
// Windows), or the path the environment variable gives (tests).
QString HProgramBeside(const QString& name, const char* overrideVariable);
