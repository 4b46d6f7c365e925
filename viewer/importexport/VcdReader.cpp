#include "VcdReader.h"

#include "VcdSdfEncoder.h"

#include "common/RegularFile.h"
#include "sdf/EncoderPools.h"
#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QVector>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace VcdImport {

// The widest value a signal holds: a variable declared wider, or a bit
// select beyond it, is refused.
constexpr int VcdMaxWidth = 65536;
constexpr int VcdMaxBitIndex = VcdMaxWidth - 1;
// The encoder keeps times in 56 bits.
constexpr quint64 VcdMaxTime = (quint64(1) << 56) - 1;
constexpr qint64 VcdReadChunk = qint64(4) << 20;
// A compressed dump is read a megabyte at a time; the inflater's state.
constexpr qint64 VcdCompressedChunk = qint64(1) << 20;
constexpr qint64 VcdInflaterBytes = qint64(64) << 10;
// A longer word is refused: no value, code or name comes near it.
constexpr qint64 VcdMaxWord = qint64(16) << 20;
// A line shown in an error text is cut there.
constexpr int VcdShownLine = 1000;
// Changes gathered before they go to the encoder (two such batches exist:
// one being filled, one being encoded, and the encoder's sorted copy of
// that one): a sixteenth of the memory bound within these limits.
constexpr qint64 VcdMaxBatchBytes = qint64(12) << 20;
constexpr qint64 VcdMinBatchBytes = qint64(64) << 10;
// Words of a header command kept (no command we read needs more).
constexpr int VcdKeptWords = 8;
// What the declarations hold beside their lists, about: each bit select
// (its map node with the allocation's own bytes) and each bus of them (its
// entry in the index of the buses by name).
constexpr qint64 VcdBitBytes = 64;
constexpr qint64 VcdBusIndexBytes = 96;
// What a signal holds beside its name and value bytes: from the setup to
// the end, its definition and its state and value width; while the signals
// are made, its code's entry; from then on, the encoder's records of it
// and, written, its raw block's entry in the new file's index (sorted when
// the file is finished). Measured at a million signals.
constexpr qint64 VcdSignalBytes = 72;
constexpr qint64 VcdCodeBytes = 48;
constexpr qint64 VcdEncodedSignalBytes = 28 + 48;
// A name of that many characters, as the signal's definition keeps it.
constexpr qint64 VcdNameBytes(qint64 length)
{
    return 2 * length + 40;
}
// The share of the bound (one part in this many) that the encoding state of
// all signals may take at most when each signal keeps it from batch to
// batch; beyond it the encoder spills the changes to a temporary file.
constexpr qint64 VcdSpillShare = 8;

inline bool VcdBlank(char c)
{
    return uchar(c) <= ' ';
}

// What a digit of a vector value stands for: bit 0 its value, bit 1 set
// when the state is not 0 or 1 (x, z, U, W, -; anything else too).
struct VcdDigits
{
    uchar meaning[256];
    VcdDigits()
    {
        std::fill(std::begin(meaning), std::end(meaning), uchar(2));
        meaning[uchar('0')] = meaning[uchar('l')] = meaning[uchar('L')] = 0;
        meaning[uchar('1')] = meaning[uchar('h')] = meaning[uchar('H')] = 1;
    }
};
const VcdDigits vcdDigits;

// The words of a file, read in large chunks. A word is handed out as a
// range inside the buffer, valid until the call after next (so that the
// word before stays readable); the line of each word is kept for error
// texts.
class VcdTokenSource
{
public:
    ~VcdTokenSource()
    {
        if (gzip)
            inflateEnd(&stream);
    }

    // False, with why, for a file that does not open for reading or is no
    // regular file: a pipe would hold the open until a writer came, a
    // device (/dev/zero) would be read without end.
    bool Open(const QString& name, QString* why)
    {
        if (!ZarOpenRegularFile(file, name, QIODevice::NotOpen, why))
            return false;
        // One byte more: a blank after the bytes read ends every word scan.
        // Not zeroed: only what is read is ever touched.
        Allocate(size_t(VcdReadChunk) + 1);
        buffer[0] = ' ';
        // A dump compressed by gzip is read through the inflater.
        const QByteArray magic = file.peek(4);
        compression = CompressionOf(magic);
        if (magic.startsWith("\x1f\x8b")) {
            stream = z_stream();
            if (inflateInit2(&stream, 15 + 16) != Z_OK)
                return false;
            gzip = true;
            compressed.reset(new char[size_t(VcdCompressedChunk)]);
        }
        return true;
    }
    qint64 Size() const { return file.size(); }
    // Bytes of the file read as words and white space so far (of a gzip
    // file, its compressed bytes).
    qint64 Position() const { return gzip ? file.pos() - qint64(stream.avail_in) : bufferOffset + qint64(pos); }
    bool ReadFailed() const { return readFailed; }
    // A word longer than VcdMaxWord ended the reading.
    bool TooLong() const { return tooLong; }
    // Bytes the reader holds.
    qint64 HeldBytes() const { return qint64(bufferSize) + (gzip ? VcdCompressedChunk + VcdInflaterBytes : 0); }
    // The compression the file begins with ("gzip", "bzip2", ...); empty
    // for none known.
    QString Compression() const { return compression; }
    bool Inflated() const { return gzip; }

    bool Next(const char*& begin, const char*& end)
    {
        for (;;) {
            while (pos < fill && VcdBlank(buffer[pos])) {
                if (buffer[pos] == '\n') {
                    ++line;
                    lineStart = pos + 1;
                }
                ++pos;
            }
            if (pos == fill) {
                if (!Refill(pos))
                    return false;
                continue;
            }
            size_t stop = pos;
            while (!VcdBlank(buffer[stop]))
                ++stop;
            if (stop == fill && !atEnd) {
                // The word may go on in the next chunk.
                if (!Refill(pos))
                    return false;
                continue;
            }
            previous = current;
            current = {pos, stop, line, lineStart};
            pos = stop;
            begin = buffer.get() + current.begin;
            end = buffer.get() + current.end;
            return true;
        }
    }

    quint32 Line(bool previousWord = false) const { return previousWord ? previous.line : current.line; }
    // The line of the last word (or the word before), trimmed, cut at
    // VcdShownLine characters.
    QString LineText(bool previousWord = false) const
    {
        const Word& word = previousWord ? previous : current;
        size_t from = word.lineStart == Lost ? word.begin : word.lineStart;
        size_t to = from;
        while (to < fill && buffer[to] != '\n' && to - from < size_t(VcdShownLine))
            ++to;
        const bool cut = to < fill && buffer[to] != '\n';
        while (from < to && VcdBlank(buffer[from]))
            ++from;
        while (to > from && VcdBlank(buffer[to - 1]))
            --to;
        QString text = QString::fromLatin1(buffer.get() + from, int(to - from));
        return cut ? text + QStringLiteral("...") : text;
    }

private:
    static constexpr size_t Lost = std::numeric_limits<size_t>::max();

    struct Word
    {
        size_t begin = 0;
        size_t end = 0;
        quint32 line = 1;
        size_t lineStart = 0;
    };

    void Allocate(size_t size)
    {
        std::unique_ptr<char[]> bigger(new char[size]);
        if (fill > 0)
            std::memcpy(bigger.get(), buffer.get(), fill);
        buffer = std::move(bigger);
        bufferSize = size;
    }

    // The bytes from the end of the last word up to `from` are the blanks
    // read since (blank lines, spaces, NUL bytes ...): of them only what the
    // last word's line may show stays, so that a run of blanks of any
    // length is never held; the bound on the buffer is a bound on words.
    // The line of the next word then starts at that word, which trims to
    // the same text.
    void DropBlanks(size_t& from)
    {
        const size_t stay = current.end + size_t(VcdShownLine) + 1;
        if (from <= stay)
            return;
        const size_t gone = from - stay;
        std::memmove(buffer.get() + stay, buffer.get() + from, fill - from);
        if (lineStart != Lost && lineStart >= stay)
            lineStart = lineStart >= from ? lineStart - gone : Lost;
        from = stay;
        pos -= gone;
        fill -= gone;
        // Position stays the place in the file.
        bufferOffset += qint64(gone);
    }

