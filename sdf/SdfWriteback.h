// Starts the kernel's writeback of a file's written bytes a piece at a
// time, while the writers go on: a file that is completed by a sync (as
// QSaveFile::commit does) then has little left to wait for at the end,
// instead of every byte since it was opened. Only a start: it waits only
// when the disk's queue is full, and on systems without the call it does
// nothing. Safe from several threads; called outside the writer's lock, so
// that a wait holds back one writer, not all.
#pragma once

#include <QtGlobal>

#include <mutex>

class QFileDevice;

class SdfWriteback
{
public:
    // Bytes written before the next piece is started.
    static constexpr qint64 Step = qint64(32) << 20;

    // From position on (0 for a new file; the old size for an append).
    void Reset(qint64 position);
    // The file holds written bytes up to end (a file position).
    void Written(QFileDevice& file, qint64 end);

private:
    std::mutex mutex;
    qint64 started = 0;
};
