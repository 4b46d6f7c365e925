// Style sheets shared by the main windows and pages.
#pragma once

class QWidget;

// Green progress-bar chunks and dotted splitter handles.
void SetMainWindowStyle(QWidget* widget);
// Green progress-bar chunks only.
void SetProgressChunkStyle(QWidget* widget);
// Dotted grips on horizontal and vertical splitter handles (images of the
// program's resources).
void SetSplitterHandleStyle(QWidget* widget);