    // Moves what is still needed (the partial word from `from`, the last
    // word and, when near, the start of their lines) to the front and reads
    // on. False at the end of the file or when a word grows too long.
    bool Refill(size_t from)
    {
        if (atEnd)
            return false;
        DropBlanks(from);
        size_t keep = std::min(from, current.begin);
        for (size_t start : {lineStart, current.lineStart}) {
            if (start != Lost && keep - std::min(keep, start) <= size_t(VcdShownLine))
                keep = std::min(keep, start);
        }
        if (fill - keep >= bufferSize - 1) {
            if (qint64(bufferSize) > VcdMaxWord) {
                tooLong = true;
                atEnd = true;
                return false;
            }
            Allocate(2 * (bufferSize - 1) + 1);
        }
        std::memmove(buffer.get(), buffer.get() + keep, fill - keep);
        auto shift = [keep](size_t& offset) { offset = offset == Lost || offset < keep ? Lost : offset - keep; };
        for (Word* word : {&current, &previous}) {
            if (word->begin < keep) {
                // A word that is gone can no longer be shown.
                word->begin = word->end = 0;
                word->lineStart = Lost;
            } else {
                word->begin -= keep;
                word->end -= keep;
                shift(word->lineStart);
            }
        }
        shift(lineStart);
        bufferOffset += qint64(keep);
        pos -= keep;
        fill -= keep;
        const qint64 got = ReadInput(buffer.get() + fill, qint64(bufferSize - 1 - fill));
        if (got > 0)
            fill += size_t(got);
        buffer[fill] = ' ';
        if (got < 0)
            readFailed = true;
        if (got <= 0) {
            atEnd = true;
            return pos < fill;
        }
        return true;
    }

    static QString CompressionOf(const QByteArray& magic)
    {
        if (magic.startsWith("\x1f\x8b"))
            return QStringLiteral("gzip");
        if (magic.startsWith("BZh"))
            return QStringLiteral("bzip2");
        if (magic.startsWith("\xfd" "7zX"))
            return QStringLiteral("xz");
        if (magic.startsWith("\x28\xb5\x2f\xfd"))
            return QStringLiteral("zstd");
        if (magic.startsWith("PK\x03\x04"))
            return QStringLiteral("zip");
        return QString();
    }

    // Up to max bytes of the dump: the file's, or inflated from it. -1 when
    // the file cannot be read, or its compressed stream is damaged or ends
    // early (after the bytes it gave).
    qint64 ReadInput(char* to, qint64 max)
    {
        if (!gzip)
            return file.read(to, max);
        if (inputFailed)
            return -1;
        stream.next_out = reinterpret_cast<Bytef*>(to);
        stream.avail_out = uInt(std::min<qint64>(max, qint64(1) << 30));
        const uInt wanted = stream.avail_out;
        while (stream.avail_out > 0 && !streamEnded) {
            if (stream.avail_in == 0) {
                const qint64 got = file.read(compressed.get(), VcdCompressedChunk);
                if (got <= 0) {
                    // Before the stream's end: damaged or cut short.
                    inputFailed = true;
                    break;
                }
                stream.next_in = reinterpret_cast<Bytef*>(compressed.get());
                stream.avail_in = uInt(got);
            }
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                // gzip files may hold several members one after the other.
                if (stream.avail_in == 0 && file.atEnd())
                    streamEnded = true;
                else if (inflateReset(&stream) != Z_OK)
                    inputFailed = true;
                continue;
            }
            if (result != Z_OK) {
                inputFailed = true;
                break;
            }
        }
        const qint64 given = qint64(wanted - stream.avail_out);
        return given > 0 || !inputFailed ? given : -1;
    }

    QFile file;
    QString compression;
    bool gzip = false;
    z_stream stream = {};
    std::unique_ptr<char[]> compressed;
    bool streamEnded = false;
    bool inputFailed = false;
    std::unique_ptr<char[]> buffer;
    size_t bufferSize = 0;
    qint64 bufferOffset = 0;
    size_t pos = 0;
    size_t fill = 0;
    quint32 line = 1;
    size_t lineStart = 0;
    Word current;
    Word previous;
    bool atEnd = false;
    bool readFailed = false;
    bool tooLong = false;
};

// ---------------------------------------------------------------------------
// Identifier codes as the reader keeps them from their declaration on: up to
// 8 bytes packed into one number, a longer code (or one holding a NUL byte)
// as a 128-bit hash of its bytes, so that a code costs the same few bytes
// however long it is and its text need not be kept. The hash is seeded at
// random for each conversion, so that no dump can be made to have two of its
// codes taken for one.
struct VcdCodeKey
{
    quint64 first = 0;   // the packed bytes, or the first half of the hash
    quint64 second = 0;  // the second half of the hash
    bool hashed = false;

    bool operator==(const VcdCodeKey& other) const
    {
        return first == other.first && second == other.second && hashed == other.hashed;
    }
};

inline uint qHash(const VcdCodeKey& key, uint seed = 0)
{
    return uint(key.first) ^ seed;
}

class VcdCodeHasher
{
public:
    VcdCodeHasher()
    {
        QRandomGenerator* random = QRandomGenerator::system();
        seeds[0] = random->generate64();
        seeds[1] = random->generate64();
    }

    VcdCodeKey Key(const char* begin, const char* end) const
    {
        VcdCodeKey key;
        if (Pack(begin, end, key.first))
            return key;
        key.hashed = true;
        const quint64 length = quint64(end - begin);
        quint64 a = seeds[0] ^ length;
        quint64 b = seeds[1] + length * 0x9E3779B97F4A7C15ull;
        quint64 word;
        for (; end - begin >= 8; begin += 8) {
            std::memcpy(&word, begin, 8);
            a = Mix(a ^ word);
            b = Mix(b + (word ^ 0xA0761D6478BD642Full));
        }
        word = 0;
        std::memcpy(&word, begin, size_t(end - begin));
        a = Mix(a ^ word ^ (length << 56));
        b = Mix(b + (word ^ 0xE7037ED1A0B428DBull));
        key.first = Mix(a ^ (b >> 29));
        key.second = Mix(b ^ (a << 17));
        return key;
    }

    // A code of 1 to 8 bytes as one number, the first byte the lowest.
    // Byte by byte: a copy of a variable length into the key would stall
    // the load that follows it. A code holding a NUL byte is not packed
    // ("a" and "a\0" would share a key).
    static bool Pack(const char* begin, const char* end, quint64& key)
    {
        const qint64 length = end - begin;
        if (length < 1 || length > 8)
            return false;
        key = 0;
        bool nul = false;
        for (int i = 0; i < int(length); ++i) {
            nul |= begin[i] == 0;
            key |= quint64(uchar(begin[i])) << (8 * i);
        }
        return !nul;
    }

private:
    static quint64 Mix(quint64 x)
    {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        x ^= x >> 33;
        return x;
    }

    quint64 seeds[2];
};

// ---------------------------------------------------------------------------
// Header model: scopes and variables in flat lists with their texts in one
// arena, so that neither building, walking nor freeing it recurses however
// deep the scopes nest, nor allocates for each declaration.

// The words of one header command, its keyword first and without "$end";
// only the first VcdKeptWords are kept. A word stays valid until the
// command is cleared.
class VcdCommand
{
public:
    void Clear()
    {
        text.clear();
        count = 0;
    }
    void Add(const char* begin, const char* end)
    {
        if (count == VcdKeptWords)
            return;
        starts[count] = int(text.size());
        lengths[count] = int(end - begin);
        text.insert(text.end(), begin, end);
        ++count;
    }
    int Size() const { return count; }
    bool IsEmpty() const { return count == 0; }
    QByteArray Word(int i) const { return QByteArray::fromRawData(text.data() + starts[i], lengths[i]); }

private:
    std::vector<char> text;
    int starts[VcdKeptWords] = {};
    int lengths[VcdKeptWords] = {};
    int count = 0;
};

// A text of the arena.
struct VcdText
{
    quint32 offset = 0;
    quint32 length = 0;
};

// Appends index to a chain of items kept by its first and last index.
template <class Item>
void VcdChain(int& first, int& last, std::vector<Item>& items, int Item::*next, int index)
{
    if (last < 0)
        first = index;
    else
        items[size_t(last)].*next = index;
    last = index;
}

