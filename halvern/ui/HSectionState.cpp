#include "HSectionState.h"

#include "HSignalsTreeViewFilter.h"

#include <QToolButton>

namespace HSectionState {

bool IsSection(const QWidget* widget)
{
    return qobject_cast<const FilterSection*>(widget) != nullptr;
}

bool IsOpen(const QWidget* widget)
{
    auto* section = qobject_cast<const FilterSection*>(widget);
    return section && section->IsExpanded();
}

void Toggle(QWidget* widget)
{
    if (auto* section = qobject_cast<FilterSection*>(widget))
        section->ToggleButton()->toggle();
}

}  // namespace HSectionState
