#include "CallerUuid.h"

bool CallerUuid::Matches(const QUuid& expected, const QString& value)
{
    const QUuid given(value.trimmed());
    return !expected.isNull() && !given.isNull() && given == expected;
}