struct VcdScope
{
    VcdText name;
    int firstChild = -1;
    int lastChild = -1;
    int nextSibling = -1;
    int firstVar = -1;
    int lastVar = -1;
};

struct VcdVar
{
    VcdText name;
    VcdCodeKey code;  // none for a bus of bit selects
    int width = 1;
    int nextVar = -1;
    int bus = -1;  // a bus of bit selects: its bit map
    bool event = false;
};

class VcdHeader
{
public:
    VcdHeader() { scopes.push_back(VcdScope{Store("ROOT")}); }

    // Bytes held, about: the lists as allocated, and what bit selects add.
    qint64 HeldBytes() const
    {
        return held + qint64(text.capacity()) + qint64(scopes.capacity() * sizeof(VcdScope)) +
               qint64(vars.capacity() * sizeof(VcdVar)) + qint64(stack.capacity() * sizeof(int)) +
               qint64(buses.capacity() * sizeof(QMap<int, VcdCodeKey>));
    }
    int VarCount() const { return int(vars.size()); }
    const VcdVar& Var(int index) const { return vars[size_t(index)]; }
    QByteArray Text(const VcdText& t) const { return QByteArray::fromRawData(text.data() + t.offset, int(t.length)); }
    // Bit index -> code of a bus of bit selects.
    const QMap<int, VcdCodeKey>& Bits(const VcdVar& var) const { return buses[size_t(var.bus)]; }

    void Push(const QByteArray& name)
    {
        const int index = int(scopes.size());
        scopes.push_back(VcdScope{Store(name)});
        VcdScope& parent = scopes[size_t(current)];
        VcdChain(parent.firstChild, parent.lastChild, scopes, &VcdScope::nextSibling, index);
        stack.push_back(current);
        current = index;
    }
    // The path of the current scope ("/top/sub"; empty at the root).
    QByteArray CurrentPath() const
    {
        QByteArray path;
        auto add = [&](int scope) {
            if (scope != 0)  // the root has no name in a path
                path += '/' + Text(scopes[size_t(scope)].name);
        };
        for (int scope : stack)
            add(scope);
        add(current);
        return path;
    }
    // An $upscope without an open scope is left alone.
    void Pop()
    {
        if (!stack.empty()) {
            current = stack.back();
            stack.pop_back();
        }
    }
    void AddVar(const QByteArray& name, const VcdCodeKey& code, int width, bool event)
    {
        VcdVar var;
        var.name = Store(name);
        var.code = code;
        var.width = width;
        var.event = event;
        Append(var);
    }
    // The bit selects of one name in one scope form one variable.
    void AddBit(const QByteArray& name, const VcdCodeKey& code, int bit)
    {
        const int found = busIndex.value(qMakePair(current, name), -1);
        if (found >= 0) {
            buses[size_t(vars[size_t(found)].bus)].insert(bit, code);
        } else {
            VcdVar var;
            var.name = Store(name);
            var.bus = int(buses.size());
            buses.emplace_back();
            buses.back().insert(bit, code);
            busIndex.insert(qMakePair(current, QByteArray(name.constData(), name.size())), int(vars.size()));
            Append(var);
            held += VcdBusIndexBytes + name.size();
        }
        held += VcdBitBytes;
    }

    // The bytes the full names of all variables take as texts.
    qint64 NameBytes() const
    {
        qint64 bytes = 0;
        Walk([&](int, const std::vector<char>& path, const VcdText& name) {
            bytes += 2 * qint64(path.size() + 1 + name.length) + 32;
        });
        return bytes;
    }

    // Every variable in signal order: visit(variable, full name), the name
    // "%1/%2" (the scope's path, the variable's name) valid during the call.
    template <class Visit>
    void ForEachVar(Visit visit) const
    {
        std::vector<char> full;
        Walk([&](int var, const std::vector<char>& path, const VcdText& name) {
            full.assign(path.begin(), path.end());
            full.push_back('/');
            full.insert(full.end(), text.data() + name.offset, text.data() + name.offset + name.length);
            visit(var, full);
        });
    }

private:
    // For each scope first its variables in order, then its child scopes
    // in order, walked without recursion: visit(variable, scope path, name).
    template <class Visit>
    void Walk(Visit visit) const
    {
        std::vector<char> path;
        auto variables = [&](int scope) {
            for (int v = scopes[size_t(scope)].firstVar; v >= 0; v = vars[size_t(v)].nextVar)
                visit(v, path, vars[size_t(v)].name);
        };
        struct Frame
        {
            int child;
            size_t pathLength;
        };
        variables(0);
        std::vector<Frame> frames{{scopes[0].firstChild, 0}};
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.child < 0) {
                frames.pop_back();
                continue;
            }
            const int child = frame.child;
            frame.child = scopes[size_t(child)].nextSibling;
            path.resize(frame.pathLength);
            path.push_back('/');
            const VcdText& own = scopes[size_t(child)].name;
            path.insert(path.end(), text.data() + own.offset, text.data() + own.offset + own.length);
            variables(child);
            frames.push_back({scopes[size_t(child)].firstChild, path.size()});
        }
    }

    VcdText Store(const QByteArray& bytes)
    {
        const VcdText stored{quint32(text.size()), quint32(bytes.size())};
        text.insert(text.end(), bytes.constData(), bytes.constData() + bytes.size());
        return stored;
    }

    void Append(const VcdVar& var)
    {
        const int index = int(vars.size());
        vars.push_back(var);
        VcdScope& scope = scopes[size_t(current)];
        VcdChain(scope.firstVar, scope.lastVar, vars, &VcdVar::nextVar, index);
    }

    std::vector<char> text;
    std::vector<VcdScope> scopes;
    std::vector<VcdVar> vars;
    std::vector<QMap<int, VcdCodeKey>> buses;
    std::vector<int> stack;
    int current = 0;
    QHash<QPair<int, QByteArray>, int> busIndex;
    qint64 held = 0;
};

// ---------------------------------------------------------------------------
// Values.

// Where the values of an identifier code go: a signal, and for a bus of bit
// selects the bit (-1 for the whole value); the targets of one code are
// chained.
struct VcdTarget
{
    quint32 signal;
    qint32 bit;
    qint32 next;
};

// Identifier codes to their targets. Codes are short runs of printable
// characters; up to 8 of them are packed into one key of an open-addressing
// table, longer ones found by their hash (VcdCodeKey).
class VcdCodeTable
{
public:
    // The key of a code, for Add.
    VcdCodeKey Key(const QByteArray& code) const
    {
        return hasher.Key(code.constData(), code.constData() + code.size());
    }

    // Room for that many codes.
    void Reserve(qint64 count)
    {
        targets.reserve(size_t(count));
        heads.reserve(size_t(count));
        tails.reserve(size_t(count));
    }

    // Codes that read as numbers (Seal) go by number into the table from the
    // first on, while the numbers lie close together: the hash table then
    // holds the others only. A number far from the rest sends them all into
    // the hash table (Seal may bring them back).
    void Add(const VcdCodeKey& code, quint32 signal, qint32 bit)
    {
        int index = -1;
        quint32 number = 0;
        bool numbered = byNumber && !code.hashed && NumberOfKey(code.first, number);
        if (numbered && qint64(number) >= qint64(direct.size()) && qint64(number) > 4 * inDirect + 4096) {
            Unnumber();
            numbered = false;
        }
        if (numbered) {
            if (number >= direct.size())
                direct.resize(std::max<size_t>(size_t(number) + 1, direct.size() + direct.size() / 2), -1);
            index = direct[number];
            if (index < 0) {
                index = int(heads.size());
                heads.push_back(-1);
                tails.push_back(-1);
                direct[number] = index;
                ++inDirect;
            }
        } else {
            index = Find(code);
            if (index < 0) {
                index = int(heads.size());
                heads.push_back(-1);
                tails.push_back(-1);
                Insert(code, index);
            }
        }
        // Appended at the end of the code's chain, kept by its last target:
        // targets in signal order, however many variables share the code.
        const qint32 target = qint32(targets.size());
        targets.push_back({signal, bit, -1});
        qint32& tail = tails[size_t(index)];
        if (tail < 0)
            heads[size_t(index)] = target;
        else
            targets[size_t(tail)].next = target;
        tail = target;
    }

