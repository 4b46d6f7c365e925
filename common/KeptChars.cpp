#include "common/KeptChars.h"

#include <QDomNamedNodeMap>
#include <QDomNode>
#include <QStringList>

int XmlUnwritableAt(const QString& text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == 0x09 || c == 0x0A || c == 0x0D)
            continue;
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            return i;
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate is kept only with the low one after it.
            if (i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            return i;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
            return i;
    }
    return -1;
}

QString XmlCharName(const QString& text, int at)
{
    if (at < 0 || at >= text.size())
        return QString();
    return QStringLiteral("U+") + QString::number(text.at(at).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString XmlUnwritableReason(const QString& text, const QString& what)
{
    const int at = XmlUnwritableAt(text);
    if (at < 0)
        return QString();
    const ushort c = text.at(at).unicode();
    const QString kind = c < 0x20 ? QStringLiteral("the control character") : QStringLiteral("the character");
    return QStringLiteral("%1 holds %2 %3, which cannot be kept in an XML file.")
        .arg(what.isEmpty() ? QStringLiteral("The text") : what, kind, XmlCharName(text, at));
}

QString Latin1UnwritableReason(const QString& text, const QString& what)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() <= 0xFF)
            continue;
        // A pair stands for one character beyond U+FFFF: name it whole.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const uint code = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        const QString shown = text.mid(i, pair ? 2 : 1);
        return QStringLiteral("%1 holds the character U+%2 (%3), which is not Latin-1: this file keeps Latin-1 "
                              "characters only.")
            .arg(what.isEmpty() ? QStringLiteral("The text") : what,
                 QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')), shown);
    }
    return QString();
}

namespace {

QString XmlNodePath(const QDomNode& node)
{
    QStringList names;
    for (QDomNode n = node; !n.isNull() && n.isElement(); n = n.parentNode())
        names.prepend(n.nodeName());
    return names.join(QLatin1Char('/'));
}

}  // namespace

QString XmlUnwritableInTree(const QDomNode& node)
{
    // Iterative, depth first: documents are shallow, but nothing here needs
    // the stack.
    QDomNode n = node;
    while (!n.isNull()) {
        if (n.isElement()) {
            const QDomNamedNodeMap attributes = n.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode attribute = attributes.item(i);
                const QString what = QStringLiteral("\"%1/@%2\"").arg(XmlNodePath(n), attribute.nodeName());
                QString why = XmlUnwritableReason(attribute.nodeName(), what);
                if (why.isEmpty())
                    why = XmlUnwritableReason(attribute.nodeValue(), what);
                if (!why.isEmpty())
                    return why;
            }
            const QString why = XmlUnwritableReason(n.nodeName(), QStringLiteral("\"%1\"").arg(XmlNodePath(n)));
            if (!why.isEmpty())
                return why;
        } else if (n.isCharacterData() || n.isProcessingInstruction()) {
            const QString why =
                XmlUnwritableReason(n.nodeValue(), QStringLiteral("\"%1\"").arg(XmlNodePath(n.parentNode())));
            if (!why.isEmpty())
                return why;
        }
        if (!n.firstChild().isNull()) {
            n = n.firstChild();
            continue;
        }
        while (!n.isNull() && n != node && n.nextSibling().isNull())
            n = n.parentNode();
        if (n.isNull() || n == node)
            break;
        n = n.nextSibling();
    }
    return QString();
}
