// Elements a reader does not know, put at one level of a document (a later
// version's file, a hand-made one): an element with an attribute and a
// child of its own, first and last among the children of every element one
// level up. And the document in a form that compares by what it holds.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace ZarTest {

// The deepest level of the document's elements (the root is level 1); 0
// for text that is no XML.
inline int XmlDepth(const QByteArray& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return 0;
    int depth = 0;
    std::function<void(const QDomElement&, int)> measure = [&](const QDomElement& e, int level) {
        depth = std::max(depth, level);
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            measure(c, level + 1);
    };
    measure(document.documentElement(), 1);
    return depth;
}

// The document with an unknown element first and last among the children
// of every element at level - 1, so that the unknown ones stand at level
// (2 and more). The unknown element carries a child named like one the
// readers know (childName), which must not be taken for one.
inline QByteArray WithUnknownElementsAt(const QByteArray& text, int level, const QString& childName,
                                        int indent = 1)
{
    QDomDocument document;
    if (!document.setContent(text))
        return QByteArray();
    std::function<void(QDomElement, int)> insert = [&](QDomElement e, int at) {
        if (at == level - 1) {
            for (const bool first : {true, false}) {
                QDomElement unknown = document.createElement(QStringLiteral("ZzUnknown"));
                unknown.setAttribute(QStringLiteral("name"), QStringLiteral("stray"));
                QDomElement inner = document.createElement(childName);
                inner.setAttribute(QStringLiteral("id"), QStringLiteral("99"));
                unknown.appendChild(inner);
                if (first)
                    e.insertBefore(unknown, QDomNode());
                else
                    e.appendChild(unknown);
            }
            return;
        }
        QList<QDomElement> children;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children.append(c);
        for (const QDomElement& c : children)
            insert(c, at + 1);
    };
    insert(document.documentElement(), 1);
    return document.toByteArray(indent);
}

// The document's elements, one a line, indented by level, each with its
// attributes in name order (the order of attributes carries no meaning);
// the bytes themselves, marked, when they are no XML.
inline QString CanonicalXml(const QByteArray& text)
{
    QDomDocument document;
    if (!document.setContent(text))
        return QStringLiteral("(no XML) ") + QString::fromUtf8(text.left(300));
    QString canonical;
    std::function<void(const QDomElement&, int)> walk = [&](const QDomElement& e, int level) {
        QStringList attributes;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attributes << map.item(i).nodeName() + QLatin1Char('=') + map.item(i).nodeValue();
        attributes.sort();
        canonical += QString(level, QLatin1Char(' ')) + e.tagName() + QLatin1Char(' ') +
                     attributes.join(QLatin1Char(' ')) + QLatin1Char('\n');
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            walk(c, level + 1);
    };
    walk(document.documentElement(), 0);
    return canonical;
}

}  // namespace ZarTest
