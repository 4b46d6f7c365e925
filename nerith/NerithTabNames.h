// The rules that name and number the docking viewer's tabs, apart from the
// docking library: a tab's name is a base (the file's base name, or
// "Empty") alone or followed by " :N" with N >= 2; its id is a positive
// integer, unique among the tabs, kept as the dock widget's object name.
#pragma once

#include <QString>
#include <QStringList>

struct NerithTabName
{
    QString base;
    int number = -1;  // -1 when the text carries no number
};

// Splits a tab text at its last colon: "foo" gives (foo, -1), "foo :3"
// gives (foo, 3), "foo :x" gives (foo, -1). The base is simplified (white
// space trimmed, inner runs made one blank).
NerithTabName SplitTabName(const QString& text);

// The base of a tab for a file: its base name (no folder, nothing from the
// first dot on); "Empty" without a file.
QString TabBaseName(const QString& fileName);

// A name for a new tab of that base that none of the given tab texts
// carries: the base alone when no text has it, else the base followed by
// " :" and one more than the highest number recorded for it (2 when only
// texts without a number have it). With "foo" and "foo :2" taken, a new
// tab for foo.sdf is "foo :3".
QString UniqueTabName(const QString& base, const QStringList& tabTexts);

// The id for a new tab: one more than the highest of the ids (object
// names read as decimal numbers, 0 when not a number); 1 without ids.
// When the highest is the largest int, the lowest positive id not taken.
int NextTabId(const QStringList& objectNames);
