#include "GzipDecompress.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// QByteArray holds an int count of bytes, less its own header.
constexpr std::size_t MaxByteArraySize = 0x7FFF0000u;

// Ends the stream before throwing, so that no failure leaks zlib's state.
[[noreturn]] void Fail(z_stream& zs, const std::string& text)
{
    inflateEnd(&zs);
    throw std::runtime_error(text);
}

}  // namespace

QByteArray GzipDecompress(const char* data, std::size_t size, std::size_t limit)
{
    limit = std::min(limit, MaxByteArraySize);
    z_stream zs{};
    // 15 + 32: a zlib or a gzip header, whichever the data has.
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        throw std::runtime_error("inflate init failed");
    if (size > limit / 2)
        Fail(zs, "size may use more memory than intended when decompressing");

    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(size);
    const std::size_t room = 2 * size;
    QByteArray out;
    std::size_t produced = 0;
    for (;;) {
        if (produced + room > limit)
            Fail(zs, "size of output string will use more memory then intended when decompressing");
        out.resize(int(produced + room));
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = uInt(room);
        const int ret = inflate(&zs, Z_FINISH);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR)
            Fail(zs, zs.msg ? zs.msg : zError(ret));
        produced += room - zs.avail_out;
        if (ret == Z_STREAM_END)
            break;
        // Only a filled room means that the stream goes on. Room left over
        // means the input ended before the stream did; no room at all (empty
        // input) would never get further.
        if (zs.avail_out != 0 || room == 0)
            Fail(zs, zs.msg ? zs.msg : zError(Z_BUF_ERROR));
    }
    inflateEnd(&zs);
    out.resize(int(produced));
    return out;
}

bool InflateRaw(const char* data, std::size_t dataSize, std::size_t size, QByteArray* out)
{
    out->clear();
    if (size > MaxByteArraySize || dataSize > MaxByteArraySize)
        return false;
    QByteArray bytes(int(size), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(dataSize);
    zs.next_out = reinterpret_cast<Bytef*>(bytes.data());
    zs.avail_out = uInt(size);
    // With the whole input and no more room than the size, one call either
    // ends the stream or stops: short input, a full room, or damage.
    const int ret = inflate(&zs, Z_FINISH);
    const std::size_t produced = std::size_t(zs.total_out);
    inflateEnd(&zs);
    if (ret != Z_STREAM_END || produced != size)
        return false;
    *out = bytes;
    return true;
}
