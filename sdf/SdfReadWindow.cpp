#include "SdfReadWindow.h"

#include "common/ZarFile.h"

SdfReadWindow::SdfReadWindow(ZarFile* file) : file(file)
{
    fileSize = file ? file->size() : -1;
}

SdfReadWindow::~SdfReadWindow()
{
    Unmap();
}

void SdfReadWindow::Unmap()
{
    // Local mappings would otherwise pile up until the file is closed, and a
    // long session runs into the process's limit of mappings.
    if (mapped) {
        if (auto* device = dynamic_cast<QFileDevice*>(file))
            device->unmap(mapped);
        mapped = nullptr;
    }
}

int SdfReadWindow::Seek(qint64 offset)
{
    if (!file || offset < 0 || offset > fileSize)
        return -1;
    Unmap();
    position = offset;
    cursor = nullptr;
    remaining = 0;
    if (windowLength < 0)
        windowLength = 0;
    if (windowLength >= fileSize - offset) {
        windowLength = fileSize - offset;
        atEnd = true;
    } else {
        atEnd = false;
    }
    if (windowLength == 0)
        return 0;
    uchar* bytes = file->map(offset, windowLength);
    if (!bytes)
        return -1;
    if (dynamic_cast<QFileDevice*>(file))
        mapped = bytes;
    cursor = bytes;
    remaining = windowLength;
    return 0;
}

int SdfReadWindow::Advance(qint64 n)
{
    if (n < 0 || n > remaining)
        return -1;
    cursor += n;
    position += n;
    remaining -= n;
    return 0;
}
