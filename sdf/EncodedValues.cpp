#include "EncodedValues.h"

#include "SdfIntCode.h"
#include "SdfSignalDefinition.h"

#include <algorithm>
#include <cstdlib>
#include <new>

EncodedSignalMemory::EncodedSignalMemory(qint64 initialSize, qint64 growth, qint64 margin)
    : margin(margin), growth(std::max<qint64>(growth, 1)), capacity(std::max(initialSize, margin + 1))
{
    start = static_cast<uchar*>(std::malloc(size_t(capacity)));
    if (!start)
        throw std::bad_alloc();
    writePosition = start;
    end = start + capacity;
    limit = end - margin;
}

EncodedSignalMemory::~EncodedSignalMemory()
{
    std::free(start);
}

void EncodedSignalMemory::Grow(qint64 n)
{
    const qint64 used = UsedSize();
    const qint64 needed = used + n + margin + 1;
    // At least half as much again, so that a long index grows in few steps.
    const qint64 newCapacity = capacity + std::max({growth, needed - capacity, capacity / 2});
    auto* bigger = static_cast<uchar*>(std::realloc(start, size_t(newCapacity)));
    if (!bigger)
        throw std::bad_alloc();
    start = bigger;
    capacity = newCapacity;
    writePosition = start + used;
    end = start + capacity;
    limit = end - margin;
}

qint64 EncodedSignalMemory::Advance(qint64 n)
{
    writePosition += n;
    return n;
}

uchar* EncodedSignalMemory::Reset()
{
    writePosition = start;
    return start;
}
