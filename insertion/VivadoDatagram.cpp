#include "VivadoDatagram.h"

const QString VivadoDatagram::ProtocolId = QStringLiteral("cac9be7e-9aac-46e1-9676-c7082608d6a1");

namespace {

QDataStream* Writer(QByteArray* out, qint32 type)
{
    out->clear();
    auto* stream = new QDataStream(out, QIODevice::WriteOnly);
    stream->setVersion(QDataStream::Qt_5_15);
    stream->setByteOrder(QDataStream::BigEndian);
    *stream << VivadoDatagram::ProtocolId << type;
    return stream;
}

}  // namespace

VivadoDatagram::VivadoDatagram(int role) : role(role) {}

VivadoDatagram::~VivadoDatagram() = default;

int VivadoDatagram::ReadHeader(const QByteArray* datagram, qint32* type, bool* valid)
{
    buffer = std::make_unique<QByteArray>(*datagram);
    stream = std::make_unique<QDataStream>(buffer.get(), QIODevice::ReadOnly);
    stream->setVersion(QDataStream::Qt_5_15);
    stream->setByteOrder(QDataStream::BigEndian);
    QString id;
    qint32 t = -1;
    *stream >> id >> t;
    *type = t;
    if (role == 0)
        *valid = t == Query || t == RaiseWindow || t == LinkToVivado || t == Reserved131;
    else
        *valid = t == Closing || t == Announcement || t == RaiseWindowAck || t == LinkToVivadoAck;
    return stream->status() == QDataStream::Ok && id == ProtocolId ? 0 : int(0x80000001u);
}

bool VivadoDatagram::ReadQuery(qint64* pid, QString* address, QString* hostName, QUuid* id)
{
    if (!stream)
        return false;
    *stream >> *pid >> *address >> *hostName >> *id;
    return stream->status() == QDataStream::Ok;
}

bool VivadoDatagram::ReadTarget(qint64* pid, QString* address)
{
    if (!stream)
        return false;
    *stream >> *pid >> *address;
    return stream->status() == QDataStream::Ok;
}

bool VivadoDatagram::ReadLinkRequest(qint64* pid, QString* address, QStringList* addresses, qint32* port)
{
    if (!stream)
        return false;
    qint32 count = 0;
    *stream >> *pid >> *address >> count;
    addresses->clear();
    for (qint32 i = 0; i < count && !stream->atEnd() && stream->status() == QDataStream::Ok; ++i) {
        QString text;
        *stream >> text;
        if (stream->status() != QDataStream::Ok)
            break;
        addresses->append(text);
    }
    *port = -1;
    if (stream->status() == QDataStream::Ok && !stream->atEnd())
        *stream >> *port;
    return stream->status() == QDataStream::Ok;
}

bool VivadoDatagram::ReadLinkAck(qint64* pid, QString* address, bool* success)
{
    if (!stream)
        return false;
    *stream >> *pid >> *address >> *success;
    return stream->status() == QDataStream::Ok;
}

bool VivadoDatagram::ReadAnnouncement(QString* project, qint64* pid, QString* address, QString* hostName, QUuid* id)
{
    if (!stream)
        return false;
    qint32 word = 0;
    *stream >> word >> *project >> *pid >> *address >> *hostName >> *id;
    return stream->status() == QDataStream::Ok && word == AnnouncementWord;
}

void VivadoDatagram::DeleteStream()
{
    stream.reset();
    buffer.reset();
}

void VivadoDatagram::WriteClosing(QByteArray* out, qint64 pid, const QString& address)
{
    std::unique_ptr<QDataStream> s(Writer(out, Closing));
    *s << pid << address;
}

void VivadoDatagram::WriteRaiseAck(QByteArray* out, qint64 pid, const QString& address)
{
    std::unique_ptr<QDataStream> s(Writer(out, RaiseWindowAck));
    *s << pid << address;
}

void VivadoDatagram::WriteLinkAck(QByteArray* out, qint64 pid, const QString& address, bool success)
{
    std::unique_ptr<QDataStream> s(Writer(out, LinkToVivadoAck));
    *s << pid << address << success;
}

void VivadoDatagram::WriteAnnouncement(QByteArray* out, const QString& project, qint64 pid, const QString& address,
                                       const QString& hostName, const QUuid& id)
{
    std::unique_ptr<QDataStream> s(Writer(out, Announcement));
    *s << AnnouncementWord << project << pid << address << hostName << id;
}

void VivadoDatagram::WriteQuery(QByteArray* out, qint64 pid, const QString& address, const QString& hostName,
                                const QUuid& id)
{
    std::unique_ptr<QDataStream> s(Writer(out, Query));
    *s << pid << address << hostName << id;
}

void VivadoDatagram::WriteRaise(QByteArray* out, qint64 pid, const QString& address)
{
    std::unique_ptr<QDataStream> s(Writer(out, RaiseWindow));
    *s << pid << address;
}

void VivadoDatagram::WriteLinkRequest(QByteArray* out, qint64 pid, const QString& address,
                                      const QStringList& addresses, qint32 port)
{
    std::unique_ptr<QDataStream> s(Writer(out, LinkToVivado));
    *s << pid << address << qint32(addresses.size());
    for (const QString& text : addresses)
        *s << text;
    *s << port;
}
