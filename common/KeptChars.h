// The characters a file can keep.
//
// XML 1.0 documents: Qt's DOM and stream writers
// put any other character (most control characters, a lone surrogate) into
// the file as it is, and every XML reader, ours included, then refuses the
// whole file: a text set to such a character made a project that the next
// open could not read. Texts are refused where they are set, and a writer
// checks what it is about to write before it replaces a file.
#pragma once

#include <QString>

class QDomNode;

// Where the first character lies that an XML 1.0 document cannot hold
// (anything below U+0020 but tab, line feed and carriage return; U+FFFE,
// U+FFFF; a surrogate that is not half of a pair), or -1 when there is none.
int XmlUnwritableAt(const QString& text);
// The character at that place as "U+0001".
QString XmlCharName(const QString& text, int at);
// Empty when the text can be kept; otherwise why not, naming the character:
// "The text holds the control character U+0001, which cannot be kept in an
// XML file." (what names the text, as "The output folder").
QString XmlUnwritableReason(const QString& text, const QString& what = QString());

// Empty when every attribute and text below the node can be written;
// otherwise the place of the first that cannot, as an element path with the
// attribute ("Cfg/RunInsertion/@OutputFolder"), and why.
QString XmlUnwritableInTree(const QDomNode& node);

// Latin-1 files (the shortcut sets, a settings bundle's note): a character
// beyond U+00FF is written as "?". Empty when the text can be kept;
// otherwise "The name holds the character U+03A9 (Ω), which is not
// Latin-1: this file keeps Latin-1 characters only."
QString Latin1UnwritableReason(const QString& text, const QString& what = QString());
