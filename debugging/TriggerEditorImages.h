// The pictures of the trigger editor, and one call that links them in: a
// static library's resources reach the program only when something names
// them.
#pragma once

#include <QString>

namespace TriggerEditorImages {

inline const QString Add = QStringLiteral(":/images/Analyzer/Add.png");
inline const QString Remove = QStringLiteral(":/images/Analyzer/RemoveNotGood.png");
inline const QString Pencil = QStringLiteral(":/images/momentum/pencil.png");
inline const QString Tag = QStringLiteral(":/images/momentum/tag-blue.png");
inline const QString ArrowLeft = QStringLiteral(":/images/GlyphPack/double-arrow-left.png");
inline const QString ArrowRight = QStringLiteral(":/images/GlyphPack/double-arrow-right.png");

// Registers the pictures; cheap after the first call.
void Init();

}  // namespace TriggerEditorImages
