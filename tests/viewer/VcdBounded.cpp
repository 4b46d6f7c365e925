// One VCD conversion in a process of its own whose address space is
// limited, for the cases that prove the import's memory bound: a dump that
// would need more than the bound is refused instead of running the process
// out of memory, and one within it converts.
//
// Usage: viewer_vcdbounded IN.vcd OUT.sdf ADDRESS_SPACE_MB
// Prints "result <code>" and "error <text>"; exits 0 once it has an answer.
#include "sdf/EncoderPools.h"
#include "viewer/importexport/VcdReader.h"

#include <QCoreApplication>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: viewer_vcdbounded IN.vcd OUT.sdf ADDRESS_SPACE_MB\n");
        return 2;
    }
    // Few threads: each reserves address space for its stack and heap.
    SetSdfEncoderThreadCount(2);
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = rlim_t(args[3].toLongLong()) << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) {
        std::perror("setrlimit");
        return 2;
    }
    VcdReader reader;
    reader.SetFileNames(args[1], args[2]);
    const int result = reader.Run();
    std::printf("result %d\nerror %s\n", result, qPrintable(reader.ErrorText()));
    return 0;
}
