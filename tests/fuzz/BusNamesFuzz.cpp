// libFuzzer target: every input is a list of net names from the design tool,
// one a line, each measured and expanded into its bits as the net
// connection dialog and the ECO flow do.
#include "eco/EcoItems.h"
#include "insertion/NetEntry.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (const QString& name : text.split(QLatin1Char('\n'))) {
        BusWidthFromName(name);
        QStringList indices;
        QString base;
        ExpandBusName(name, indices, base);
        ProbeBitNames(name, 2);
    }
    return 0;
}
