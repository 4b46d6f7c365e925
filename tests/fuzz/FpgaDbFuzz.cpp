// libFuzzer target: every input is the device database archive Fpga.db of a
// program folder; the families and parts are read, then the pins of every
// part, as the link configuration page asks for them.
#include "ConfigFuzzSupport.h"

#include "config/Fpga.h"
#include "config/FpgaDb.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ConfigFuzzWriteInput(QStringLiteral("Fpga.db"), data, size).isEmpty())
        return 0;
    FpgaDb db;
    db.OpenFolder(ConfigFuzzFolder());
    for (FpgaFamily* family : db.Families()) {
        for (Fpga* part : family->Parts()) {
            part->Pins();
            part->BankNames();
            part->IoPins();
        }
    }
    return 0;
}
