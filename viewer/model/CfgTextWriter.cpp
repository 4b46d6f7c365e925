#include "CfgTextWriter.h"

void CfgTextWriter::NewLine(int depth)
{
    out.append('\n');
    out.append(depth, ' ');
}

void CfgTextWriter::CloseStartTag()
{
    if (!startTagOpen)
        return;
    out.append(empty ? "/>" : ">");
    startTagOpen = false;
    if (empty)
        empty = false;
}

void CfgTextWriter::DocumentType(QLatin1String text)
{
    CloseStartTag();
    NewLine(0);
    out.append(text.data(), text.size());
}

void CfgTextWriter::StartElement(QLatin1String tag)
{
    CloseStartTag();
    NewLine(int(open.size()));
    out.append('<');
    out.append(tag.data(), tag.size());
    open.push_back(tag);
    startTagOpen = true;
}

void CfgTextWriter::EmptyElement(QLatin1String tag)
{
    CloseStartTag();
    NewLine(int(open.size()));
    out.append('<');
    out.append(tag.data(), tag.size());
    startTagOpen = true;
    empty = true;
}

void CfgTextWriter::Attribute(QLatin1String name, const QString& value)
{
    out.append(' ');
    out.append(name.data(), name.size());
    out.append("=\"");
    AppendEscaped(out, value);
    out.append('"');
}

void CfgTextWriter::Attribute(QLatin1String name, QLatin1String value)
{
    Attribute(name, QString(value));
}

void CfgTextWriter::Attribute(QLatin1String name, quint64 value)
{
    out.append(' ');
    out.append(name.data(), name.size());
    out.append("=\"");
    out.append(QByteArray::number(value));
    out.append('"');
}

void CfgTextWriter::EndElement()
{
    if (open.empty())
        return;
    const QLatin1String tag = open.back();
    open.pop_back();
    if (startTagOpen && !empty) {
        // Started and ended with nothing inside: written empty.
        out.append("/>");
        startTagOpen = false;
    } else {
        CloseStartTag();
        NewLine(int(open.size()));
        out.append("</");
        out.append(tag.data(), tag.size());
        out.append('>');
    }
}

void CfgTextWriter::EndDocument()
{
    while (!open.empty())
        EndElement();
    CloseStartTag();
    out.append('\n');
}

void CfgTextWriter::AppendEscaped(QByteArray& out, const QString& value)
{
    const QChar* chars = value.constData();
    const int size = value.size();
    bool plain = true;
    for (int i = 0; i < size && plain; ++i) {
        const ushort c = chars[i].unicode();
        plain = c >= 0x20 && c < 0x7F && c != '"' && c != '&' && c != '<' && c != '>';
    }
    if (plain) {
        // Most names are plain ASCII: one step.
        const int at = out.size();
        out.resize(at + size);
        char* into = out.data() + at;
        for (int i = 0; i < size; ++i)
            into[i] = char(chars[i].unicode());
        return;
    }
    QString escaped;
    escaped.reserve(size + 16);
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        switch (c) {
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '\t':
            escaped += QLatin1String("&#9;");
            break;
        case '\n':
            escaped += QLatin1String("&#10;");
            break;
        case '\r':
            escaped += QLatin1String("&#13;");
            break;
        default:
            // No XML character: left out.
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                break;
            escaped += chars[i];
        }
    }
    out.append(escaped.toUtf8());
}
