// Finished renderings of one label or one wave row, so that a repaint with
// the same content copies an image instead of drawing it again. Keyed by
// text, background, foreground and selection, and for wave rows also by the
// geometry (first sample and pixels per sample). Entries of a size that is
// no longer used move to a free list and are reused for images of the same
// size; the current flag tells a caller whether the image it gets is the
// one it stored or looked up last.
//
// Used by one thread at a time (the owner's painting).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

class WaveImageCache
{
public:
    WaveImageCache();
    ~WaveImageCache();
    WaveImageCache(const WaveImageCache&) = delete;
    WaveImageCache& operator=(const WaveImageCache&) = delete;

    // The stored image or null. With wasCurrent: whether the entry was the
    // current one; it becomes current.
    const QImage* FindLabelImage(const QString& text, const QColor& background, const QColor& foreground,
                                 bool selected, bool* wasCurrent);
    void StoreLabelImage(const QString& text, const QColor& background, const QColor& foreground, bool selected,
                         const QImage& image);
    const QImage* FindWaveImage(const QString& text, const QColor& background, const QColor& foreground,
                                bool selected, quint64 origin, double scale, bool* wasCurrent);
    void StoreWaveImage(const QString& text, const QColor& background, const QColor& foreground, bool selected,
                        const QImage& image, quint64 origin, double scale);
    // Every used entry moves to the free list; no image is freed.
    void ReleaseAll();

    int UsedCount() const { return int(used.size()); }
    int FreeCount() const { return int(freeList.size()); }

private:
    struct Entry
    {
        QString text;
        QColor background;
        QColor foreground;
        bool selected = false;
        std::unique_ptr<QImage> image;
        bool current = false;
        quint64 origin = 0;
        double scale = 0;
    };

    Entry* Find(const QString& text, const QColor& background, const QColor& foreground, bool selected,
                bool withGeometry, quint64 origin, double scale, bool* wasCurrent);
    void Store(const QString& text, const QColor& background, const QColor& foreground, bool selected,
               const QImage& image, quint64 origin, double scale);

    std::vector<std::unique_ptr<Entry>> used;
    std::vector<std::unique_ptr<Entry>> freeList;
};
