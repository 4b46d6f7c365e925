// Writes the .cfg file's XML straight into UTF-8 bytes, laid out and
// escaped as QXmlStreamWriter lays out and escapes them with automatic
// formatting and an indent of one space (the file's form since it was first
// written): each element on a line of its own, indented by its depth, a
// start tag closed when the next element or the end comes, an element
// without contents written empty. A writer of Qt's hands every piece of
// every attribute on apart, which for a million rows is most of the time a
// write takes; this one appends, and takes the common name of plain ASCII in
// one step.
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <vector>

class CfgTextWriter
{
public:
    explicit CfgTextWriter(QByteArray& out) : out(out) {}

    // The document type, on a line of its own.
    void DocumentType(QLatin1String text);
    void StartElement(QLatin1String tag);
    // An element that holds nothing; its attributes follow.
    void EmptyElement(QLatin1String tag);
    // An attribute of the element started last.
    void Attribute(QLatin1String name, const QString& value);
    void Attribute(QLatin1String name, QLatin1String value);
    void Attribute(QLatin1String name, quint64 value);
    void EndElement();
    // Ends every element still open, and the last line.
    void EndDocument();

    // The attribute value as the writer puts it between its quotes: "&",
    // "<", ">" and '"' as entities, tab, line feed and carriage return as
    // character references, the other control characters and the
    // non-characters U+FFFE and U+FFFF left out.
    static void AppendEscaped(QByteArray& out, const QString& value);

private:
    void CloseStartTag();
    void NewLine(int depth);

    QByteArray& out;
    std::vector<QLatin1String> open;
    bool startTagOpen = false;  // "<tag ..." waits for its ">" or "/>"
    bool empty = false;         // the tag open is an empty element's
};
