#include "SdfSignalDefinition.h"

#include <algorithm>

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

SdfSignalDefinitions::~SdfSignalDefinitions() = default;

bool SdfSignalDefinitions::Add(const SdfSignalDefinition& definition)
{
    // Producers add in ascending id order: placed at the end at once.
    if (ordered.empty() || definition.id > ordered.back()->id) {
        stored.push_back(definition);
        ordered.push_back(&stored.back());
        numbered = numbered && definition.id == int(ordered.size());
        return true;
    }
    const auto at = std::lower_bound(ordered.begin(), ordered.end(), definition.id,
                                     [](const SdfSignalDefinition* d, int id) { return d->id < id; });
    if (at != ordered.end() && (*at)->id == definition.id)
        return false;
    stored.push_back(definition);
    ordered.insert(at, &stored.back());
    numbered = false;
    return true;
}

const SdfSignalDefinition* SdfSignalDefinitions::Find(int id) const
{
    if (numbered)
        return id >= 1 && id <= int(ordered.size()) ? ordered[size_t(id - 1)] : nullptr;
    const auto at = std::lower_bound(ordered.begin(), ordered.end(), id,
                                     [](const SdfSignalDefinition* d, int wanted) { return d->id < wanted; });
    return at != ordered.end() && (*at)->id == id ? *at : nullptr;
}
