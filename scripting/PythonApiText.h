// The texts of the scripting API: how a call's fields become the argument
// of a script command, and how a command's answer becomes a field again.
// Plain functions without gRPC, so that each rule is tested as a table.
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace PythonApiText {

// A decimal number at the width of the field it goes to; a text that is
// not such a number (also one too large for the width) gives 0.
qint32 Number32(const QString& text);
qint64 Number64(const QString& text);

// The text before the first blank (the whole text when it has none):
// "12 captures stored" gives "12".
QString FirstWord(const QString& text);

// The number in an answer that ends with a blank, the number and a point
// ("Samples per capture set to 4096." gives 4096): the text after the last
// blank up to the last point after it (to the end without such a point).
qint64 NumberAfterLastBlank(const QString& text);

// An answer of quoted parts separated by ", " ("\"eq\", \"0x1\"" gives eq
// and 0x1): every double quote removed, then split, empty parts dropped.
QStringList QuotedParts(const QString& text);

// The text in double quotes, adding only the quotes it lacks: a text that
// already starts (or ends) with one keeps it.
QString Quoted(const QString& text);

// Every entry followed by one blank: "a b " for a and b, empty for none.
QString EachWithBlank(const QStringList& entries);

// The argument of the wave export: "SESSION_FOLDER", then "<<<***>>>" and
// each wave name in order.
QString ExportWavesArgument(const QStringList& waveNames);

// The file names of a raw export's answer, separated by " - ".
QStringList RawExportFiles(const QString& text);

// The pieces in which a long answer is streamed: at most pieceSize
// characters each, in order, always ending with an empty piece (so an empty
// text gives one empty piece).
QStringList StreamPieces(const QString& text, int pieceSize = 16);

// The word of an enum value in a command argument and back. A value
// without a word gives an empty text; a text without a value gives
// fallback.
struct EnumWord
{
    int value;
    const char* word;
};
using EnumWords = std::initializer_list<EnumWord>;
QString WordOf(EnumWords words, int value);
int ValueOf(EnumWords words, const QString& text, int fallback);

}  // namespace PythonApiText
