// The datagrams between the program and the Vivado-side application: a
// header (protocol identifier and message type) and a body per type, in
// Qt's data-stream form (Qt 5.15, big-endian).
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QStringList>
#include <QUuid>

#include <memory>

class VivadoDatagram
{
public:
    enum Type : qint32 {
        Query = 0,
        RaiseWindow = 1,
        LinkToVivado = 2,
        Closing = 3,
        Announcement = 128,
        RaiseWindowAck = 129,
        LinkToVivadoAck = 130,
        Reserved131 = 131,
    };

    // 0: the program's side; 1: the Vivado-side application.
    explicit VivadoDatagram(int role);
    ~VivadoDatagram();

    static const QString ProtocolId;
    // The word that opens the body of an announcement.
    static constexpr qint32 AnnouncementWord = 0x00101001;

    // Starts decoding a datagram: 0 when the identifier matches, else
    // 0x80000001; valid tells whether the type is one this role receives.
    int ReadHeader(const QByteArray* datagram, qint32* type, bool* valid);
    bool ReadQuery(qint64* pid, QString* address, QString* hostName, QUuid* id);
    // The body of types 1, 3 and 129.
    bool ReadTarget(qint64* pid, QString* address);
    // A count larger than the data present ends the list where the data end.
    bool ReadLinkRequest(qint64* pid, QString* address, QStringList* addresses, qint32* port);
    bool ReadLinkAck(qint64* pid, QString* address, bool* success);
    bool ReadAnnouncement(QString* project, qint64* pid, QString* address, QString* hostName, QUuid* id);
    void DeleteStream();

    static void WriteClosing(QByteArray* out, qint64 pid, const QString& address);
    static void WriteRaiseAck(QByteArray* out, qint64 pid, const QString& address);
    static void WriteLinkAck(QByteArray* out, qint64 pid, const QString& address, bool success);
    static void WriteAnnouncement(QByteArray* out, const QString& project, qint64 pid, const QString& address,
                                  const QString& hostName, const QUuid& id);
    // The other side's requests (for tests and the stand-in application).
    static void WriteQuery(QByteArray* out, qint64 pid, const QString& address, const QString& hostName,
                           const QUuid& id);
    static void WriteRaise(QByteArray* out, qint64 pid, const QString& address);
    static void WriteLinkRequest(QByteArray* out, qint64 pid, const QString& address, const QStringList& addresses,
                                 qint32 port);

private:
    int role;
    std::unique_ptr<QByteArray> buffer;
    std::unique_ptr<QDataStream> stream;
};
