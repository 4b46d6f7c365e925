#include "PllLimitTables.h"

#include "DeviceAC.h"
#include "common/GigaText.h"

namespace {

// 0 for 1, 1 for 2, ..., 5 for 32; -1 for anything else.
int PllOutDivIndex(quint32 outDiv)
{
    for (int index = 0; index < 6; ++index)
        if (outDiv == (1u << index))
            return index;
    return -1;
}

}  // namespace

PllDevice::PllDevice(const Pll& pll)
    : grade1(SpeedGradeHas(pll.SpeedGrade(), '1'))
    , grade2(SpeedGradeHas(pll.SpeedGrade(), '2'))
    , grade3(SpeedGradeHas(pll.SpeedGrade(), '3'))
    , vccint(pll.Vccint())
{
}

quint64 PllGiga(const char* text)
{
    return ParseGigaText(QLatin1String(text));
}

PllRange PllGigaRange(const char* minimum, const char* maximum)
{
    return {PllGiga(minimum), PllGiga(maximum)};
}

PllGigaList::PllGigaList(std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        values.append(PllGiga(text));
}

quint64 PllGigaList::At(quint32 outDiv) const
{
    const int index = PllOutDivIndex(outDiv);
    return index >= 0 && index < values.size() ? values.at(index) : 0;
}

PllRange PllRangeAt(const PllGigaList& minimums, const PllGigaList& maximums, quint32 outDiv)
{
    const quint64 minimum = minimums.At(outDiv);
    if (minimum == 0)
        return {};
    return {minimum, maximums.At(outDiv)};
}
