#include "WaveEventPool.h"

#include "WaveEvent.h"

WaveEventPool::WaveEventPool(WaveEvent* raw, WaveEvent* folded) : rawPrototype(raw), foldedPrototype(folded)
{
    rawList.emplace_back(rawPrototype->Clone());
    foldedList.emplace_back(foldedPrototype->Clone());
    Select(false);
}

WaveEventPool::~WaveEventPool() = default;

void WaveEventPool::Select(bool folded)
{
    selected = folded ? &foldedList : &rawList;
    selectedPrototype = folded ? foldedPrototype.get() : rawPrototype.get();
    cursor = 0;
}

WaveEvent* WaveEventPool::First(bool reset)
{
    cursor = 0;
    return Next(reset);
}

WaveEvent* WaveEventPool::Next(bool reset)
{
    List& list = *selected;
    WaveEvent* event = list[cursor].get();
    if (reset)
        event->valid = false;
    if (cursor + 1 == list.size())
        list.emplace_back(selectedPrototype->Clone());
    ++cursor;
    if (reset)
        list[cursor]->valid = false;
    return event;
}
