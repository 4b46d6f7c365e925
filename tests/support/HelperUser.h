// What the helper programs that act as another account share
// (CallAsUser.cpp, RaceAsUser.cpp, SharedFolderRacer.cpp): started as root,
// each becomes that user before it opens a socket or touches a file.
#pragma once

#include <grp.h>
#include <unistd.h>

namespace ZarTest {

// Drops to the user and the group of the same number, with no
// supplementary groups; false when a step fails.
inline bool BecomeUser(uid_t uid)
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(gid_t(uid)) == 0 && ::setuid(uid) == 0 && ::geteuid() == uid;
}

}  // namespace ZarTest
