#include "CallerUuid.h"

bool CallerUuid::Matches(const QUuid& expected, const QString& value)
{
    // QUuid reads a uuid from the front of a text and ignores the rest:
    // the whole value must be the uuid, so its length is checked first.
    constexpr int UuidChars = 36;
    QString text = value.trimmed();
    if (text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}')))
        text = text.mid(1, text.size() - 2);
    if (text.size() != UuidChars)
        return false;
    const QUuid given(text);
    return !expected.isNull() && !given.isNull() && given == expected;
}
