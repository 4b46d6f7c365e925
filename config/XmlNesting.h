// A streaming look at how deeply the elements of an XML text nest, taken
// before a DOM parser builds the tree: the DOM parser recurses once per
// level, so a damaged file of a few hundred kilobytes of unclosed elements
// would exhaust the stack.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Deeper than any file the readers take (the project file nests about a
// dozen levels, the device database three) with a wide margin.
constexpr int MaxXmlNesting = 64;

// False when some element lies deeper than maxDepth levels (the root
// element is level 1); *line and *column then tell where. Text that is not
// well formed otherwise passes: the DOM parser reports it as it always does.
bool XmlNestingWithin(const QByteArray& text, int maxDepth, qint64* line = nullptr, qint64* column = nullptr);
