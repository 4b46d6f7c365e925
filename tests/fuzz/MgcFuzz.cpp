// libFuzzer target: every input is a fusion configuration file (.mgc), read
// as the window reads it, written back as it saves what its pages hold, and
// read again. What the tool writes must read, and read as what it wrote.
#include "ConfigFuzzSupport.h"

#include "mergent/MgConfigFile.h"
#include "mergent/MgResultCodes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    RegisterMgErrorMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("input.mgc"), data, size);
    if (input.isEmpty())
        return 0;
    // Also a configuration that did not read whole keeps what it read,
    // which a save writes.
    MgConfig config;
    MgConfigFile::ReadFile(input, &config);
    const QString saved = ConfigFuzzFolder() + QStringLiteral("/saved.mgc");
    if (MgConfigFile::WriteFile(saved, config).HasError())
        return 0;
    MgConfig again;
    const ZarRes res = MgConfigFile::ReadFile(saved, &again);
    if (res.HasCode(MgCode::ConfigOpen) || res.HasCode(MgCode::ConfigRead) || res.HasCode(MgCode::ConfigInvalid)) {
        std::fprintf(stderr, "The configuration written does not read: %s\n",
                     qPrintable(ZarRes(res).MessagesText(false)));
        std::abort();
    }
    if (MgConfigFile::ToString(again, saved) != MgConfigFile::ToString(config, saved)) {
        std::fprintf(stderr, "The configuration written reads as another one.\n");
        std::abort();
    }
    return 0;
}
