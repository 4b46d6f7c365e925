#include "XmlNesting.h"

#include <QDomDocument>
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

bool ParseXmlWithinNesting(const QByteArray& text, QDomDocument* document, QString* error, int* line, int* column)
{
    qint64 deepLine = 0;
    qint64 deepColumn = 0;
    QString streamError;
    if (!XmlNestingWithin(text, MaxXmlNesting, &deepLine, &deepColumn, &streamError)) {
        if (error)
            *error = streamError.isEmpty()
                         ? QStringLiteral("Elements nested more than %1 levels deep").arg(MaxXmlNesting)
                         : streamError;
        if (line)
            *line = int(deepLine);
        if (column)
            *column = int(deepColumn);
        return false;
    }
    return document->setContent(text, error, line, column);
}
