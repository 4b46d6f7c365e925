// A window over part of a signal database file, mapped through the common
// file interface and parsed from memory. Each Seek maps anew; the bytes of
// the previous mapping are no longer valid afterwards (a remote file reuses
// one buffer, a local one is unmapped), so callers copy or decode first.
#pragma once

#include <QtGlobal>

class ZarFile;

class SdfReadWindow
{
public:
    explicit SdfReadWindow(ZarFile* file);
    ~SdfReadWindow();
    SdfReadWindow(const SdfReadWindow&) = delete;
    SdfReadWindow& operator=(const SdfReadWindow&) = delete;

    void SetWindowLength(qint64 length) { windowLength = length; }
    qint64 WindowLength() const { return windowLength; }

    // Maps [offset, offset + window length), shortened at the end of the
    // file. 0, or -1 when the offset lies beyond the file or mapping fails.
    int Seek(qint64 offset);
    // Moves on by n bytes of the current mapping; -1 when fewer remain.
    int Advance(qint64 n);

    const uchar* Cursor() const { return cursor; }
    qint64 Position() const { return position; }
    qint64 Remaining() const { return remaining; }
    bool AtEnd() const { return atEnd; }
    qint64 FileSize() const { return fileSize; }
    ZarFile* File() const { return file; }

private:
    void Unmap();

    ZarFile* file;
    qint64 fileSize = -1;
    qint64 position = 0;
    const uchar* cursor = nullptr;
    qint64 windowLength = 1024;
    qint64 remaining = 0;
    bool atEnd = false;
    uchar* mapped = nullptr;  // start of the current local mapping
};
