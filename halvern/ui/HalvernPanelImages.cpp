#include "HalvernPanelImages.h"

#include <QtGlobal>

// The resource macro must stand outside any namespace.
static void InitHalvernPanelImageResources()
{
    Q_INIT_RESOURCE(HalvernPanelImages);
}

void HalvernPanelImages::Init()
{
    static const bool done = [] {
        InitHalvernPanelImageResources();
        return true;
    }();
    Q_UNUSED(done)
}
