// A DOM document as text, as QDomDocument::toString writes it but with the
// attributes of every element in name order. QDom keeps an element's
// attributes in a hash whose order follows a seed chosen anew by every
// process, so the same document saved by two processes differed on almost
// every line and each save showed as a change in version control. Readers
// look attributes up by name, so the order means nothing to them.
//
// Elements, attributes and text nodes are written exactly as QDom writes
// them (indentation, escapes, empty elements); the writers of the suite
// create nothing else. Other nodes (comments, processing instructions) are
// handed to QDom and keep their own layout only at the top level; namespace
// declarations are not written.
#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// indent as for QDomDocument::toString: spaces per level, -1 for no line
// breaks.
QString XmlDomText(const QDomDocument& document, int indent);
// The same text as UTF-8, as QDomDocument::toByteArray gives it.
QByteArray XmlDomBytes(const QDomDocument& document, int indent);
