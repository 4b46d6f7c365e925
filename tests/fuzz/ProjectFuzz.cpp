// libFuzzer target: every input is loaded as a project file, saved, and the
// saved file loaded again, as the main window does with a project it opens
// and saves.
#include "ConfigFuzzSupport.h"

#include "config/CfgDB.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.dpf"), data, size);
    if (input.isEmpty())
        return 0;
    const QString saved = ConfigFuzzFolder() + QStringLiteral("/saved.dpf");
    CfgDB project;
    if (project.Load(input, true) != 0)
        return 0;
    if (project.Save(saved) != 0)
        return 0;
    CfgDB again;
    again.Load(saved, true);
    return 0;
}
