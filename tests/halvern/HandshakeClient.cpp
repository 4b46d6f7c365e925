// Stands in for a unit-client program or fusion tool that Halvern starts
// locally: it writes the text of ZAR_TEST_HANDSHAKE_TEXT to the local socket
// named by its "-python_uuid:" argument, or by the argument after
// "--console_uuid" (or, when only ZAR_TEST_HANDSHAKE_FILE is set, the
// content of that file, a relative name read in the working folder);
// without either it never connects and waits to be ended. It writes its
// process id to the file ZAR_TEST_HANDSHAKE_PID_FILE names, and with
// ZAR_TEST_HANDSHAKE_STAY it stays after the handshake until it is ended
// ("stay") or killed ("ignore-signals": it ignores SIGTERM and SIGINT).
// To the file ZAR_TEST_HANDSHAKE_SEEN_FILE names it writes what it was
// given: its arguments on the first line (joined by blanks), the caller
// uuid handed over in its environment (ZAR_CALLER_UUID) on the second.

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray stay = qgetenv("ZAR_TEST_HANDSHAKE_STAY");
    if (stay == "ignore-signals") {
        ::signal(SIGTERM, SIG_IGN);
        ::signal(SIGINT, SIG_IGN);
    }
    const QString pidFile = qEnvironmentVariable("ZAR_TEST_HANDSHAKE_PID_FILE");
    if (!pidFile.isEmpty()) {
        QFile file(pidFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(QCoreApplication::applicationPid()));
    }
    const QString seenFile = qEnvironmentVariable("ZAR_TEST_HANDSHAKE_SEEN_FILE");
    if (!seenFile.isEmpty()) {
        QFile file(seenFile);
        if (file.open(QIODevice::WriteOnly))
            file.write(app.arguments().mid(1).join(QLatin1Char(' ')).toUtf8() + '\n' + qgetenv("ZAR_CALLER_UUID") +
                       '\n');
    }
    QByteArray text = qgetenv("ZAR_TEST_HANDSHAKE_TEXT");
    const QString textFile = qEnvironmentVariable("ZAR_TEST_HANDSHAKE_FILE");
    if (text.isEmpty() && !textFile.isEmpty()) {
        QFile file(textFile);
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
    }
    QString name;
    const QStringList arguments = app.arguments();
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String("-python_uuid:")))
            name = arguments[i].mid(int(qstrlen("-python_uuid:")));
        else if (arguments[i] == QLatin1String("--console_uuid") && i + 1 < arguments.size())
            name = arguments[i + 1];
    }
    if (text.isEmpty() || name.isEmpty()) {
        QThread::sleep(60);
        return 0;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(5000))
        return 1;
    socket.write(text);
    socket.waitForBytesWritten(5000);
    socket.disconnectFromServer();
    while (!stay.isEmpty())
        ::pause();
    return 0;
}
