#include "HCaptureCfg.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>


namespace {

const QString captureCfgTag = QStringLiteral("CaptureCfg");

// Decimal 32-bit integer as the file stores it; anything else gives 0.
qint32 ReadInt32(const QStringRef& text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

QString HCaptureCfg::FormatLength(double value)
{
    // QString::number formats in the C locale, as printf's %g does there.
    return QString::number(value, 'g', 6);
}

ZarRes HCaptureCfg::WriteXml(QXmlStreamWriter& writer) const
{
    writer.writeStartElement(captureCfgTag);
    writer.writeAttribute(QStringLiteral("captureMode"), QString::number(captureMode));
    writer.writeAttribute(QStringLiteral("nrOfCaptures"), QString::number(nrOfCaptures));
    writer.writeAttribute(QStringLiteral("captureScale"),
                          captureScale == Log ? QStringLiteral("Log") : QStringLiteral("Linear"));
    writer.writeAttribute(QStringLiteral("captureLength"), FormatLength(captureLength));
    writer.writeAttribute(QStringLiteral("captureUnit"), captureUnit);
    writer.writeAttribute(QStringLiteral("triggerPosition"), QString::number(triggerPosition));
    writer.writeEndElement();
    return ZarRes();
}

ZarRes HCaptureCfg::ReadXml(QXmlStreamReader& reader)
{
    // The settings are the element's attributes; it is read up to its own
    // end, whatever it holds.
    if (reader.isStartElement() && reader.name() == captureCfgTag) {
        ReadAttributes(reader);
        reader.skipCurrentElement();
    }
    return ZarRes();
}

void HCaptureCfg::ReadAttributes(QXmlStreamReader& reader)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.hasAttribute(QStringLiteral("captureMode")))
        captureMode = ReadInt32(attributes.value(QStringLiteral("captureMode")));
    if (attributes.hasAttribute(QStringLiteral("nrOfCaptures"))) {
        // Read back as the unsigned 64-bit value that was written; a 32-bit
        // read would turn large counts into 0.
        bool ok = false;
        const quint64 value = attributes.value(QStringLiteral("nrOfCaptures")).toULongLong(&ok);
        nrOfCaptures = ok ? value : 0;
    }
    if (attributes.hasAttribute(QStringLiteral("captureScale")))
        captureScale = attributes.value(QStringLiteral("captureScale")) == QLatin1String("Log") ? Log : Linear;
    if (attributes.hasAttribute(QStringLiteral("captureLength"))) {
        bool ok = false;
        const double value = QLocale::c().toDouble(attributes.value(QStringLiteral("captureLength")), &ok);
        captureLength = ok ? value : 0;
    }
    if (attributes.hasAttribute(QStringLiteral("captureUnit")))
        captureUnit = attributes.value(QStringLiteral("captureUnit")).toString();
    if (attributes.hasAttribute(QStringLiteral("triggerPosition")))
        triggerPosition = quint8(ReadInt32(attributes.value(QStringLiteral("triggerPosition"))) & 0xFF);
}

QString HCaptureCfg::LengthText() const
{
    return FormatLength(captureLength) + captureUnit;
}

void HCaptureCfg::SetLength(const QString& text)
{
    int last = text.size() - 1;
    while (last >= 0 && !text.at(last).isDigit())
        --last;
    if (last < 0)
        return;
    bool ok = false;
    const double value = QLocale::c().toDouble(text.leftRef(last + 1), &ok);
    if (!ok)
        return;
    const QString unit = text.mid(last + 1);
    if (unit.isEmpty())
        return;
    captureLength = value;
    captureUnit = unit;
}
