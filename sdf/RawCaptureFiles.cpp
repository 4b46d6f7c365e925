#include "RawCaptureFiles.h"

#include "common/RegularFile.h"
#include "common/XmlNesting.h"
#include "common/ZarSaveFile.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamWriter>
#include <QtEndian>

namespace RawCaptureFiles {

const QUuid InfoFileType(QStringLiteral("da9cf284-1b1f-4852-9de5-1849e0804fd0"));

namespace {

template <typename T>
T RawNumber(const QDomElement& element, const char* name)
{
    bool ok = false;
    const qulonglong value = element.attribute(QLatin1String(name)).toULongLong(&ok);
    return ok ? T(value) : T(0);
}

}  // namespace

InfoReadStatus ReadInfoFile(const QString& path, InfoContent& content)
{
    content.Clear();
    InfoReadStatus status;
    QByteArray bytes;
    if (!ZarReadRegularFile(path, MaxInfoFileBytes, &bytes, &status.reason, QIODevice::Text)) {
        status.outcome = InfoReadStatus::CannotOpen;
        return status;
    }
    QDomDocument document;
    if (!ParseXmlWithinNesting(bytes, &document, &status.parserMessage, &status.line, &status.column)) {
        status.outcome = InfoReadStatus::NotXml;
        return status;
    }
    return ReadInfoDocument(document, content);
}

QString NotXmlText(const QString& what, const InfoReadStatus& status)
{
    return QStringLiteral("%1\n%2 (line %3, column %4)")
        .arg(what, status.parserMessage)
        .arg(status.line)
        .arg(status.column);
}

InfoReadStatus ReadInfoDocument(const QDomDocument& document, InfoContent& content)
{
    content.Clear();
    InfoReadStatus status;
    const QDomElement root = document.documentElement();
    if (QUuid(root.attribute(QStringLiteral("Uuid"))) != InfoFileType) {
        status.outcome = InfoReadStatus::WrongType;
        return status;
    }
    quint32 position = 0;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Signals")) {
            for (QDomElement s = e.firstChildElement(QStringLiteral("Signal")); !s.isNull();
                 s = s.nextSiblingElement(QStringLiteral("Signal"))) {
                SignalField field;
                field.name = s.attribute(QStringLiteral("Name"));
                field.width = RawNumber<quint32>(s, "Width");
                field.gap = RawNumber<quint32>(s, "Gap");
                position += field.gap;  // modulo 2^32
                field.bitOffset = position;
                position += field.width;
                content.signalFields.append(field);
            }
        } else if (e.tagName() == QLatin1String("Capture")) {
            CaptureFields& c = content.capture;
            c.nrOfCaptures = RawNumber<quint64>(e, "NrOfCaptures");
            c.samplesPerCapture = RawNumber<quint64>(e, "SamplesPerCapture");
            c.triggerPosition = RawNumber<quint64>(e, "TriggerPosition");
            c.triggerLatency = RawNumber<quint32>(e, "TriggerLatency");
            c.samplingFrequency = RawNumber<quint64>(e, "SamplingFrequency");
            c.crossTriggerFrequency = RawNumber<quint64>(e, "CrossTriggerFrequency");
            c.signalPadding = RawNumber<quint64>(e, "SignalPadding");
        }
    }
    content.endPosition = position;
    return status;
}

bool WriteInfoFile(const QString& path, const QList<SignalField>& signalFields, const CaptureFields& capture,
                   QString* why)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(QStringLiteral("RawDataInfo"));
    xml.writeAttribute(QStringLiteral("Uuid"), InfoFileType.toString(QUuid::WithBraces));
    xml.writeStartElement(QStringLiteral("Signals"));
    quint32 position = 0;
    for (const SignalField& field : signalFields) {
        xml.writeEmptyElement(QStringLiteral("Signal"));
        xml.writeAttribute(QStringLiteral("Name"), field.name);
        xml.writeAttribute(QStringLiteral("Width"), QString::number(field.width));
        const quint32 gap = field.bitOffset - position;  // modulo 2^32, as the reader adds it
        if (gap != 0)
            xml.writeAttribute(QStringLiteral("Gap"), QString::number(gap));
        position = field.bitOffset + field.width;
    }
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("Capture"));
    xml.writeAttribute(QStringLiteral("NrOfCaptures"), QString::number(capture.nrOfCaptures));
    xml.writeAttribute(QStringLiteral("SamplesPerCapture"), QString::number(capture.samplesPerCapture));
    xml.writeAttribute(QStringLiteral("TriggerPosition"), QString::number(capture.triggerPosition));
    xml.writeEndElement();
    bytes.append('\n');
    // Without a document start the writer still begins with a line break.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);

    return ZarSaveFile::WriteWhole(path, bytes, QIODevice::NotOpen, why);
}

quint64 RecordBytes(quint64 endPosition)
{
    return (endPosition + 15) / 16 * 2;
}

quint64 PaddedRowBytes(quint64 widthSum, quint64 padding)
{
    return (widthSum + padding + 15) / 16 * 2;
}

QString DataFileOfInfoFile(const QString& infoPath)
{
    const QString suffix = QStringLiteral(".rawi");
    if (infoPath.endsWith(suffix))
        return infoPath.left(infoPath.size() - suffix.size()) + QStringLiteral(".rawd");
    return infoPath + QStringLiteral(".rawd");
}

bool ParseTiming(const QByteArray& bytes, quint64& counter)
{
    if (bytes.size() < 8)
        return false;
    counter = qFromLittleEndian<quint32>(bytes.constData() + 4);
    return true;
}

}  // namespace RawCaptureFiles
