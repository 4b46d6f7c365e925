// Captures what this process writes to one of its standard streams
// (stdout, stderr) while it lives: the stream's file descriptor points at
// a temporary file until Take gives the bytes back and puts it back.
#pragma once

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

namespace ZarTest {

class StreamCapture
{
public:
    // stream is stdout or stderr.
    explicit StreamCapture(FILE* stream) : stream(stream), fd(fileno(stream))
    {
        std::fflush(stream);
        saved = dup(fd);
        file = std::tmpfile();
        dup2(fileno(file), fd);
    }
    ~StreamCapture() { Take(); }
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;

    // What was written so far; the stream writes where it did before from
    // here on.
    QByteArray Take()
    {
        if (!file)
            return taken;
        std::fflush(stream);
        dup2(saved, fd);
        close(saved);
        std::rewind(file);
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            taken.append(buffer, int(n));
        std::fclose(file);
        file = nullptr;
        return taken;
    }

private:
    FILE* stream;
    int fd;
    int saved = -1;
    FILE* file = nullptr;
    QByteArray taken;
};

}  // namespace ZarTest
