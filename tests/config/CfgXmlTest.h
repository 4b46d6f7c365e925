// Helpers of the project file section tests: write a section under a parent
// element and read an element back from XML text.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace CfgXmlTest {

// The document text after section.WriteXml(doc, <parentTag>).
template <class Section>
QString Write(const Section& section, const QString& parentTag = QStringLiteral("Parent"))
{
    QDomDocument doc;
    QDomElement parent = doc.createElement(parentTag);
    doc.appendChild(parent);
    section.WriteXml(doc, parent);
    return doc.toString(1);
}

// The first element named tag in the text (the document element when tag is
// empty); null when the text does not parse.
inline QDomElement Element(QDomDocument& doc, const QString& xml, const QString& tag = QString())
{
    if (!doc.setContent(xml))
        return QDomElement();
    if (tag.isEmpty() || doc.documentElement().tagName() == tag)
        return doc.documentElement();
    return doc.elementsByTagName(tag).at(0).toElement();
}

}  // namespace CfgXmlTest