    // After the last Add. Simulators number their variables and write each
    // number in printable characters, the first the lowest digit ("!", "\"",
    // ... "~", "!!"); when the codes read as such numbers lie close
    // together, they are found by number in a table, whose entries the
    // changes of a dump visit in order where the hash table's slots are
    // scattered. Codes of other shapes stay in the hash table.
    void Seal()
    {
        if (byNumber) {
            // The numbered codes are in the table already.
            while (!direct.empty() && direct.back() < 0)
                direct.pop_back();
            direct.shrink_to_fit();
            return;
        }
        qint64 numbered = 0;
        quint32 largest = 0;
        const auto each = [this](auto visit) {
            for (size_t slot = 0; slot < keys.size(); ++slot) {
                if (keys[slot] == 0)
                    continue;
                char bytes[8];
                int length = 0;
                for (quint64 key = keys[slot]; key != 0; key >>= 8)
                    bytes[length++] = char(key & 0xFF);
                quint32 number = 0;
                if (Number(bytes, bytes + length, number))
                    visit(number, indexes[slot]);
            }
        };
        each([&](quint32 number, int) {
            ++numbered;
            largest = std::max(largest, number);
        });
        if (numbered == 0 || qint64(largest) > 4 * numbered + 4096)
            return;
        direct.assign(size_t(largest) + 1, -1);
        each([this](quint32 number, int index) { direct[number] = index; });
        if (numbered == qint64(used)) {
            // Every short code has its number: the hash table has no more to find.
            std::vector<quint64>().swap(keys);
            std::vector<int>().swap(indexes);
            used = 0;
        }
    }

    // The first target of the code in [begin, end); null when it is unknown.
    const VcdTarget* First(const char* begin, const char* end) const
    {
        int index = -1;
        quint32 number = 0;
        if (!direct.empty() && Number(begin, end, number))
            index = number < direct.size() ? direct[number] : -1;
        else
            index = Find(hasher.Key(begin, end));
        return index < 0 ? nullptr : &targets[size_t(heads[size_t(index)])];
    }
    const VcdTarget* Next(const VcdTarget* target) const
    {
        return target->next < 0 ? nullptr : &targets[size_t(target->next)];
    }
    // A hashed code takes a node of its hash table (its key, index, link
    // and hash, with the allocation's own bytes) and a bucket.
    qint64 HeldBytes() const
    {
        return qint64(keys.capacity()) * 12 + qint64(targets.capacity()) * qint64(sizeof(VcdTarget)) +
               qint64(heads.capacity() + tails.capacity() + direct.capacity()) * 4 +
               qint64(longCodes.capacity()) * 8 + qint64(longCodes.size()) * 64;
    }

private:
    static size_t Slot(quint64 key, size_t mask) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask; }

    // The number of a packed code (VcdCodeHasher::Pack), as Number reads it.
    static bool NumberOfKey(quint64 key, quint32& number)
    {
        char bytes[8];
        int length = 0;
        for (; key != 0 && length < 8; key >>= 8)
            bytes[length++] = char(key & 0xFF);
        return length > 0 && Number(bytes, bytes + length, number);
    }
    // The packed code of a number: its digits 1 to 94, the lowest first.
    static quint64 KeyOfNumber(quint32 number)
    {
        quint64 key = 0;
        for (int shift = 0; number > 0; shift += 8) {
            const quint32 digit = (number - 1) % 94 + 1;
            key |= quint64(digit + 32) << shift;
            number = (number - digit) / 94;
        }
        return key;
    }
    // The codes found by number go into the hash table.
    void Unnumber()
    {
        byNumber = false;
        for (size_t number = 0; number < direct.size(); ++number) {
            if (direct[number] >= 0) {
                VcdCodeKey key;
                key.first = KeyOfNumber(quint32(number));
                Insert(key, direct[number]);
            }
        }
        std::vector<qint32>().swap(direct);
        inDirect = 0;
    }

    // A code of one to four printable characters (! to ~) as a number, its
    // first character the lowest digit, digits 1 to 94 (so that "!" and
    // "!!" differ).
    static bool Number(const char* begin, const char* end, quint32& number)
    {
        const qint64 length = end - begin;
        if (length < 1 || length > 4)
            return false;
        number = 0;
        for (const char* p = end; p != begin;) {
            const uchar c = uchar(*--p);
            if (c < 33 || c > 126)
                return false;
            number = number * 94 + (c - 32);
        }
        return true;
    }

    // The code in the hash tables. Seal may take the numbered codes out of
    // them: First looks those up by number before it comes here, and Add
    // comes before Seal.
    int Find(const VcdCodeKey& code) const
    {
        if (code.hashed)
            return longCodes.value(code, -1);
        if (keys.empty())
            return -1;
        const size_t mask = keys.size() - 1;
        for (size_t slot = Slot(code.first, mask);; slot = (slot + 1) & mask) {
            if (keys[slot] == code.first)
                return indexes[slot];
            if (keys[slot] == 0)
                return -1;
        }
    }

    void Insert(const VcdCodeKey& code, int index)
    {
        if (code.hashed) {
            longCodes.insert(code, index);
            return;
        }
        if ((used + 1) * 2 > keys.size())
            Grow();
        Place(code.first, index);
    }

    void Place(quint64 key, int index)
    {
        const size_t mask = keys.size() - 1;
        size_t slot = Slot(key, mask);
        while (keys[slot] != 0)
            slot = (slot + 1) & mask;
        keys[slot] = key;
        indexes[slot] = index;
        ++used;
    }

    void Grow()
    {
        std::vector<quint64> oldKeys(std::max<size_t>(64, keys.size() * 2), 0);
        std::vector<int> oldIndexes(oldKeys.size(), -1);
        oldKeys.swap(keys);
        oldIndexes.swap(indexes);
        used = 0;
        for (size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i] != 0)
                Place(oldKeys[i], oldIndexes[i]);
        }
    }

    VcdCodeHasher hasher;
    std::vector<quint64> keys;
    std::vector<int> indexes;
    size_t used = 0;
    QHash<VcdCodeKey, int> longCodes;
    std::vector<qint32> heads;  // by code index: its first target
    std::vector<qint32> tails;  // by code index: its last target
    std::vector<qint32> direct;  // code number -> code index, -1 for none
    bool byNumber = true;        // numbered codes go into direct as they come
    qint64 inDirect = 0;         // codes in direct
    std::vector<VcdTarget> targets;
};

// What the reader keeps of each signal while the body is read.
struct VcdSignalState
{
    enum Flag : quint8 {
        Event = 2,        // each trigger is a pulse
        Valued = 4,       // a value was given
        Unknown = 8,      // an x, z, U, W or - was given
        Touched = 16,     // bus: a bit was reported in this time step
        InBatch = 32,     // changes in the batch being filled
        Stateful = 64,    // the encoder keeps state for it between batches
    };
    quint32 lastChange = std::numeric_limits<quint32>::max();
    quint32 busValue = 0;  // a bus of bit selects: the offset of its value in the bus arena
    quint16 step = 0;       // the time step of its last change (the low bits of its count)
    quint8 flags = 0;
    quint8 topMask = 0xFF;  // the bits of the value's top byte that the width holds
};

// The time scale ("1ns", "10 ps", "100 s") as time units per second: the
// exact rate when it is a whole number, else the nearest whole number above
// 0, with exact false. 0 when the text is not a time scale.
quint64 VcdUnitsPerSecond(const QByteArray& text, bool& exact)
{
    exact = false;
    QByteArray compact = text;
    compact.replace(' ', "");
    int digits = 0;
    while (digits < compact.size() && compact[digits] >= '0' && compact[digits] <= '9')
        ++digits;
    if (digits == 0 || digits > 15)
        return 0;
    const quint64 number = compact.left(digits).toULongLong();
    const QByteArray unit = compact.mid(digits).toLower();
    static const struct {
        const char* name;
        quint64 femtoseconds;
    } units[] = {{"s", 1000000000000000ull}, {"ms", 1000000000000ull}, {"us", 1000000000ull},
                 {"ns", 1000000ull},         {"ps", 1000ull},           {"fs", 1ull}};
    for (const auto& u : units) {
        if (unit != u.name)
            continue;
        if (number == 0)
            return 0;
        const unsigned __int128 period = (unsigned __int128)number * u.femtoseconds;  // in femtoseconds
        const unsigned __int128 second = 1000000000000000ull;
        if (second % period == 0) {
            exact = true;
            return quint64(second / period);
        }
        const quint64 nearest = quint64((second + period / 2) / period);
        return std::max<quint64>(1, nearest);
    }
    return 0;
}

}  // namespace VcdImport

