#include "XmlDomText.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QTextStream>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// QDom's escapes: '<', '&' and "]]>" always; quotes where asked; in an
// attribute the white space that attribute value normalisation would fold,
// in text only carriage returns, which end-of-line handling would drop.
QString DomEscaped(const QString& text, bool quotes, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '"':
            out += quotes ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '>':
            if (i >= 2 && text.at(i - 1) == QLatin1Char(']') && text.at(i - 2) == QLatin1Char(']'))
                out += QLatin1String("&gt;");
            else
                out += c;
            break;
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#xa;") : QLatin1String("\n");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#x9;") : QLatin1String("\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool DomIsText(const QDomNode& node)
{
    return !node.isNull() && (node.isText() || node.isCDATASection());
}

class DomTextWriter
{
public:
    DomTextWriter(QString& out, int indent) : out(out), indent(indent) {}

    void Node(const QDomNode& node, int depth)
    {
        if (node.isElement())
            Element(node.toElement(), depth);
        else if (node.isText() && !node.isCDATASection())
            out += DomEscaped(node.nodeValue(), !node.parentNode().isElement(), false);
        else
            Other(node);
    }

private:
    void Spaces(int depth) { out += QString(indent < 1 ? 0 : depth * indent, QLatin1Char(' ')); }
    void Newline()
    {
        if (indent != -1)
            out += QLatin1Char('\n');
    }

    void Element(const QDomElement& element, int depth)
    {
        if (!DomIsText(element.previousSibling()))
            Spaces(depth);
        const QString name = element.tagName();
        out += QLatin1Char('<');
        out += name;

        const QDomNamedNodeMap map = element.attributes();
        std::vector<std::pair<QString, QString>> attributes;
        attributes.reserve(size_t(map.count()));
        for (int i = 0; i < map.count(); ++i) {
            const QDomNode attribute = map.item(i);
            attributes.emplace_back(attribute.nodeName(), attribute.nodeValue());
        }
        std::sort(attributes.begin(), attributes.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& attribute : attributes) {
            out += QLatin1Char(' ');
            out += attribute.first;
            out += QLatin1String("=\"");
            out += DomEscaped(attribute.second, true, true);
            out += QLatin1Char('"');
        }

        if (element.hasChildNodes()) {
            out += QLatin1Char('>');
            if (!DomIsText(element.firstChild()))
                Newline();
            for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
                Node(child, depth + 1);
            if (!DomIsText(element.lastChild()))
                Spaces(depth);
            out += QLatin1String("</");
            out += name;
            out += QLatin1Char('>');
        } else {
            out += QLatin1String("/>");
        }
        if (!DomIsText(element.nextSibling()))
            Newline();
    }

    // Nodes that the suite's writers never create (and a document type):
    // QDom writes them.
    void Other(const QDomNode& node)
    {
        QTextStream stream(&out, QIODevice::WriteOnly | QIODevice::Append);
        node.save(stream, indent);
    }

    QString& out;
    const int indent;
};

}  // namespace

QString XmlDomText(const QDomDocument& document, int indent)
{
    QString out;
    DomTextWriter writer(out, indent);
    bool typeWritten = false;
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // The document type goes after an XML declaration, before the rest;
        // QDom writes it (nothing for a type without a name).
        const bool declaration = node.isProcessingInstruction() && node.nodeName() == QLatin1String("xml");
        if (!typeWritten && !declaration) {
            QTextStream stream(&out, QIODevice::WriteOnly | QIODevice::Append);
            document.doctype().save(stream, indent);
            typeWritten = true;
        }
        writer.Node(node, 0);
    }
    return out;
}

QByteArray XmlDomBytes(const QDomDocument& document, int indent)
{
    return XmlDomText(document, indent).toUtf8();
}
