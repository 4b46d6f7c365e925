#include "HSectionState.h"

#include <QWidget>

// Until the filter sections exist no widget is one.
namespace HSectionState {

bool IsSection(const QWidget* widget)
{
    Q_UNUSED(widget)
    return false;
}

bool IsOpen(const QWidget* widget)
{
    Q_UNUSED(widget)
    return false;
}

void Toggle(QWidget* widget)
{
    Q_UNUSED(widget)
}

}  // namespace HSectionState
