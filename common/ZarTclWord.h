// The one way a text reaches a Tcl interpreter as a value (a path, a name,
// a pattern), whether Vivado's, the program's own shell or a generated
// script: as a single word that evaluates to the text itself.
#pragma once

#include <QString>

// Nothing in the word ("[", "$", "\\", braces, quotes, blanks, line breaks)
// is substituted or splits it: a plain text stays bare, one whose braces
// balance goes between braces, any other has a backslash before every
// special character and escapes for control characters. An empty text gives
// "{}", an empty word.
QString ZarTclWord(const QString& text);
