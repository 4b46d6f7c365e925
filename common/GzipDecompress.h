// Inflates one complete zlib or gzip stream (the header tells which), such as
// a file slice streamed from the unit or a compressed log chunk.
#pragma once

#include <QByteArray>

#include <cstddef>

// Returns the inflated bytes of the stream in data. The output grows in steps
// of twice the input size and may not pass limit bytes; input of more than
// half the limit is refused outright. Only a stream that reaches its end is
// accepted: a truncated stream fails rather than passing as a short result.
// Failures throw std::runtime_error with one of these texts:
//   "inflate init failed"
//   "size may use more memory than intended when decompressing" (input)
//   "size of output string will use more memory then intended when decompressing"
//   zlib's own message for a damaged or truncated stream ("buffer error"
//   when the input ends before the stream, or for empty input).
// The limit is capped at the largest QByteArray.
QByteArray GzipDecompress(const char* data, std::size_t size, std::size_t limit = 1000000000);

// Inflates one raw deflate stream (no header, as a zip archive stores its
// members) that must give exactly size bytes: the inflater never writes
// more than that, so a damaged or hostile stream cannot make it allocate or
// work beyond the size it announced. False, with *out emptied, when the
// stream is damaged, wants to give more, or ends short. size is capped at
// the largest QByteArray.
bool InflateRaw(const char* data, std::size_t dataSize, std::size_t size, QByteArray* out);
