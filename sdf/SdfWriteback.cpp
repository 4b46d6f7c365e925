#include "SdfWriteback.h"

#include <QFileDevice>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

void SdfWriteback::Reset(qint64 position)
{
    std::lock_guard<std::mutex> lock(mutex);
    started = position;
}

void SdfWriteback::Written(QFileDevice& file, qint64 end)
{
    qint64 from = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (end - started < Step)
            return;
        from = started;
        started = end;
    }
#ifdef Q_OS_LINUX
    const int fd = file.handle();
    if (fd >= 0)
        sync_file_range(fd, from, end - from, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file)
    Q_UNUSED(from)
#endif
}
