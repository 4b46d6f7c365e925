#include "HTrigger.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

qint32 DecimalOrZero(const QStringRef& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

ZarRes Trigger::Read(QXmlStreamReader& reader)
{
    if (!reader.isStartElement() || reader.name() != QLatin1String("Trigger"))
        return ZarRes();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("enabled")))
        enabled = attributes.value(QStringLiteral("enabled")) == QLatin1String("true");
    if (attributes.hasAttribute(QStringLiteral("operation")))
        operation = DecimalOrZero(attributes.value(QStringLiteral("operation")));
    if (attributes.hasAttribute(QStringLiteral("value1")))
        value1 = attributes.value(QStringLiteral("value1")).toString();
    if (attributes.hasAttribute(QStringLiteral("value1Radix")))
        value1Radix = attributes.value(QStringLiteral("value1Radix")).toString();
    if (attributes.hasAttribute(QStringLiteral("value2")))
        value2 = attributes.value(QStringLiteral("value2")).toString();
    if (attributes.hasAttribute(QStringLiteral("value2Radix")))
        value2Radix = attributes.value(QStringLiteral("value2Radix")).toString();
    // To the trigger's own end, whatever it holds.
    reader.skipCurrentElement();
    return ZarRes();
}

QString Trigger::Text() const
{
    static const char* const operations[] = {"==", "!=", ">", "<", ">=", "<=", "[...]", "![...]"};
    const QString op = operation >= 0 && operation < 8 ? QLatin1String(operations[operation])
                                                       : QStringLiteral("operation %1").arg(operation);
    QString text = QStringLiteral("%1 %2 (%3)").arg(op, value1, value1Radix);
    if (operation == 6 || operation == 7)
        text += QStringLiteral(" to %1 (%2)").arg(value2, value2Radix);
    if (!enabled)
        text += QStringLiteral(" (disabled)");
    return text;
}

ZarRes Trigger::Write(QXmlStreamWriter& writer) const
{
    writer.writeStartElement(QStringLiteral("Trigger"));
    writer.writeAttribute(QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false"));
    writer.writeAttribute(QStringLiteral("operation"), QString::number(operation));
    writer.writeAttribute(QStringLiteral("value1"), value1);
    writer.writeAttribute(QStringLiteral("value1Radix"), value1Radix);
    writer.writeAttribute(QStringLiteral("value2"), value2);
    writer.writeAttribute(QStringLiteral("value2Radix"), value2Radix);
    writer.writeEndElement();
    return ZarRes();
}

namespace TriggerEquation {

ZarRes Read(quint32& value, QXmlStreamReader& reader)
{
    while (!reader.atEnd()) {
        if (reader.isEndElement())
            break;
        if (reader.isStartElement() && reader.name() == QLatin1String("TriggerEquation"))
            ReadElement(value, reader);
        reader.readNext();
    }
    return ZarRes();
}

ZarRes ReadElement(quint32& value, QXmlStreamReader& reader)
{
    if (reader.name() != QLatin1String("TriggerEquation"))
        return ZarRes();
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("equation")))
        value = quint32(DecimalOrZero(attributes.value(QStringLiteral("equation"))));
    return ZarRes();
}

ZarRes Write(quint32 value, QXmlStreamWriter& writer)
{
    writer.writeStartElement(QStringLiteral("TriggerEquation"));
    writer.writeAttribute(QStringLiteral("equation"), QString::number(value));
    writer.writeEndElement();
    return ZarRes();
}

}  // namespace TriggerEquation
