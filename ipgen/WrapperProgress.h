// What the RTL wrapper generation reports to its progress list (the wrapper
// page's or the insertion page's): the row of the step it starts, and how
// the step ended. Both travel through queued connections.
#pragma once

#include <QMetaType>

namespace WrapperProgress {

// The rows of the wrapper steps; step n is row n - 1.
enum Step : int {
    CheckConfiguration = 1,
    ConfigureWrapper = 2,
    GeneratePinout = 3,
    GenerateBlockDesignScripts = 4,
    GenerateProjectScripts = 5,
    GenerateWrapperFiles = 6,
};

enum Progress : int { Running = 0, Failed = 1, Done = 2 };

}  // namespace WrapperProgress

Q_DECLARE_METATYPE(WrapperProgress::Step)
Q_DECLARE_METATYPE(WrapperProgress::Progress)

namespace WrapperProgress {

// Registers both enumerations under their names for queued signals; safe to
// call any number of times.
inline void RegisterMetaTypes()
{
    qRegisterMetaType<Step>("WrapperProgress::Step");
    qRegisterMetaType<Progress>("WrapperProgress::Progress");
}

}  // namespace WrapperProgress
