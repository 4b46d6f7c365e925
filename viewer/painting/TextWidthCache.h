// Pixel widths of texts in one font, measured a character at a time and
// cached, for the name and value columns.
#pragma once

#include <QFont>
#include <QHash>
#include <QString>

#include <memory>

class QFontMetrics;

class TextWidthCache
{
public:
    TextWidthCache();
    ~TextWidthCache();

    // Replaces the font (and forgets the widths measured in the old one).
    void SetFont(const QFont& font);
    // 0 until a font is set.
    qint32 CharWidth(QChar character);
    qint32 TextWidth(const QString& text);

private:
    QHash<QChar, qint32> widths;
    std::unique_ptr<QFontMetrics> metrics;
};
