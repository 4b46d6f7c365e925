// What a road's picture of a wave viewer shows.
#pragma once

#include <QColor>
#include <QImage>

namespace RoadPictures {

// Pixels of the viewer's green traces in a picture (every second pixel of
// every second row): the waves are painted off the GUI thread, so a road
// waits until a picture holds enough of them.
inline int GreenTracePixels(const QImage& image)
{
    int green = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            green += (c.green() > 150 && c.red() < 100 && c.blue() < 100) ? 1 : 0;
        }
    return green;
}

}  // namespace RoadPictures
