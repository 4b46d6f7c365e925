// What the window state needs of a collapsible filter section: whether a
// widget is one, whether it is open, and one toggle.
#pragma once

class QWidget;

namespace HSectionState {
bool IsSection(const QWidget* widget);
bool IsOpen(const QWidget* widget);
void Toggle(QWidget* widget);
}  // namespace HSectionState
