// libFuzzer target: every input is a raw data info file (.rawi) of a
// capture unit, read as the raw import and the fusion tool read it (the
// fusion tool also makes an item per bus bit).
#include "ConfigFuzzSupport.h"

#include "mergent/RawFiles.h"
#include "sdf/RawCaptureFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.rawi"), data, size);
    if (input.isEmpty())
        return 0;
    RawCaptureFiles::InfoContent content;
    RawCaptureFiles::ReadInfoFile(input, content);
    Mergent::RawDataInfo info;
    info.Read(input);
    return 0;
}
