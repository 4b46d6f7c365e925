// libFuzzer target: every input is the device database archive Fpga.db of a
// program folder; the families and parts are read, then the pins of every
// part, as the link configuration page asks for them.
#include "ConfigFuzzSupport.h"

#include "config/Fpga.h"
#include "config/FpgaDb.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    {
        QFile file(ConfigFuzzFolder() + QStringLiteral("/Fpga.db"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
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