using namespace VcdImport;

// One run of the reader: the file, the header, the signals with their
// states, the batch of changes and the encoder.
class VcdConversion
{
public:
    explicit VcdConversion(VcdReader& reader) : reader(reader) {}

    int Run();
    // Why the dump could not be read or the database not be made, as the
    // system gave it.
    QString FailureReason() const { return openFailure.isEmpty() ? encoder.FailureReason() : openFailure; }

private:
    enum Reason { SyntaxError, TimeBackwards, TimeTooLarge, RealValue, StringValue, LateDeclaration };

    bool Aborted() const { return reader.aborted.load(std::memory_order_relaxed); }
    bool NextWord(const char*& begin, const char*& end);
    int ReadHeader();
    int HeaderCommand(const VcdCommand& words);
    int VarCommand(const VcdCommand& words);
    int RefuseWidth(const QByteArray& name, const QString& why);
    int SetUp();
    int ReadBody();
    int ValueWord(const char* begin, const char* end);
    int TimeWord(const char* begin, const char* end);
    void AddValue(quint32 signal, const uchar* value);
    void AddChange(quint32 signal, quint64 time, const uchar* value);
    void Trigger(quint32 signal);
    void CommitTouched();
    int HandBatch();
    int Fail(Reason reason, bool previousWord = false);
    int Refuse(const QString& why);
    int RefuseMemory(const QString& what);
    bool OverLimit(qint64 more) const { return held + more > reader.memoryLimit; }
    int Finish();

    VcdReader& reader;
    VcdTokenSource source;
    QString openFailure;
    std::unique_ptr<VcdHeader> header{new VcdHeader};
    bool endOfDefinitions = false;
    bool sawTimeScale = false;
    QByteArray timeScale;
    QStringList logLines;

    quint64 currentTime = 0;
    quint16 step = 0;  // counts the time lines that moved the time on
    std::vector<VcdSignalState> states;
    std::vector<int> valueBytes;
    std::vector<uchar> busValues;  // the values of the buses of bit selects
    VcdCodeTable codes;
    std::vector<quint32> touched;
    std::vector<quint32> inBatch;
    QHash<quint32, quint64> pulseEnds;  // event signal -> the time its pulse falls back to 0
    std::vector<uchar> valueBuffer;
    int valueBufferUsed = 0;  // bytes of valueBuffer that may not be 0
    std::vector<uchar> maskedValue;
    int widestBytes = 1;
    VcdChangeBatch batch;
    qint64 batchBytes = VcdMaxBatchBytes;
    qint64 batchShare = 0;  // of held: the batches and the encoder's threads
    qint64 stepBytesCounted = 0;  // of batchShare: the time step a batch may pass its size by
    qint64 batchOverrun = 0;      // beyond that, the most a batch handed over passed it by
    int batches = 0;        // handed to the encoder before the last

    SdfSignalDefinitions definitions;
    SdfFileInfo fileInfo;
    VcdSdfEncoder encoder;

    // Bytes held, about, beside the file's: declarations, then signals,
    // batches and the encoder's state of signals that change in more than
    // one batch.
    qint64 held = 0;
    quint8 progressStep = 0;
    qint64 thresholds[100] = {};
};

bool VcdConversion::NextWord(const char*& begin, const char*& end)
{
    if (!source.Next(begin, end))
        return false;
    if (progressStep < 100 && source.Position() >= thresholds[progressStep]) {
        ++progressStep;
        Q_EMIT reader.ProgressValue(progressStep);
    }
    return true;
}

int VcdConversion::Run()
{
    Q_EMIT reader.ProgressValue(0);
    if (!source.Open(reader.vcdFileName, &openFailure))
        return -1;
    const qint64 size = source.Size();
    for (int i = 0; i < 100; ++i)
        thresholds[i] = qint64(i + 1) * size / 100;

    held = source.HeldBytes();
    int result = ReadHeader();
    if (result != 0 || Aborted())
        return Aborted() ? 0 : result;
    result = SetUp();
    if (result != 0 || Aborted())
        return Aborted() ? 0 : result;
    result = ReadBody();
    if (result == 0 && source.ReadFailed())
        return Refuse(QStringLiteral("The file could not be read to its end%1.\nLine nr is : %2")
                          .arg(source.Inflated() ? QStringLiteral(": its gzip stream is damaged or cut short") : QString())
                          .arg(source.Line()));
    if (result == 0 && source.TooLong())
        return RefuseMemory(QStringLiteral("a word longer than %1 MB").arg(VcdMaxWord >> 20));
    // A refused file is not finished: the new database is discarded.
    if (result != 0 || Aborted())
        return Aborted() ? 0 : result;
    result = Finish();
    if (result != 0 || Aborted())
        return Aborted() ? 0 : result;
    // The import log, for a conversion that succeeded.
    for (const QString& line : qAsConst(logLines))
        Q_EMIT reader.Log(line, ZarLog::Info, false);
    return 0;
}

// Commands up to $enddefinitions: each runs from its keyword to the word
// "$end", whatever white space parts its words.
int VcdConversion::ReadHeader()
{
    VcdCommand words;
    bool inCommand = false;
    bool first = true;
    const char* begin;
    const char* end;
    while (!endOfDefinitions && !Aborted() && NextWord(begin, end)) {
        // A dump begins with a command ($date, $timescale, $scope ...);
        // anything else is another kind of file, not read any further.
        if (first && *begin != '$') {
            // A compressed dump that is not read here is named as such.
            if (!source.Compression().isEmpty() && !source.Inflated())
                return Refuse(QStringLiteral("File %1 is not imported: it is compressed (%2); decompress it first.")
                                  .arg(reader.vcdFileName, source.Compression()));
            return Refuse(QStringLiteral("File %1 is not a value change dump: it does not begin with a "
                                         "declaration command.")
                              .arg(reader.vcdFileName));
        }
        first = false;
        const int length = int(end - begin);
        if (length == 4 && std::memcmp(begin, "$end", 4) == 0) {
            if (inCommand) {
                const int result = HeaderCommand(words);
                if (result != 0)
                    return result;
            }
            inCommand = false;
            words.Clear();
            if (OverLimit(header->HeldBytes()))
                return RefuseMemory(QStringLiteral("the declarations of %1 variables").arg(header->VarCount()));
        } else if (!inCommand) {
            // Words between commands carry nothing.
            if (*begin == '$') {
                inCommand = true;
                words.Add(begin, end);
            }
        } else {
            words.Add(begin, end);
        }
    }
    if (Aborted())
        return 0;
    if (source.TooLong())
        return RefuseMemory(QStringLiteral("a word longer than %1 MB").arg(VcdMaxWord >> 20));
    if (source.ReadFailed())
        return Refuse(QStringLiteral("File %1 could not be read to its end%2.")
                          .arg(reader.vcdFileName, source.Inflated() ? QStringLiteral(": its gzip stream is damaged or cut short")
                                                                      : QString()));
    if (first)
        return Refuse(QStringLiteral("File %1 is not a value change dump: it is empty.").arg(reader.vcdFileName));
    if (!endOfDefinitions)
        return Refuse(QStringLiteral("File %1 is not a value change dump: it has no $enddefinitions.")
                          .arg(reader.vcdFileName));
    if (header->VarCount() == 0)
        return Refuse(
            QStringLiteral("File %1 is not a value change dump: it declares no variable.").arg(reader.vcdFileName));
    return 0;
}

