#include "XmlNesting.h"

#include <QXmlStreamReader>

bool XmlNestingWithin(const QByteArray& text, int maxDepth, qint64* line, qint64* column)
{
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
    return true;
}
