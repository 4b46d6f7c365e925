#include "CaptureConfigDrune.h"

void CaptureConfigDrune::RegisterMetaType()
{
    static const bool done = [] {
        qRegisterMetaType<CaptureConfigDrune>("CaptureConfigDrune");
        return true;
    }();
    Q_UNUSED(done);
}