int VcdConversion::HeaderCommand(const VcdCommand& words)
{
    const QByteArray keyword = words.Word(0);
    if (keyword == "$timescale") {
        // "1ns", or the number and the unit as two words.
        sawTimeScale = true;
        timeScale.clear();
        for (int i = 1; i < words.Size(); ++i)
            timeScale += (i > 1 ? " " : "") + words.Word(i);
    } else if (keyword == "$scope") {
        // "$scope module top $end"; a scope without a name still nests.
        header->Push(words.Size() > 2 ? words.Word(2) : QByteArray());
    } else if (keyword == "$upscope") {
        header->Pop();
    } else if (keyword == "$var") {
        return VarCommand(words);
    } else if (keyword == "$enddefinitions") {
        endOfDefinitions = true;
    }
    // $date, $version, $comment and unknown commands carry nothing we keep.
    return 0;
}

// "$var type width code name [bit select]" (without its $end).
int VcdConversion::VarCommand(const VcdCommand& words)
{
    if (words.Size() < 5)
        return 0;  // no name: its values will name an unknown code
    const bool event = words.Word(1) == "event";
    // Digits only; anything else (or nothing) is a width of 1. A variable
    // wider than a signal may be is refused rather than cut: its high bits
    // would be lost without a word.
    const QByteArray widthWord = words.Word(2);
    qint64 declared = 0;
    bool tooWide = false;
    for (const char c : widthWord) {
        if (c < '0' || c > '9') {
            declared = 0;
            tooWide = false;
            break;
        }
        declared = declared * 10 + (c - '0');
        if (declared > VcdMaxWidth) {
            tooWide = true;
            declared = VcdMaxWidth + 1;
        }
    }
    QByteArray name = words.Word(4);
    if (tooWide && !event) {
        const QByteArray shown = widthWord.size() > 24 ? widthWord.left(24) + "..." : widthWord;
        return RefuseWidth(name, QStringLiteral("is %1 bits wide, more than").arg(QString::fromLatin1(shown)));
    }
    const int width = event ? 1 : int(std::max<qint64>(declared, 1));
    const VcdCodeKey code = codes.Key(words.Word(3));
    if (words.Size() == 6 && width == 1 && !event) {
        name.detach();
        QByteArray select = words.Word(5);
        const int bracket = select.lastIndexOf('[');
        if (bracket != 0) {
            const int cut = bracket < 0 ? select.size() : bracket;
            name += select.left(cut);
            select.remove(0, cut);
        }
        select.replace("[", "").replace("]", "");
        bool number = false;
        qint64 bit = select.toLongLong(&number);
        if (!number) {
            // Digits beyond 64 bits are still a bit no bus could hold.
            bool digits = !select.isEmpty();
            for (const char c : qAsConst(select))
                digits = digits && c >= '0' && c <= '9';
            if (digits)
                return RefuseWidth(name, QStringLiteral("selects bit %1, beyond").arg(QString::fromLatin1(select.left(24))));
            bit = 0;
        }
        if (bit > VcdMaxBitIndex)
            return RefuseWidth(name, QStringLiteral("selects bit %1, beyond").arg(bit));
        if (bit < 0) {
            // Not a bit of any bus a signal holds: refused here rather than
            // its values taken for those of an unknown code.
            const QByteArray full = header->CurrentPath() + '/' + name;
            const QByteArray shown = full.size() > 200 ? "..." + full.right(200) : full;
            return Refuse(QStringLiteral("File %1 is not imported: variable %2 selects bit %3, below the bit 0 of "
                                         "a signal.")
                              .arg(reader.vcdFileName, QString::fromLatin1(shown))
                              .arg(bit));
        }
        header->AddBit(name, code, int(bit));
        return 0;
    }
    // A range after a wider variable ("[7:0]") only repeats its width.
    header->AddVar(name, code, width, event);
    return 0;
}

// A variable (name, in the current scope) that no signal could hold.
int VcdConversion::RefuseWidth(const QByteArray& name, const QString& why)
{
    const QByteArray full = header->CurrentPath() + '/' + name;
    const QByteArray shown = full.size() > 200 ? "..." + full.right(200) : full;
    return Refuse(QStringLiteral("File %1 is not imported: variable %2 %3 the %4 bits a signal may hold.")
                      .arg(reader.vcdFileName, QString::fromLatin1(shown), why)
                      .arg(VcdMaxWidth));
}

int VcdConversion::SetUp()
{
    // Names are counted before they are made: scopes nested deep make long
    // names for every variable inside.
    if (OverLimit(header->HeldBytes() + header->NameBytes()))
        return RefuseMemory(QStringLiteral("the names of %1 variables").arg(header->VarCount()));

    const int threads = std::max(1, SdfEncoderThreadCount());
    batchBytes = std::clamp(reader.memoryLimit / 16, VcdMinBatchBytes, VcdMaxBatchBytes);
    const auto widthOf = [this](const VcdVar& var) {
        // A bus of bit selects reaches up to its highest bit, so that
        // "data [7]" ... "data [4]" alone still land on bits 7 to 4.
        return var.bus >= 0 ? header->Bits(var).lastKey() + 1 : var.width;
    };
    qint64 signalBytes = 0;
    qint64 busBytes = 0;
    qint64 stepBytes = 0;
    qint64 busyBytes = 0;
    qint64 count = 0;
    header->ForEachVar([&](int index, const std::vector<char>& name) {
        const VcdVar& var = header->Var(index);
        const int bytes = (widthOf(var) + 7) / 8;
        signalBytes += VcdSignalBytes + VcdNameBytes(qint64(name.size()));
        busBytes += var.bus >= 0 ? bytes : 0;
        stepBytes += VcdChangeBatch::BytesOf(bytes);
        busyBytes += VcdSdfEncoder::BusyStateBytesOf(bytes);
        widestBytes = std::max(widestBytes, bytes);
        ++count;
    });
    // While the signals are made: the declarations, the signals and the
    // codes' table. From then on: the signals with the encoder's records of
    // them, three batches' worth (two batches and the encoder's sorted copy
    // of one; the batch being filled may pass its size by one time step in
    // which every signal changes, and one handed over beyond its size is
    // counted then, HandBatch), the encoder's threads at work on the widest
    // values, and the values being read.
    batchShare = 3 * batchBytes + stepBytes + batchBytes / 2 + threads * VcdSdfEncoder::WorkBytesOf(widestBytes);
    stepBytesCounted = stepBytes;
    const qint64 making = header->HeldBytes() + signalBytes + count * VcdCodeBytes;
    const qint64 fixed = signalBytes + count * VcdEncodedSignalBytes + busBytes + batchShare + 4 * qint64(widestBytes);
    if (OverLimit(std::max(making, fixed)))
        return RefuseMemory(QStringLiteral("%1 signals of up to %2 bits").arg(count).arg(widestBytes * 8));
    // Signals whose state through a long dump could take more than this
    // share of the bound go through the encoder's temporary file when the
    // dump takes more than one batch, so that their state is held only a
    // group at a time.
    encoder.SetSpill(busyBytes > reader.memoryLimit / VcdSpillShare);

    states.resize(size_t(count));
    valueBytes.resize(size_t(count));
    busValues.assign(size_t(busBytes), 0);
    codes.Reserve(count);
    size_t busOffset = 0;
    quint32 i = 0;
    header->ForEachVar([&](int index, const std::vector<char>& name) {
        const VcdVar& var = header->Var(index);
        const bool bitSelects = var.bus >= 0;
        const int width = widthOf(var);
        SdfSignalDefinition definition;
        definition.kind = !bitSelects && width == 1 ? 1 : 2;
        definition.name = QString::fromLatin1(name.data(), int(name.size()));
        definition.SetWidth(width);
        definition.id = definitions.NextId();
        definitions.Add(definition);
        VcdSignalState& state = states[i];
        state.topMask = width % 8 ? quint8((1u << (width % 8)) - 1) : quint8(0xFF);
        valueBytes[i] = (width + 7) / 8;
        if (bitSelects) {
            state.busValue = quint32(busOffset);
            busOffset += size_t(valueBytes[i]);
            const QMap<int, VcdCodeKey>& bits = header->Bits(var);
            for (auto it = bits.cbegin(); it != bits.cend(); ++it)
                codes.Add(it.value(), i, it.key());
        } else {
            if (var.event)
                state.flags |= VcdSignalState::Event;
            codes.Add(var.code, i, -1);
        }
        ++i;
    });
    codes.Seal();
    // The declarations have done their work.
    header.reset();
    // The codes' table (freed before the encoder finishes) takes less than
    // what the finished signals take.
    held = source.HeldBytes() + fixed;

    valueBuffer.assign(size_t(widestBytes), 0);
    maskedValue.assign(size_t(widestBytes), 0);
    touched.reserve(states.size());
    batch.SetValueBytes(&valueBytes);
    // A batch goes on when it holds batchBytes: room for that, so that
    // it does not move as it grows.
    batch.Reserve(size_t(batchBytes / qint64(sizeof(VcdChangeBatch::Change))) + states.size() + 1024);
    encoder.SetFileName(reader.sdfFileName);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&fileInfo);
    encoder.SetAbortFlag(&reader.aborted);
    return encoder.Open();
}

