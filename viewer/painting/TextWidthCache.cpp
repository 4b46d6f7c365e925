#include "TextWidthCache.h"

#include <QFontMetrics>

TextWidthCache::TextWidthCache() = default;
TextWidthCache::~TextWidthCache() = default;

void TextWidthCache::SetFont(const QFont& font)
{
    metrics = std::make_unique<QFontMetrics>(font);
    widths.clear();
}

qint32 TextWidthCache::CharWidth(QChar character)
{
    if (!metrics)
        return 0;
    auto it = widths.constFind(character);
    if (it != widths.constEnd())
        return it.value();
    const qint32 width = metrics->horizontalAdvance(character);
    widths.insert(character, width);
    return width;
}

qint32 TextWidthCache::TextWidth(const QString& text)
{
    qint32 total = 0;
    for (const QChar character : text)
        total += CharWidth(character);
    return total;
}
