// Makes renames of this process fail as a file system may refuse them (an
// I/O error), at a known point: the renames onto a given name, or of a
// given file, while the fault lives. Every rename of the process passes
// through it (the test program's own rename stands in front of the C
// library's, for Qt's renames too), and so does the link with which Qt's
// save file puts its file at a free name; the others go on as usual. Add
// RenameFault.cpp to the sources of a test program that uses it.
//
//     ZarTest::RenameFault fault(folder + "/cap.rawt");
//     ... the copy that puts cap.rawt in place fails with "Input/output error" ...
//     QCOMPARE(fault.Refused(), 1);
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>

namespace ZarTest {

class RenameFault
{
public:
    enum Match { NewName, OldName };

    // Refuses the first `times` renames whose new (or old) name is path,
    // compared as given, with that error.
    explicit RenameFault(const QString& path, Match match = NewName, int times = 1, int error = EIO);
    ~RenameFault();
    RenameFault(const RenameFault&) = delete;
    RenameFault& operator=(const RenameFault&) = delete;

    // How many renames it refused so far.
    int Refused() const { return refused.load(); }
    // The new names of the renames (and links) the process made while the
    // fault lived, refused or not, in their order.
    QStringList NewNames() const;

    // Whether the rename of from onto to is to fail now; counts it. Any
    // thread.
    static bool Refuses(const char* from, const char* to, int* error);

private:
    QByteArray path;
    Match match;
    int times;
    int error;
    std::atomic<int> refused{0};
    QStringList newNames;  // under the faults' lock
};

}  // namespace ZarTest
