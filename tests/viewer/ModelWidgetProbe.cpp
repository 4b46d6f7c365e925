// Must not compile: it stands for a viewer_model source that reaches for a
// widget.
#include <QWidget>

int ModelWidgetProbe()
{
    return sizeof(QWidget);
}