int VcdConversion::ReadBody()
{
    const char* begin;
    const char* end;
    // Up to the first time or command; values before it are skipped.
    for (;;) {
        if (Aborted() || !NextWord(begin, end))
            return 0;
        if (*begin == '#' || *begin == '$')
            break;
    }
    for (;;) {
        int result = 0;
        const char first = *begin;
        if (first == '#') {
            result = TimeWord(begin, end);
        } else if (first == '$') {
            // $dumpvars, $dumpall, $dumpon and $dumpoff only frame values;
            // any other command ($comment ...) is passed over up to $end.
            const QByteArray keyword = QByteArray::fromRawData(begin, int(end - begin));
            // A declaration among the changes would leave its code unknown
            // and fail at its first value: named where it stands.
            if (keyword == "$var")
                return Fail(LateDeclaration);
            if (keyword != "$end" && !keyword.startsWith("$dump")) {
                do {
                    if (!NextWord(begin, end))
                        return 0;
                } while (end - begin != 4 || std::memcmp(begin, "$end", 4) != 0);
            }
        } else {
            result = ValueWord(begin, end);
        }
        if (result != 0)
            return result;
        if (Aborted() || !NextWord(begin, end))
            return 0;
    }
}

// A value and its code: "1!" (a scalar, the code in the same word), or
// "b1x01 #" (a vector, the code the next word).
int VcdConversion::ValueWord(const char* begin, const char* end)
{
    const char first = *begin;
    const char* codeBegin = begin + 1;
    const char* codeEnd = end;
    uchar* value = valueBuffer.data();
    bool unknown = false;
    auto codeWord = [&]() { return NextWord(codeBegin, codeEnd); };
    switch (first) {
    case 'b':
    case 'B': {
        // The digit 1 (and H) sets its bit, counted from the right; digits
        // beyond the widest signal are dropped.
        const char* digits = begin + 1;
        const qint64 bits = qint64(valueBuffer.size()) * 8;
        const qint64 count = std::min<qint64>(end - digits, bits);
        std::fill(valueBuffer.begin(), valueBuffer.begin() + valueBufferUsed, uchar(0));
        valueBufferUsed = int((count + 7) / 8);
        // Eight digits a byte, the byte built in a register.
        uint states = 0;
        const char* digit = end;
        for (qint64 byte = 0; byte * 8 < count; ++byte) {
            const int n = int(std::min<qint64>(8, count - byte * 8));
            uint bits = 0;
            for (int k = 0; k < n; ++k) {
                const uint meaning = vcdDigits.meaning[uchar(*--digit)];
                bits |= (meaning & 1u) << k;
                states |= meaning;
            }
            value[byte] = uchar(bits);
        }
        unknown = states & 2;
        if (!codeWord())
            return Fail(SyntaxError);
        break;
    }
    case 'r':
    case 'R':
        return Fail(RealValue);
    case 's':
    case 'S':
        return Fail(StringValue);
    case '1':
    case 'h':
    case 'H':
        value[0] = 1;
        break;
    case '0':
    case 'l':
    case 'L':
        value[0] = 0;
        break;
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
    case 'u':
    case 'U':
    case 'w':
    case 'W':
    case '-':
        value[0] = 0;
        unknown = true;
        break;
    default:
        return Fail(SyntaxError);
    }
    if (first != 'b' && first != 'B') {
        // A scalar clears the bytes a vector before may have left (a wider
        // signal reads them); its code follows at once, or (tolerated) as
        // the next word.
        if (valueBufferUsed > 1)
            std::fill(valueBuffer.begin() + 1, valueBuffer.begin() + valueBufferUsed, uchar(0));
        valueBufferUsed = 1;
        if (codeBegin == codeEnd && !codeWord())
            return Fail(SyntaxError);
    }
    const VcdTarget* target = codes.First(codeBegin, codeEnd);
    if (!target)
        return Fail(SyntaxError);
    for (; target; target = codes.Next(target)) {
        VcdSignalState& state = states[target->signal];
        if (unknown && !(state.flags & VcdSignalState::Event))
            state.flags |= VcdSignalState::Unknown;
        if (target->bit < 0) {
            AddValue(target->signal, value);
            continue;
        }
        uchar& byte = busValues[state.busValue + quint32(target->bit / 8)];
        const uchar mask = uchar(1u << (target->bit % 8));
        byte = (value[0] & 1) ? uchar(byte | mask) : uchar(byte & ~mask);
        if (!(state.flags & VcdSignalState::Touched)) {
            state.flags |= VcdSignalState::Touched;
            touched.push_back(target->signal);
        }
    }
    return 0;
}

int VcdConversion::TimeWord(const char* begin, const char* end)
{
    CommitTouched();
    if (end - begin < 2)
        return Fail(SyntaxError);
    quint64 time = 0;
    for (const char* p = begin + 1; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return Fail(SyntaxError);
        if (time > (VcdMaxTime - quint64(*p - '0')) / 10)
            return Fail(TimeTooLarge);
        time = time * 10 + quint64(*p - '0');
    }
    // The encoder takes each signal's changes in time order.
    if (time < currentTime)
        return Fail(TimeBackwards);
    if (time != currentTime)
        ++step;
    if (time != currentTime && batch.Bytes() >= batchBytes) {
        // Between two time steps: every change of a step goes in one batch.
        const int handed = HandBatch();
        if (handed != 0)
            return handed;
    }
    currentTime = time;
    return 0;
}

// A value for a whole signal at the current time; bits above the signal's
// width are cleared.
void VcdConversion::AddValue(quint32 signal, const uchar* value)
{
    VcdSignalState& state = states[signal];
    if (state.flags & VcdSignalState::Event) {
        if (value[0] & 1)
            Trigger(signal);
        return;
    }
    const int bytes = valueBytes[signal];
    if (value[bytes - 1] & ~state.topMask) {
        std::memcpy(maskedValue.data(), value, size_t(bytes));
        maskedValue[size_t(bytes - 1)] &= state.topMask;
        value = maskedValue.data();
    }
    AddChange(signal, currentTime, value);
}

void VcdConversion::AddChange(quint32 signal, quint64 time, const uchar* value)
{
    VcdSignalState& state = states[signal];
    // A change in another time step than the signal's last one cannot
    // replace it: the batch need not look.
    batch.Add(signal, time, value, state.lastChange, state.step == step);
    state.step = step;
    state.flags |= VcdSignalState::Valued;
    if (!(state.flags & VcdSignalState::InBatch)) {
        state.flags |= VcdSignalState::InBatch;
        inBatch.push_back(signal);
    }
}

// A trigger is 1 for one sample: it falls back to 0 at the next sample,
// unless the next trigger comes there.
void VcdConversion::Trigger(quint32 signal)
{
    static const uchar one[1] = {1};
    static const uchar zero[1] = {0};
    // An event reads 0 up to its first trigger.
    if (!(states[signal].flags & VcdSignalState::Valued) && currentTime > 0)
        AddChange(signal, 0, zero);
    auto it = pulseEnds.find(signal);
    if (it != pulseEnds.end()) {
        if (it.value() > currentTime)
            return;  // triggered at this time already
        if (it.value() < currentTime)
            AddChange(signal, it.value(), zero);
    }
    AddChange(signal, currentTime, one);
    // A pulse at the last time the encoder can hold lasts to the end.
    if (currentTime < VcdMaxTime)
        pulseEnds.insert(signal, currentTime + 1);
    else
        pulseEnds.remove(signal);
}

