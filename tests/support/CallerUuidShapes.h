// The shapes a caller's "console-uuid" value can take, for the programs
// started for one caller: only the whole uuid is served, written in either
// letter case, alone or in braces, with blanks around it.
#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace ZarTest {

struct CallerUuidShape
{
    const char* name;
    QString value;
    bool served;
};

inline QList<CallerUuidShape> CallerUuidShapes(const QUuid& uuid)
{
    const QString bare = uuid.toString(QUuid::WithoutBraces);
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return {
        {"the uuid", bare, true},
        {"in braces and capitals", QStringLiteral("{%1}").arg(bare.toUpper()), true},
        {"blanks around", QStringLiteral("  %1 ").arg(bare), true},
        {"another uuid", other, false},
        {"the uuid and a 0", bare + QLatin1Char('0'), false},
        {"the uuid, then another", bare + QLatin1Char(',') + other, false},
        {"the uuid and 5,000 characters", bare + QString(5000, QLatin1Char('x')), false},
        {"an opening brace alone", QLatin1Char('{') + bare, false},
        {"a closing brace alone", bare + QLatin1Char('}'), false},
        {"the uuid, a blank and more", bare + QStringLiteral(" x"), false},
        {"the uuid without its last digit", bare.left(35), false},
    };
}

}  // namespace ZarTest
