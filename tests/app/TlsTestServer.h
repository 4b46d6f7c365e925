// A small HTTPS server on 127.0.0.1 for the version check: it answers every
// GET with one configured response, or stays silent to stand for a stalled
// server. Its certificate is made at test time with openssl, for 127.0.0.1
// only; clients trust it explicitly. It lives on the GUI thread, so the
// client under test must run on another one.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

class TlsTestServer : public QTcpServer
{
public:
    enum Mode {
        Answer,     // TLS, then one response to the request
        Silent,     // accepts the connection and never says anything
        NoResponse  // completes TLS, reads the request and never answers
    };

    // Makes a self-signed certificate and its key in the folder.
    static bool MakeCertificate(const QString& folder, QString* certPath, QString* keyPath, QString* error)
    {
        *certPath = QDir(folder).filePath(QStringLiteral("server-cert.pem"));
        *keyPath = QDir(folder).filePath(QStringLiteral("server-key.pem"));
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", *keyPath, "-out", *certPath,
                       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0) {
            *error = QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString();
            return false;
        }
        return true;
    }

    bool Load(const QString& certPath, const QString& keyPath)
    {
        QFile certFile(certPath), keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(&certFile, QSsl::Pem);
        key = QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem);
        return !certificate.isNull() && !key.isNull();
    }

    bool Listen() { return listen(QHostAddress::LocalHost, 0); }

    QString Url(const QString& path = QStringLiteral("/files/download/ZdVersion.xml")) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    Mode mode = Answer;
    QByteArray status = "200 OK";
    QByteArray body;
    // The request line of every request received.
    QList<QByteArray> requests;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        if (mode == Silent)
            return;
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        auto* received = new QByteArray;
        connect(socket, &QObject::destroyed, [received] { delete received; });
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const int end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            requests << received->left(received->indexOf("\r\n"));
            received->clear();
            if (mode == NoResponse)
                return;
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        socket->startServerEncryption();
    }

private:
    QSslCertificate certificate;
    QSslKey key;
};