// The buses of bit selects whose bits were reported in this time step get
// their value at this time.
void VcdConversion::CommitTouched()
{
    for (quint32 signal : touched) {
        VcdSignalState& state = states[signal];
        state.flags &= quint8(~VcdSignalState::Touched);
        AddChange(signal, currentTime, busValues.data() + state.busValue);
    }
    touched.clear();
}

// Hands a full batch to the encoder. The signals in it that the encoder has
// not met before keep encoding state from now on: refused when that state
// would pass the bound.
int VcdConversion::HandBatch()
{
    // A batch beyond its size by more than a time step counted for it: the
    // batch and the encoder's sorted copy of it take the rest.
    const qint64 beyond = batch.Bytes() - batchBytes - stepBytesCounted;
    if (beyond > batchOverrun) {
        const qint64 more = 2 * (beyond - batchOverrun);
        if (OverLimit(more))
            return RefuseMemory(QStringLiteral("a time step of %1 MB of changes").arg((batch.Bytes() >> 20) + 1));
        held += more;
        batchOverrun = beyond;
    }
    if (encoder.Spills()) {
        // The changes go to the encoder's temporary file: nothing is held
        // per signal, a little per batch.
        for (quint32 signal : inBatch)
            states[signal].flags &= quint8(~VcdSignalState::InBatch);
        inBatch.clear();
        const qint64 more = encoder.SpillBytesPerBatch();
        if (OverLimit(more))
            return RefuseMemory(QStringLiteral("the bookkeeping of %1 batches of changes in the temporary file")
                                    .arg(batches + 1));
        held += more;
    } else {
        qint64 more = 0;
        int newSignals = 0;
        for (quint32 signal : inBatch) {
            VcdSignalState& state = states[signal];
            state.flags &= quint8(~VcdSignalState::InBatch);
            if (!(state.flags & VcdSignalState::Stateful)) {
                state.flags |= VcdSignalState::Stateful;
                more += VcdSdfEncoder::StateBytesOf(valueBytes[signal]);
                ++newSignals;
            }
        }
        inBatch.clear();
        if (OverLimit(more))
            return RefuseMemory(QStringLiteral("the encoding state of %1 signals that change all through the dump")
                                    .arg(newSignals));
        held += more;
    }
    ++batches;
    if (encoder.Encode(batch) != 0) {
        if (encoder.OutOfMemory())
            return Refuse(QStringLiteral("There is not enough memory to import file %1.").arg(reader.vcdFileName));
        return -1;
    }
    return 0;
}

int VcdConversion::Fail(Reason reason, bool previousWord)
{
    // Text cut short by a failed read is not the dump's fault.
    if (source.ReadFailed())
        return Refuse(QStringLiteral("The file could not be read to its end%1.\nLine nr is : %2")
                          .arg(source.Inflated() ? QStringLiteral(": its gzip stream is damaged or cut short") : QString())
                          .arg(source.Line(previousWord)));
    QString why;
    switch (reason) {
    case TimeBackwards:
        why = QStringLiteral("Time values must not decrease.\n");
        break;
    case TimeTooLarge:
        why = QStringLiteral("Time values of 2^56 or more are not supported.\n");
        break;
    case RealValue:
        why = QStringLiteral("Real values are not supported.\n");
        break;
    case StringValue:
        why = QStringLiteral("String values are not supported.\n");
        break;
    case SyntaxError:
        why = QStringLiteral("Syntax error.\n");
        break;
    case LateDeclaration:
        why = QStringLiteral("Variables must be declared before $enddefinitions.\n");
        break;
    }
    reader.errorText = why + QStringLiteral("Line nr is : %1\nLine content is : %2")
                                 .arg(source.Line(previousWord))
                                 .arg(source.LineText(previousWord));
    return -1;
}

int VcdConversion::Refuse(const QString& why)
{
    reader.errorText = why;
    return -1;
}

int VcdConversion::RefuseMemory(const QString& what)
{
    return Refuse(QStringLiteral("File %1 is not imported: it would take more than the %2 MB of memory an import "
                                 "may hold (%3).")
                      .arg(reader.vcdFileName)
                      .arg(reader.memoryLimit >> 20)
                      .arg(what));
}

int VcdConversion::Finish()
{
    // Bits reported after the last time line belong to its step.
    CommitTouched();
    quint64 lastSample = currentTime;
    static const uchar zero[1] = {0};
    for (auto it = pulseEnds.cbegin(); it != pulseEnds.cend(); ++it) {
        AddChange(it.key(), it.value(), zero);
        lastSample = std::max(lastSample, it.value());
    }
    // A signal without any value reads 0, as x does: a database signal
    // needs a first value.
    std::fill(valueBuffer.begin(), valueBuffer.end(), uchar(0));
    valueBufferUsed = 0;
    int unknown = 0;
    for (size_t i = 0; i < states.size(); ++i) {
        if (!(states[i].flags & VcdSignalState::Valued))
            AddChange(quint32(i), 0, valueBuffer.data());
        if (states[i].flags & VcdSignalState::Unknown)
            ++unknown;
    }

    // What only the reading needed goes before the encoding from the
    // temporary file, which may then take what the bound leaves beside the
    // signals' definitions.
    codes = VcdCodeTable();
    std::vector<VcdSignalState>().swap(states);
    std::vector<uchar>().swap(busValues);
    std::vector<quint32>().swap(touched);
    std::vector<quint32>().swap(inBatch);
    encoder.SetSpillBudget(reader.memoryLimit - (held - batchShare));

    Q_EMIT reader.ProgressText(QStringLiteral("Post processing..."));
    Q_EMIT reader.ProgressBusy(true);
    while (progressStep < 100)
        Q_EMIT reader.ProgressValue(++progressStep);
    if (Aborted())
        return 0;
    if (encoder.Drain(batch) != 0) {
        if (encoder.OutOfMemory())
            return Refuse(QStringLiteral("There is not enough memory to import file %1.").arg(reader.vcdFileName));
        if (encoder.SignalsOverBudget() > 0)
            return RefuseMemory(QStringLiteral("the encoding state of %1 signals that change all through the dump")
                                    .arg(encoder.SignalsOverBudget()));
        return -1;
    }
    if (Aborted())
        return 0;

    if (sawTimeScale) {
        bool exact = false;
        const quint64 rate = VcdUnitsPerSecond(timeScale, exact);
        fileInfo.timeUnitsPerSecond = rate;
        if (rate == 0)
            logLines << QStringLiteral("The time scale \"%1\" is not understood: the database keeps no time base.")
                            .arg(QString::fromLatin1(timeScale));
        else if (!exact)
            logLines << QStringLiteral("The time scale %1 is not a whole number of time units per second: the "
                                       "database keeps %2 per second, the nearest it can hold.")
                            .arg(QString::fromLatin1(timeScale))
                            .arg(rate);
    }
    if (unknown > 0)
        logLines << (unknown == 1 ? QStringLiteral("1 signal held x/z values, shown as 0.")
                                  : QStringLiteral("%1 signals held x/z values, shown as 0.").arg(unknown));

    // A database holds at least two samples: a dump of one time step still
    // opens.
    fileInfo.nrOfSamples = std::max<quint64>(lastSample + 1, 2);
    fileInfo.nrOfCaptures = 1;
    fileInfo.triggerPosition = 0;
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.Finish(flags) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------

VcdReader::VcdReader(QObject* parent) : QObject(parent)
{
    ZarLog::RegisterMetaType();
}

VcdReader::~VcdReader() = default;

void VcdReader::SetFileNames(const QString& vcdFile, const QString& sdfFile)
{
    vcdFileName = vcdFile;
    sdfFileName = sdfFile;
}

void VcdReader::SetMemoryLimit(qint64 bytes)
{
    memoryLimit = bytes > 0 ? bytes : DefaultMemoryLimit;
}

int VcdReader::Run()
{
    errorText.clear();
    failureReason.clear();
    try {
        VcdConversion conversion(*this);
        const int result = conversion.Run();
        if (result != 0)
            failureReason = conversion.FailureReason();
        return result;
    } catch (const std::bad_alloc&) {
        // Whatever was made goes with the conversion; the file is discarded.
        errorText = QStringLiteral("There is not enough memory to import file %1.").arg(vcdFileName);
        return -1;
    }
}

void VcdReader::Abort()
{
    aborted.store(true);
}
