#include "WaveImageCache.h"

#include <cstring>

WaveImageCache::WaveImageCache()
{
    ReleaseAll();
}

WaveImageCache::~WaveImageCache() = default;

WaveImageCache::Entry* WaveImageCache::Find(const QString& text, const QColor& background, const QColor& foreground,
                                            bool selected, bool withGeometry, quint64 origin, double scale,
                                            bool* wasCurrent)
{
    for (const std::unique_ptr<Entry>& entry : used) {
        if (entry->text != text || entry->background != background || entry->foreground != foreground ||
            entry->selected != selected)
            continue;
        if (withGeometry && (entry->origin != origin || entry->scale != scale))
            continue;
        if (wasCurrent) {
            *wasCurrent = entry->current;
            if (!entry->current) {
                for (const std::unique_ptr<Entry>& other : used)
                    other->current = false;
                entry->current = true;
            }
        }
        return entry.get();
    }
    return nullptr;
}

const QImage* WaveImageCache::FindLabelImage(const QString& text, const QColor& background, const QColor& foreground,
                                             bool selected, bool* wasCurrent)
{
    Entry* entry = Find(text, background, foreground, selected, false, 0, 0, wasCurrent);
    return entry ? entry->image.get() : nullptr;
}

const QImage* WaveImageCache::FindWaveImage(const QString& text, const QColor& background, const QColor& foreground,
                                            bool selected, quint64 origin, double scale, bool* wasCurrent)
{
    Entry* entry = Find(text, background, foreground, selected, true, origin, scale, wasCurrent);
    return entry ? entry->image.get() : nullptr;
}

void WaveImageCache::StoreLabelImage(const QString& text, const QColor& background, const QColor& foreground,
                                     bool selected, const QImage& image)
{
    Entry* existing = Find(text, background, foreground, selected, false, 0, 0, nullptr);
    if (existing && existing->image)
        return;
    Store(text, background, foreground, selected, image, 0, 0);
}

void WaveImageCache::StoreWaveImage(const QString& text, const QColor& background, const QColor& foreground,
                                    bool selected, const QImage& image, quint64 origin, double scale)
{
    if (Find(text, background, foreground, selected, true, origin, scale, nullptr))
        return;
    Store(text, background, foreground, selected, image, origin, scale);
}

void WaveImageCache::Store(const QString& text, const QColor& background, const QColor& foreground, bool selected,
                           const QImage& image, quint64 origin, double scale)
{
    for (const std::unique_ptr<Entry>& entry : used)
        entry->current = false;
    std::unique_ptr<Entry> entry;
    // Free entries of another size are of no more use.
    while (!freeList.empty()) {
        std::unique_ptr<Entry> candidate = std::move(freeList.front());
        freeList.erase(freeList.begin());
        if (candidate->image && candidate->image->size() == image.size() &&
            candidate->image->format() == image.format()) {
            entry = std::move(candidate);
            break;
        }
    }
    if (entry) {
        // Overwrite the pixels in place: no new image is allocated.
        QImage& target = *entry->image;
        const int bytes = int(qMin(target.bytesPerLine(), image.bytesPerLine()));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(target.scanLine(y), image.constScanLine(y), size_t(bytes));
    } else {
        entry = std::make_unique<Entry>();
        entry->image = std::make_unique<QImage>(image.copy());
    }
    entry->text = text;
    entry->background = background;
    entry->foreground = foreground;
    entry->selected = selected;
    entry->origin = origin;
    entry->scale = scale;
    entry->current = true;
    used.push_back(std::move(entry));
}

void WaveImageCache::ReleaseAll()
{
    for (std::unique_ptr<Entry>& entry : used)
        freeList.push_back(std::move(entry));
    used.clear();
}
