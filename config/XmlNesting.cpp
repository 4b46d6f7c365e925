#include "XmlNesting.h"

#include <QXmlStreamReader>

bool XmlNestingWithin(const QByteArray& text, int maxDepth, qint64* line, qint64* column, QString* error)
{
    if (error)
        error->clear();
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > maxDepth) {
                if (line)
                    *line = reader.lineNumber();
                if (column)
                    *column = reader.columnNumber();
                return false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError()) {
        if (line)
            *line = reader.lineNumber();
        if (column)
            *column = reader.columnNumber();
        if (error)
            *error = reader.errorString();
        return false;
    }
    return true;
}
