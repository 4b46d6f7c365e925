#include "SdfReadWindow.h"

#include "common/ZarFile.h"

#include <cerrno>

#include <unistd.h>

SdfReadWindow::SdfReadWindow(ZarFile* file) : file(file)
{
    fileSize = file ? file->size() : -1;
    if (auto* device = dynamic_cast<QFileDevice*>(file))
        handle = device->handle();
}

qint64 SdfReadWindow::ReadAt(qint64 offset, qint64 length, uchar* buffer) const
{
    if (handle < 0 || offset < 0 || length < 0 || !buffer)
        return -1;
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(handle, buffer + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;  // the end of the file
        done += n;
    }
    return done;
}

void SdfReadWindow::UpdateFileSize()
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

