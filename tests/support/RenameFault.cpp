#include "RenameFault.h"

#include <QFile>
#include <QMutex>

#include <cstdio>
#include <dlfcn.h>

namespace {

QMutex faultMutex;
ZarTest::RenameFault* activeFault = nullptr;

}  // namespace

namespace ZarTest {

RenameFault::RenameFault(const QString& name, Match match, int times, int error)
    : path(QFile::encodeName(name)), match(match), times(times), error(error)
{
    QMutexLocker lock(&faultMutex);
    activeFault = this;
}

RenameFault::~RenameFault()
{
    QMutexLocker lock(&faultMutex);
    if (activeFault == this)
        activeFault = nullptr;
}

QStringList RenameFault::NewNames() const
{
    QMutexLocker lock(&faultMutex);
    return newNames;
}

bool RenameFault::Refuses(const char* from, const char* to, int* error)
{
    QMutexLocker lock(&faultMutex);
    RenameFault* fault = activeFault;
    if (fault && to)
        fault->newNames << QFile::decodeName(to);
    const char* name = fault && fault->match == OldName ? from : to;
    if (!fault || !name || fault->refused.load() >= fault->times || fault->path != name)
        return false;
    ++fault->refused;
    *error = fault->error;
    return true;
}

}  // namespace ZarTest

// The program's own rename and linkat, found before the C library's by
// every caller in the program and by the libraries it loads. QSaveFile
// puts its file in place with either: a link of its unnamed file where the
// name is free, a rename where it is taken.
extern "C" int rename(const char* from, const char* to) noexcept
{
    int error = 0;
    if (ZarTest::RenameFault::Refuses(from, to, &error)) {
        errno = error;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    static const Rename next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(from, to);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    int error = 0;
    if (ZarTest::RenameFault::Refuses(from, to, &error)) {
        errno = error;
        return -1;
    }
    using Link = int (*)(int, const char*, int, const char*, int);
    static const Link next = reinterpret_cast<Link>(dlsym(RTLD_NEXT, "linkat"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return next(fromFolder, from, toFolder, to, flags);
}
