// Makes this process's writes beyond a file size fail as on a full disk,
// while the folder stays writable (the tests run as root, which
// permissions do not stop). The limit and the SIGXFSZ handler are put back
// when it goes; it applies to every thread of the process meanwhile.
#pragma once

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

namespace ZarTest {

class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};

}  // namespace ZarTest
