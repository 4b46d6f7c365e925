// Style sheets shared by the main windows and pages.
#pragma once

#include <QString>

class QWidget;

// The text of a style sheet resource, read as Latin-1 up to its first NUL
// byte; empty when the resource cannot be read.
QString StyleSheetText(const QString& resource);

// Green progress-bar chunks and dotted splitter handles.
void SetMainWindowStyle(QWidget* widget);
// Green progress-bar chunks only.
void SetProgressChunkStyle(QWidget* widget);
// Dotted grips on horizontal and vertical splitter handles (images of the
// program's resources).
void SetSplitterHandleStyle(QWidget* widget);
