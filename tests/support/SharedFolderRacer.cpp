// Another local account at work in a folder that every account may write
// (mode 1777, like /tmp), racing the programs that write there. Started as
// root, it drops to the given user and group (setgid, setuid, no
// supplementary groups) before it touches any file, then
//   SharedFolderRacer <uid> link <target> <path>
//       makes path a link to target (which need not exist) and ends;
//   SharedFolderRacer <uid> plant <folder> <prefix> <target>
//       watches folder (inotify) and, for every name "<prefix>XXXXXX" (six
//       letters or digits) made there, makes "<name>.new" a link to target
//       at once; prints "ready" once it watches, and when its standard
//       input ends "seen <names> planted <links>";
//   SharedFolderRacer <uid> swap <folder> <name a> <name b> <target>
//       keeps name a a folder of its own (a file inside) and name b a link
//       to target, making again whichever goes, and exchanges the two
//       (renameat2 RENAME_EXCHANGE) over and over; prints "ready" once both
//       stand there, and when its standard input ends "swaps <count>".
// It ends with 0 once it did so, 2 when it could not become that user, 3
// when a file could not be made.

#include "HelperUser.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>

#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

// Set once the standard input ended: the caller's word to stop.
std::atomic<bool> stopAsked{false};

void WatchInput()
{
    std::thread([] {
        char bytes[256];
        while (::read(0, bytes, sizeof bytes) > 0) {
        }
        stopAsked = true;
    }).detach();
}

bool IsPartName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

int Plant(const std::string& folder, const std::string& prefix, const std::string& target)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
        std::fprintf(stderr, "inotify on %s: %s\n", folder.c_str(), std::strerror(errno));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    WatchInput();
    int seen = 0;
    int planted = 0;
    alignas(struct inotify_event) char events[64 * 1024];
    for (;;) {
        // Once asked to stop, what the watch still holds is read first.
        const bool stopping = stopAsked;
        pollfd waiting{watch, POLLIN, 0};
        if (::poll(&waiting, 1, stopping ? 0 : 100) <= 0) {
            if (stopping)
                break;
            continue;
        }
        const ssize_t got = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            at += ssize_t(sizeof(struct inotify_event) + event->len);
            if (event->len == 0 || !IsPartName(event->name, prefix))
                continue;
            ++seen;
            const std::string work = folder + "/" + event->name + ".new";
            if (::symlink(target.c_str(), work.c_str()) == 0)
                ++planted;
        }
    }
    std::printf("seen %d planted %d\n", seen, planted);
    return 0;
}

int Swap(const std::string& folder, const std::string& nameA, const std::string& nameB, const std::string& target)
{
    const std::string a = folder + "/" + nameA;
    const std::string b = folder + "/" + nameB;
    // Makes again what a clean-up removed: a folder (with a file) under one
    // name, the link under the other, whichever way round they stand now.
    const auto restore = [&] {
        struct stat atA;
        struct stat atB;
        const bool hasA = ::lstat(a.c_str(), &atA) == 0;
        const bool hasB = ::lstat(b.c_str(), &atB) == 0;
        const bool folderThere = (hasA && S_ISDIR(atA.st_mode)) || (hasB && S_ISDIR(atB.st_mode));
        const bool linkThere = (hasA && S_ISLNK(atA.st_mode)) || (hasB && S_ISLNK(atB.st_mode));
        if (!folderThere) {
            const std::string& free = hasA ? b : a;
            if (::mkdir(free.c_str(), 0755) == 0) {
                const int file = ::open((free + "/decoy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (file >= 0)
                    ::close(file);
            }
        }
        if (!linkThere) {
            const bool aTaken = ::lstat(a.c_str(), &atA) == 0;
            ::symlink(target.c_str(), (aTaken ? b : a).c_str());
        }
    };
    restore();
    struct stat status;
    if (::lstat(a.c_str(), &status) != 0 || ::lstat(b.c_str(), &status) != 0) {
        std::fprintf(stderr, "could not make %s and %s: %s\n", a.c_str(), b.c_str(), std::strerror(errno));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    WatchInput();
    long swaps = 0;
    while (!stopAsked) {
        if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
            ++swaps;
        else
            restore();
    }
    std::printf("swaps %ld\n", swaps);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: SharedFolderRacer <uid> link|plant|swap ...\n");
        return 1;
    }
    if (!ZarTest::BecomeUser(uid_t(std::strtoul(argv[1], nullptr, 10)))) {
        std::fprintf(stderr, "could not become user %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    const std::string mode = argv[2];
    if (mode == "link" && argc == 5) {
        if (::symlink(argv[3], argv[4]) != 0) {
            std::fprintf(stderr, "link %s: %s\n", argv[4], std::strerror(errno));
            return 3;
        }
        return 0;
    }
    if (mode == "plant" && argc == 6)
        return Plant(argv[3], argv[4], argv[5]);
    if (mode == "swap" && argc == 7)
        return Swap(argv[3], argv[4], argv[5], argv[6]);
    std::fprintf(stderr, "usage: SharedFolderRacer <uid> link|plant|swap ...\n");
    return 1;
}
