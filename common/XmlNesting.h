// A streaming look at how deeply the elements of an XML text nest, taken
// before a DOM parser builds the tree: the DOM parser recurses once per
// level, so a damaged file of a few hundred kilobytes of unclosed elements
// would exhaust the stack. Every reader of an XML file or message that comes
// from outside the program looks first.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Deeper than any file the readers take (the project file nests about a
// dozen levels, the device database three, a wave layout one level per
// group) with a wide margin.
constexpr int MaxXmlNesting = 64;

class QDomDocument;
class QString;

// False when some element lies deeper than maxDepth levels (the root
// element is level 1); *line and *column then tell where. Also false when
// the streaming reader cannot read the text to its end (bad encoding,
// broken markup): the DOM parser is more lenient and could still meet deep
// nesting in the part not looked at. *error then holds the reader's own
// message, and stays empty for a refusal by depth.
bool XmlNestingWithin(const QByteArray& text, int maxDepth, qint64* line = nullptr, qint64* column = nullptr,
                      QString* error = nullptr);

// The text parsed into document when it nests at most MaxXmlNesting levels
// deep; otherwise, or when it is no well-formed XML, false with a message
// ("Elements nested more than 64 levels deep", or the parser's own) and
// where the reading stopped, as QDomDocument::setContent gives them.
bool ParseXmlWithinNesting(const QByteArray& text, QDomDocument* document, QString* error = nullptr,
                           int* line = nullptr, int* column = nullptr);
