#include "CallerUuid.h"

#include <QProcessEnvironment>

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

CallerUuid::HandOver CallerUuid::TakeHandedOver()
{
    HandOver handOver;
    handOver.given = qEnvironmentVariableIsSet(HandOverVariable);
    if (handOver.given) {
        const QString text = qEnvironmentVariable(HandOverVariable).trimmed();
        // The whole text must be a uuid, as in Matches.
        const QUuid uuid(text);
        if (Matches(uuid, text))
            handOver.uuid = uuid;
    }
    handOver.otherMachines = qEnvironmentVariable(OtherMachinesVariable) == QLatin1String("1");
    qunsetenv(HandOverVariable);
    qunsetenv(OtherMachinesVariable);
    return handOver;
}

void CallerUuid::HandTo(QProcessEnvironment& environment, const QUuid& uuid, bool otherMachines)
{
    environment.insert(QString::fromLatin1(HandOverVariable), uuid.toString(QUuid::WithoutBraces));
    if (otherMachines)
        environment.insert(QString::fromLatin1(OtherMachinesVariable), QStringLiteral("1"));
    else
        environment.remove(QString::fromLatin1(OtherMachinesVariable));
}
