// libFuzzer target: every input is a remote database pointer file (.rsdf),
// read as the viewer reads it; what reads is written and read again.
#include "ConfigFuzzSupport.h"

#include "common/ZarMsgBox.h"
#include "sdf/RsdfFileInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    ZarMsgBox::setGuiEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.rsdf"), data, size);
    if (input.isEmpty())
        return 0;
    RsdfFileInfo info;
    if (info.Read(input) != 0)
        return 0;
    const QString saved = ConfigFuzzFolder() + QStringLiteral("/saved.rsdf");
    if (info.Write(saved) == 0) {
        RsdfFileInfo again;
        again.Read(saved);
    }
    return 0;
}
