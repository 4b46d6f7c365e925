// The README's recipes as the road tests take them: the fenced blocks of a
// section, as they stand, so that the README cannot drift from what the
// programs do; and the commands of a shell block, with the placeholders a
// test must give its own value (folders, ports).
#pragma once

#include "ZarTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace ReadmeText {

inline QString Whole()
{
    QFile file(ZarTest::SourceDir() + QStringLiteral("/README.md"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The text of the section under the heading ("### Two units on one
// machine"), up to the next heading of its level or above outside a fenced
// block (a shell comment is no heading); empty when there is none.
inline QString Section(const QString& heading)
{
    const int level = heading.indexOf(QLatin1Char(' '));
    const QStringList lines = Whole().split(QLatin1Char('\n'));
    const int start = lines.indexOf(heading);
    if (level <= 0 || start < 0)
        return QString();
    const QRegularExpression above(QStringLiteral("^#{1,%1} ").arg(level));
    QStringList section{heading};
    bool fenced = false;
    for (int i = start + 1; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.startsWith(QLatin1String("```")))
            fenced = !fenced;
        else if (!fenced && above.match(line).hasMatch())
            break;
        section << line;
    }
    return section.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The bodies of the fenced blocks of that language in the text, in order,
// each with its last line break.
inline QStringList Blocks(const QString& text, const QString& language)
{
    QStringList blocks;
    const QRegularExpression block(QStringLiteral("(?:^|\\n)```%1\\n(.*?)\\n```(?:\\n|$)").arg(language),
                                   QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatchIterator it = block.globalMatch(text);
    while (it.hasNext())
        blocks << it.next().captured(1) + QLatin1Char('\n');
    return blocks;
}

// One command of a shell block: the variables set before it, the program
// and its arguments (split at blanks: the README's commands quote
// nothing they start), and whether it runs in the background.
struct Command
{
    QStringList environment;  // "NAME=value"
    QString program;
    QStringList arguments;
    bool background = false;
};

inline Command Parse(const QString& line)
{
    Command command;
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.last() == QLatin1String("&")) {
        command.background = true;
        words.removeLast();
    }
    while (!words.isEmpty() && QRegularExpression(QStringLiteral("^[A-Z_]+=")).match(words.first()).hasMatch())
        command.environment << words.takeFirst();
    if (!words.isEmpty())
        command.program = words.takeFirst();
    command.arguments = words;
    return command;
}

// The lines of a block whose program is the one named ("build/bin/Halvern"
// or "mkdir"), in order.
inline QList<Command> CommandsOf(const QString& block, const QString& program)
{
    QList<Command> found;
    for (const QString& line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const Command command = Parse(line);
        if (command.program == program)
            found << command;
    }
    return found;
}

}  // namespace ReadmeText
