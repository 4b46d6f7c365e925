// libFuzzer target: every input is a unit update file (.duf), whose
// description the administration page reads when the file is chosen.
#include "ConfigFuzzSupport.h"

#include "admin/SystemUpdateFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.duf"), data, size);
    if (input.isEmpty())
        return 0;
    SystemUpdateFileInfo info;
    if (!ReadSystemUpdateFileInfo(info, input).HasError())
        SystemUpdateFile::DescriptionText(info);
    return 0;
}
