#include "SdfSignalDefinition.h"

void SdfSignalDefinition::SetWidth(int bits)
{
    width = bits;
    // In 64 bits: the largest width must not wrap.
    valueBytes = int((qint64(bits) + 7) / 8);
}

void SdfSignalDefinition::SetBitOffset(int bit)
{
    bitOffset = bit;
    byteOffset = bit / 8;
    shift = bit % 8;
}

SdfSignalDefinitions::~SdfSignalDefinitions()
{
    qDeleteAll(map);
}

bool SdfSignalDefinitions::Add(const SdfSignalDefinition& definition)
{
    // Producers add in ascending id order: placed at the end at once.
    if (map.isEmpty() || definition.id > map.lastKey()) {
        map.insert(map.constEnd(), definition.id, new SdfSignalDefinition(definition));
        return true;
    }
    if (map.contains(definition.id))
        return false;
    map.insert(definition.id, new SdfSignalDefinition(definition));
    return true;
}
