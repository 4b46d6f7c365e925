#include "TriggerEditorImages.h"

// The resource macro must stand outside any namespace.
static void InitTriggerEditorImageResources()
{
    Q_INIT_RESOURCE(TriggerEditorImages);
}

void TriggerEditorImages::Init()
{
    static const bool done = (InitTriggerEditorImageResources(), true);
    Q_UNUSED(done);
}
