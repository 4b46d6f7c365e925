// What the RTL wrapper generation reports to the insertion progress list:
// the row of the step it starts, and how the step ended. Both travel through
// queued connections.
#pragma once

#include <QMetaType>

namespace WrapperProgress {

// The rows of the wrapper steps.
enum Step : int {
    CheckConfiguration = 1,
    ConfigureWrapper = 2,
    GeneratePinout = 3,
    GenerateBlockDesignScripts = 4,
    GenerateProjectScripts = 5,
    GenerateWrapperFiles = 6,
};

enum Progress : int { Failed = 1, Done = 2 };

}  // namespace WrapperProgress

Q_DECLARE_METATYPE(WrapperProgress::Step)
Q_DECLARE_METATYPE(WrapperProgress::Progress)
