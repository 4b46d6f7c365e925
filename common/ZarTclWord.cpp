#include "ZarTclWord.h"

namespace {

// Characters that stand for themselves in a bare Tcl word.
bool IsBareTclChar(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0x80)
        return true;
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    return u == '-' || u == '_' || u == '.' || u == '/' || u == ':' || u == '@' || u == '%' || u == '+' ||
           u == ',' || u == '=';
}

// Whether the text, put between braces, comes back unchanged: braces must
// balance (escaped ones do not count), and no backslash may sit at the end
// (it would escape the closing brace). Control characters are left to
// backslash escapes, so the word stays on one line and survives line-end
// translation (and Tcl replaces backslash-newline with a blank even between
// braces).
bool FitsInBraces(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    int depth = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= text.size())
                return false;
            ++i;
        } else if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

}  // namespace

QString ZarTclWord(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("{}");
    bool bare = true;
    for (const QChar c : text) {
        if (!IsBareTclChar(c)) {
            bare = false;
            break;
        }
    }
    if (bare)
        return text;
    if (FitsInBraces(text))
        return QLatin1Char('{') + text + QLatin1Char('}');

    // Backslashes before every special character; line breaks, tabs and
    // other control characters as escapes, so that none of them is taken
    // for a line continuation or a word separator.
    QString word;
    word.reserve(text.size() * 2);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\n')
            word += QLatin1String("\\n");
        else if (u == '\t')
            word += QLatin1String("\\t");
        else if (u == '\r')
            word += QLatin1String("\\r");
        else if (u < 0x20 || u == 0x7f)
            word += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else if (IsBareTclChar(c))
            word += c;
        else
            word += QLatin1Char('\\') + QString(c);
    }
    return word;
}
