// Reusable value-change objects of one wave row: a raw and a folded list,
// each grown by clones of its prototype only when a pass needs more events
// than any pass before. A pass rewinds the selected list and refills it;
// the event after the last one filled is invalid and marks the end.
#pragma once

#include <memory>
#include <vector>

class WaveEvent;

class WaveEventPool
{
public:
    // Takes both prototypes over; each list starts with one clone.
    WaveEventPool(WaveEvent* rawPrototype, WaveEvent* foldedPrototype);
    ~WaveEventPool();
    WaveEventPool(const WaveEventPool&) = delete;
    WaveEventPool& operator=(const WaveEventPool&) = delete;

    // Chooses the folded or the raw list.
    void Select(bool folded);
    bool Folded() const { return selected == &foldedList; }
    // Rewinds to the start of the selected list, then Next.
    WaveEvent* First(bool reset);
    // The event at the cursor, then the cursor moves on (appending a clone
    // at the end of the list). With reset, the returned event and the one
    // now at the cursor are made invalid: the returned one is about to be
    // filled, the next one marks the end.
    WaveEvent* Next(bool reset);
    // Events held by the selected list.
    int Size() const { return int(selected->size()); }

private:
    using List = std::vector<std::unique_ptr<WaveEvent>>;

    std::unique_ptr<WaveEvent> rawPrototype;
    List rawList;
    std::unique_ptr<WaveEvent> foldedPrototype;
    List foldedList;
    WaveEvent* selectedPrototype = nullptr;
    List* selected = nullptr;
    size_t cursor = 0;
};
