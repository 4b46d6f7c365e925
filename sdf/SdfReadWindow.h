// A window over part of a signal database file, mapped through the common
// file interface and parsed from memory. Each Seek maps anew; the bytes of
// the previous mapping are no longer valid afterwards (a remote file reuses
// one buffer, a local one is unmapped), so callers copy or decode first.
//
// Blocks of a local file are read apart from the window, straight into the
// caller's buffer (ReadAt): no mapping to make and undo per block, and safe
// from several threads at once.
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
    int Advance(qint64 n)
    {
        if (n < 0 || n > remaining)
            return -1;
        cursor += n;
        position += n;
        remaining -= n;
        return 0;
    }

    // Reads length bytes at offset into buffer without moving the window:
    // the bytes read (short at the end of the file), or -1 when the file is
    // not a local one or cannot be read. Any thread, while the file is open.
    qint64 ReadAt(qint64 offset, qint64 length, uchar* buffer) const;
    // Whether ReadAt reads this file.
    bool CanReadAt() const { return handle >= 0; }

    const uchar* Cursor() const { return cursor; }
    qint64 Position() const { return position; }
    qint64 Remaining() const { return remaining; }
    bool AtEnd() const { return atEnd; }
    qint64 FileSize() const { return fileSize; }
    // Takes the file's size again (it was appended to).
    void UpdateFileSize();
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
    int handle = -1;          // of a local file, for ReadAt
};
