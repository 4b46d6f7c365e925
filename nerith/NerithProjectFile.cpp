#include "NerithProjectFile.h"

#include "NerithCodes.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace NerithProjectFile {

const char* const Uuid = "5cc5eea6-85e2-417b-94f3-8c608c40c1e8";

namespace {

// The reader stands on the first start element. Takes every "Syrinth" and
// "DockState" element at any depth, up to the end of the document.
void ReadRoot(QXmlStreamReader& reader, Document& doc)
{
    if (reader.name() != QLatin1String("Nerith"))
        return;
    const QXmlStreamAttributes rootAttributes = reader.attributes();
    if (rootAttributes.hasAttribute(QLatin1String("uuid"))) {
        if (rootAttributes.value(QLatin1String("uuid")) != QLatin1String(Uuid)) {
            doc.kind = Document::WrongUuid;
            return;
        }
        doc.kind = Document::Valid;
    } else {
        doc.kind = Document::NoUuid;
    }
    while (!reader.atEnd()) {
        if (reader.isStartElement()) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (reader.name() == QLatin1String("Syrinth")) {
                if (doc.tabs.size() == MaxTabs) {
                    doc.tooManyTabs = true;
                    return;
                }
                Tab tab;
                tab.tabName = attributes.value(QLatin1String("tabName")).toString();
                tab.dataBase = attributes.value(QLatin1String("dataBase")).toString();
                tab.id = attributes.value(QLatin1String("id")).toInt();
                doc.tabs.append(tab);
            } else if (reader.name() == QLatin1String("DockState")
                       && attributes.hasAttribute(QLatin1String("state"))) {
                doc.hasDockState = true;
                doc.dockState = FromHex(attributes.value(QLatin1String("state")).toString());
            }
        }
        reader.readNext();
    }
}

}  // namespace

Document Read(QIODevice& device)
{
    Document doc;
    QXmlStreamReader reader(&device);
    while (!reader.atEnd() && doc.kind != Document::WrongUuid && !doc.tooManyTabs) {
        if (reader.tokenType() == QXmlStreamReader::StartDocument) {
            reader.readNext();
            if (reader.isStartElement())
                ReadRoot(reader, doc);
        }
        // A read past the end would count as an error of the document.
        if (!reader.atEnd())
            reader.readNext();
    }
    doc.damaged = reader.hasError();
    return doc;
}

bool Write(QIODevice& device, const QList<Tab>& tabs, const QByteArray& dockState)
{
    QXmlStreamWriter writer(&device);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Nerith"));
    writer.writeAttribute(QStringLiteral("uuid"), QLatin1String(Uuid));
    for (const Tab& tab : tabs) {
        writer.writeEmptyElement(QStringLiteral("Syrinth"));
        writer.writeAttribute(QStringLiteral("tabName"), tab.tabName);
        writer.writeAttribute(QStringLiteral("dataBase"), tab.dataBase);
        writer.writeAttribute(QStringLiteral("id"), QString::number(tab.id));
    }
    writer.writeEmptyElement(QStringLiteral("DockState"));
    writer.writeAttribute(QStringLiteral("state"), ToHex(dockState));
    writer.writeEndElement();
    return !writer.hasError();
}

QString ToHex(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes)
        text += QStringLiteral("%1").arg(uint(quint8(byte)), 2, 16, QLatin1Char('0'));
    return text;
}

QByteArray FromHex(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) / 2);
    for (int i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint value = text.mid(i, 2).toUInt(&ok, 16);
        bytes.append(char(ok ? value : 0));
    }
    return bytes;
}

}  // namespace NerithProjectFile

QString NerithCodeText(quint32 code, const QString& fileName)
{
    switch (code) {
    case NerithCode::ProjectOpen:
        return QStringLiteral("Failed to open project file '%1'.").arg(fileName);
    case NerithCode::ProjectInvalid:
        return QStringLiteral("The selected project file '%1' is not valid.").arg(fileName);
    case NerithCode::ProjectWrite:
        return QStringLiteral("Failed to write project file '%1'.").arg(fileName);
    case NerithCode::TooManyTabs:
        return QStringLiteral("The project file '%1' names more than %2 tabs; Nerith opens at most %2.")
            .arg(fileName)
            .arg(NerithProjectFile::MaxTabs);
    case NerithCode::NotProjectOrWaves:
        return QStringLiteral("The file '%1' is neither a Nerith project (.ner) nor a signal database (.sdf).")
            .arg(fileName);
    default:
        return QString();
    }
}
