// libFuzzer target: every input is the clocking tables file clocking.cfg,
// read as the link configuration page reads it and asked its questions.
#include "ConfigFuzzSupport.h"

#include "common/ZarRes.h"
#include "coreinsertion/ClockingTable.h"

#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ConfigFuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = ConfigFuzzWriteInput(QStringLiteral("clocking.cfg"), data, size);
    if (input.isEmpty())
        return 0;
    ClockingTable table;
    LoadClockingTableFile(table, input);
    for (double refClock : RefClockFrequencies(table))
        for (double rate : LineRatesForRefClock(table, refClock, std::numeric_limits<quint64>::max()))
            DownDividersForLineRate(table, rate);
    return 0;
}
