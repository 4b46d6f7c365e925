// Stands in for a unit-client program or fusion tool that Halvern starts
// locally: it writes the text of ZAR_TEST_HANDSHAKE_TEXT to the local socket
// named by its "-python_uuid:" argument, or by the argument after
// "--console_uuid" (or, when only ZAR_TEST_HANDSHAKE_FILE is set, the
// content of that file, a relative name read in the working folder);
// without either it never connects and waits to be ended.

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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
    return 0;
}
