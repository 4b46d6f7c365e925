#include "VcdReader.h"

#include "VcdSdfEncoder.h"

#include "sdf/SdfSignalDefinition.h"
#include "sdf/SdfTypes.h"
#include "sdf/SignalDataBaseEncoderForSamples.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace VcdImport {

// Samples a signal gathers before they go to the encoder as one batch.
constexpr int VcdBatchSamples = 1024;
// Values wider than this keep their low bits: a batch of one such signal
// takes 8 MiB.
constexpr int VcdMaxWidth = 65536;
// Bit selects beyond this index are left out of their bus.
constexpr int VcdMaxBitIndex = VcdMaxWidth - 1;
// The encoder keeps times in 56 bits.
constexpr quint64 VcdMaxTime = (quint64(1) << 56) - 1;
constexpr qint64 VcdReadChunk = qint64(4) << 20;

bool VcdBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The whole lines of a file, read in large chunks; a line is handed out as
// a range inside the chunk, valid until the next call.
class VcdLineSource
{
public:
    bool Open(const QString& name)
    {
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        buffer.resize(size_t(VcdReadChunk));
        return true;
    }
    qint64 Size() const { return file.size(); }
    // Bytes of the file taken as lines so far.
    qint64 Position() const { return consumed; }
    bool ReadFailed() const { return readFailed; }

    bool Next(const char*& begin, const char*& end)
    {
        for (;;) {
            const char* from = buffer.data() + start;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', fill - start));
            if (newline) {
                begin = from;
                end = newline;
                start = size_t(newline - buffer.data()) + 1;
                consumed += end - begin + 1;
                return true;
            }
            if (atEnd) {
                if (start == fill)
                    return false;
                begin = from;
                end = buffer.data() + fill;
                consumed += end - begin;
                start = fill;
                return true;
            }
            const size_t rest = fill - start;
            std::memmove(buffer.data(), from, rest);
            start = 0;
            fill = rest;
            if (fill == buffer.size())
                buffer.resize(buffer.size() * 2);  // a line longer than a chunk
            const qint64 got = file.read(buffer.data() + fill, qint64(buffer.size() - fill));
            if (got < 0)
                readFailed = true;
            if (got <= 0)
                atEnd = true;
            else
                fill += size_t(got);
        }
    }

private:
    QFile file;
    std::vector<char> buffer;
    size_t start = 0;
    size_t fill = 0;
    qint64 consumed = 0;
    bool atEnd = false;
    bool readFailed = false;
};

// ---------------------------------------------------------------------------
// Header model.

struct VcdVar
{
    QByteArray name;
    int width = -1;
    QByteArray code;         // empty for a bus of bit selects
    QMap<int, QByteArray> bits;  // bit index -> code
};

struct VcdScope
{
    QByteArray name;
    std::vector<std::unique_ptr<VcdScope>> children;
    std::vector<std::unique_ptr<VcdVar>> vars;
};

class VcdScopeTree
{
public:
    VcdScopeTree() { Reset(); }

    void Reset()
    {
        root.reset(new VcdScope);
        root->name = "ROOT";
        current = root.get();
        stack.clear();
    }
    void Push(const QByteArray& name)
    {
        auto* scope = new VcdScope;
        scope->name = name;
        current->children.emplace_back(scope);
        stack.append(current);
        current = scope;
    }
    // An $upscope without an open scope is left alone.
    void Pop()
    {
        if (!stack.isEmpty())
            current = stack.takeLast();
    }
    void AddVar(std::unique_ptr<VcdVar> var) { current->vars.push_back(std::move(var)); }
    // The bit selects of one name in one scope form one variable.
    void AddBitVar(std::unique_ptr<VcdVar> var)
    {
        for (const std::unique_ptr<VcdVar>& held : current->vars) {
            if (held->code.isEmpty() && held->name == var->name) {
                for (auto it = var->bits.cbegin(); it != var->bits.cend(); ++it)
                    held->bits.insert(it.key(), it.value());
                return;
            }
        }
        current->vars.push_back(std::move(var));
    }
    const VcdScope* Root() const { return root.get(); }

private:
    std::unique_ptr<VcdScope> root;
    VcdScope* current = nullptr;
    QVector<VcdScope*> stack;
};

// One variable of the flattened tree, in signal order.
struct VcdSignal
{
    QString fullName;
    int width = 0;
    QByteArray code;
    QMap<int, QByteArray> bits;
};

void VcdFlatten(const VcdScope* scope, const QString& path, QVector<VcdSignal>& out)
{
    for (const std::unique_ptr<VcdVar>& var : scope->vars)
        out.append({QStringLiteral("%1/%2").arg(path, QString::fromLatin1(var->name)), var->width, var->code, var->bits});
    for (const std::unique_ptr<VcdScope>& child : scope->children)
        VcdFlatten(child.get(), QStringLiteral("%1/%2").arg(path, QString::fromLatin1(child->name)), out);
}

// ---------------------------------------------------------------------------
// Values.

// The batch of one signal. A bus of bit selects also holds the value being
// built in the current time step, which starts from its last value.
struct VcdSignalBuf
{
    VcdSignalBuf(int signalId, int width, bool bitSelects)
        : id(signalId), valueBytes((width + 7) / 8), bitSelects(bitSelects),
          values(size_t(valueBytes) * VcdBatchSamples), times(VcdBatchSamples)
    {
        if (bitSelects)
            pending.assign(size_t(valueBytes), 0);
    }

    int id;
    int valueBytes;
    bool bitSelects;
    std::vector<uchar> values;
    std::vector<quint64> times;
    int count = 0;
    bool valued = false;  // a value was added since the start
    // Bus of bit selects: the value of this step, its time, and whether a
    // bit was reported since the last commit.
    std::vector<uchar> pending;
    quint64 pendingTime = 0;
    bool clean = true;
};

// Where the values of an identifier code go: a signal, and for a bus of bit
// selects the bit (-1 for the whole value).
struct VcdTarget
{
    VcdSignalBuf* buffer;
    int bit;
};

// Identifier codes to their targets. Codes are short runs of printable
// characters; up to 8 of them are packed into one key of an open-addressing
// table, longer ones looked up by text.
class VcdCodeTable
{
public:
    void Add(const QByteArray& code, const VcdTarget& target)
    {
        int index = Find(code.constData(), code.constData() + code.size());
        if (index < 0) {
            index = int(targets.size());
            targets.emplace_back();
            Insert(code, index);
        }
        targets[size_t(index)].push_back(target);
    }

    // The targets of the code in [begin, end); null when it is unknown.
    const std::vector<VcdTarget>* Targets(const char* begin, const char* end) const
    {
        const int index = Find(begin, end);
        return index < 0 ? nullptr : &targets[size_t(index)];
    }

private:
    static bool Pack(const char* begin, const char* end, quint64& key)
    {
        const qint64 length = end - begin;
        if (length < 1 || length > 8)
            return false;
        key = 0;
        std::memcpy(&key, begin, size_t(length));
        return key != 0;
    }
    static size_t Slot(quint64 key, size_t mask) { return size_t((key * 0x9E3779B97F4A7C15ull) >> 40) & mask; }

    int Find(const char* begin, const char* end) const
    {
        quint64 key;
        if (!Pack(begin, end, key) || std::memchr(begin, 0, size_t(end - begin)))
            return long_.value(QByteArray::fromRawData(begin, int(end - begin)), -1);
        if (keys.empty())
            return -1;
        const size_t mask = keys.size() - 1;
        for (size_t slot = Slot(key, mask);; slot = (slot + 1) & mask) {
            if (keys[slot] == key)
                return indexes[slot];
            if (keys[slot] == 0)
                return -1;
        }
    }

    void Insert(const QByteArray& code, int index)
    {
        quint64 key;
        if (!Pack(code.constData(), code.constData() + code.size(), key) || code.contains('\0')) {
            long_.insert(code, index);
            return;
        }
        if ((used + 1) * 2 > keys.size())
            Grow();
        Place(key, index);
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

    std::vector<quint64> keys;
    std::vector<int> indexes;
    size_t used = 0;
    QHash<QByteArray, int> long_;
    std::vector<std::vector<VcdTarget>> targets;
};

}  // namespace VcdImport

using namespace VcdImport;

// One run of the reader: the file, the header tree, the signals with their
// batches and the encoder.
class VcdConversion
{
public:
    explicit VcdConversion(VcdReader& reader) : reader(reader) {}

    int Run();

private:
    enum Reason { SyntaxError, TimeBackwards, TimeTooLarge };

    bool Aborted() const { return reader.aborted.load(std::memory_order_relaxed); }
    bool NextLine(const char*& begin, const char*& end);
    void ReadHeader();
    void HeaderCommand(const QVector<QByteArray>& words);
    void VarCommand(const QVector<QByteArray>& words);
    int SetUp();
    int ReadBody();
    int BodyLine(const char* begin, const char* end);
    int TimeLine(const char* begin, const char* end);
    void Add(VcdSignalBuf& buffer, const uchar* value);
    void Hand(VcdSignalBuf& buffer);
    void Commit(VcdSignalBuf& buffer);
    void CommitTouched();
    int Fail(const char* begin, const char* end, Reason reason = SyntaxError);
    int Finish();

    VcdReader& reader;
    VcdLineSource source;
    VcdScopeTree tree;
    bool endOfDefinitions = false;
    QByteArray timeScale;  // kept as read; the database records no unit

    quint64 currentTime = 0;
    std::vector<std::unique_ptr<VcdSignalBuf>> buffers;
    VcdCodeTable codes;
    std::vector<VcdSignalBuf*> touched;
    std::vector<uchar> valueBuffer;

    SdfSignalDefinitions definitions;
    SdfFileInfo fileInfo;
    VcdSdfEncoder encoder;

    quint32 lineCount = 0;
    quint8 progressStep = 0;
    qint64 thresholds[100] = {};
};

bool VcdConversion::NextLine(const char*& begin, const char*& end)
{
    if (!source.Next(begin, end))
        return false;
    ++lineCount;
    if (progressStep < 100 && source.Position() >= thresholds[progressStep]) {
        ++progressStep;
        Q_EMIT reader.ProgressValue(progressStep);
    }
    return true;
}

int VcdConversion::Run()
{
    Q_EMIT reader.ProgressValue(0);
    if (!source.Open(reader.vcdFileName))
        return -1;
    const qint64 size = source.Size();
    for (int i = 0; i < 100; ++i)
        thresholds[i] = qint64(i + 1) * size / 100;

    ReadHeader();
    if (Aborted())
        return 0;
    if (SetUp() != 0)
        return -1;
    if (Aborted())
        return 0;
    int result = ReadBody();
    if (result == 0 && source.ReadFailed()) {
        reader.errorText = QStringLiteral("The file could not be read to its end.\nLine nr is : %1").arg(lineCount);
        result = -1;
    }
    // A refused file is not finished: the new database is discarded.
    if (result != 0 || Aborted())
        return result;
    return Finish();
}

// Commands up to $enddefinitions. A command runs from its keyword to the
// word "$end", over as many lines as it takes; a line may hold several.
void VcdConversion::ReadHeader()
{
    QVector<QByteArray> words;
    const char* begin;
    const char* end;
    while (!endOfDefinitions && !Aborted() && NextLine(begin, end)) {
        const char* p = begin;
        while (p < end && !endOfDefinitions) {
            while (p < end && VcdBlank(*p))
                ++p;
            const char* word = p;
            while (p < end && !VcdBlank(*p))
                ++p;
            if (word == p)
                break;
            words.append(QByteArray(word, int(p - word)));
            if (words.last() == "$end") {
                HeaderCommand(words);
                words.clear();
            }
        }
    }
}

void VcdConversion::HeaderCommand(const QVector<QByteArray>& words)
{
    const QByteArray& keyword = words.first();
    if (keyword == "$timescale") {
        if (words.size() > 2)
            timeScale = words[1];
    } else if (keyword == "$scope") {
        // "$scope module top $end"; a scope without a name still nests.
        tree.Push(words.size() > 3 ? words[2] : QByteArray());
    } else if (keyword == "$upscope") {
        tree.Pop();
    } else if (keyword == "$var") {
        VarCommand(words);
    } else if (keyword == "$enddefinitions") {
        endOfDefinitions = true;
    }
    // $date, $version, $comment and unknown commands carry nothing we keep.
}

// "$var type width code name [bit select] $end".
void VcdConversion::VarCommand(const QVector<QByteArray>& words)
{
    if (words.size() < 6)
        return;  // no name: its values will name an unknown code
    const int width = std::clamp(words[2].toInt(), 1, VcdMaxWidth);
    const QByteArray& code = words[3];
    QByteArray name = words[4];
    if (words.size() == 7 && width == 1) {
        QByteArray select = words[5];
        const int bracket = select.lastIndexOf('[');
        if (bracket != 0) {
            const int cut = bracket < 0 ? select.size() : bracket;
            name += select.left(cut);
            select.remove(0, cut);
        }
        select.replace("[", "").replace("]", "");
        bool number = false;
        int bit = select.toInt(&number);
        if (!number)
            bit = 0;
        if (bit < 0 || bit > VcdMaxBitIndex)
            return;  // not a bit of any bus we could hold
        std::unique_ptr<VcdVar> var(new VcdVar);
        var->name = name;
        var->bits.insert(bit, code);
        tree.AddBitVar(std::move(var));
        return;
    }
    // A range after a wider variable ("[7:0]") only repeats its width.
    std::unique_ptr<VcdVar> var(new VcdVar);
    var->name = name;
    var->code = code;
    var->width = width;
    tree.AddVar(std::move(var));
}

int VcdConversion::SetUp()
{
    QVector<VcdSignal> signalList;
    VcdFlatten(tree.Root(), QString(), signalList);
    int widest = 8;
    for (const VcdSignal& signal : qAsConst(signalList)) {
        const bool bitSelects = !signal.bits.isEmpty();
        // A bus of bit selects reaches up to its highest bit, so that
        // "data [7]" ... "data [4]" alone still land on bits 7 to 4.
        const int width = bitSelects ? signal.bits.lastKey() + 1 : signal.width;
        SdfSignalDefinition definition;
        definition.kind = !bitSelects && width == 1 ? 1 : 2;
        definition.name = signal.fullName;
        definition.SetWidth(width);
        definition.id = definitions.NextId();
        definitions.Add(definition);
        auto* buffer = new VcdSignalBuf(definition.id, width, bitSelects);
        buffers.emplace_back(buffer);
        if (bitSelects) {
            for (auto it = signal.bits.cbegin(); it != signal.bits.cend(); ++it)
                codes.Add(it.value(), {buffer, it.key()});
        } else {
            codes.Add(signal.code, {buffer, -1});
        }
        widest = std::max(widest, width);
    }
    valueBuffer.assign(size_t((widest + 7) / 8), 0);
    touched.reserve(buffers.size());

    encoder.SetFileName(reader.sdfFileName);
    encoder.SetSignalDefinitions(&definitions);
    encoder.SetFileInfo(&fileInfo);
    return encoder.Open();
}

int VcdConversion::ReadBody()
{
    const char* begin;
    const char* end;
    // Up to the first time line or command; what lies before is skipped.
    for (;;) {
        if (Aborted() || !NextLine(begin, end))
            return 0;
        while (begin < end && VcdBlank(*begin))
            ++begin;
        if (begin < end && (*begin == '#' || *begin == '$'))
            break;
    }
    for (;;) {
        const int result = BodyLine(begin, end);
        if (result != 0)
            return result;
        if (Aborted() || !NextLine(begin, end))
            return 0;
    }
}

int VcdConversion::BodyLine(const char* begin, const char* end)
{
    while (begin < end && VcdBlank(*begin))
        ++begin;
    while (end > begin && VcdBlank(end[-1]))
        --end;
    if (begin == end || *begin == '$')
        return 0;  // $dumpvars, $end and the like
    const char first = *begin;
    if (first == '#')
        return TimeLine(begin, end);

    const std::vector<VcdTarget>* targets;
    uchar* value = valueBuffer.data();
    if (first == 'b' || first == 'B') {
        // "b<digits> <code>": the digit 1 sets its bit, counted from the
        // right; digits beyond the widest signal are dropped.
        const char* digits = begin + 1;
        const char* digitsEnd = digits;
        while (digitsEnd < end && !VcdBlank(*digitsEnd))
            ++digitsEnd;
        const char* code = digitsEnd;
        while (code < end && VcdBlank(*code))
            ++code;
        const char* codeEnd = code;
        while (codeEnd < end && !VcdBlank(*codeEnd))
            ++codeEnd;
        targets = code < codeEnd ? codes.Targets(code, codeEnd) : nullptr;
        if (!targets)
            return Fail(begin, end);
        std::fill(valueBuffer.begin(), valueBuffer.end(), uchar(0));
        const qint64 bits = qint64(valueBuffer.size()) * 8;
        const qint64 count = std::min<qint64>(digitsEnd - digits, bits);
        for (qint64 i = 0; i < count; ++i) {
            if (digitsEnd[-1 - i] == '1')
                value[i / 8] = uchar(value[i / 8] | (1u << (i % 8)));
        }
    } else {
        // A scalar: one character, then the code. Real ("r1.5 %") and
        // string values take this road and name no known code.
        targets = codes.Targets(begin + 1, end);
        if (!targets)
            return Fail(begin, end);
        std::fill(valueBuffer.begin(), valueBuffer.end(), uchar(0));
        value[0] = first == '1' ? 1 : 0;
    }
    for (const VcdTarget& target : *targets) {
        VcdSignalBuf& buffer = *target.buffer;
        if (target.bit < 0) {
            Add(buffer, value);
            continue;
        }
        uchar& byte = buffer.pending[size_t(target.bit / 8)];
        const uchar mask = uchar(1u << (target.bit % 8));
        byte = (value[0] & 1) ? uchar(byte | mask) : uchar(byte & ~mask);
        buffer.pendingTime = currentTime;
        if (buffer.clean) {
            buffer.clean = false;
            touched.push_back(&buffer);
        }
    }
    return 0;
}

int VcdConversion::TimeLine(const char* begin, const char* end)
{
    CommitTouched();
    if (end - begin < 2)
        return Fail(begin, end);
    quint64 time = 0;
    for (const char* p = begin + 1; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return Fail(begin, end);
        if (time > (VcdMaxTime - quint64(*p - '0')) / 10)
            return Fail(begin, end, TimeTooLarge);
        time = time * 10 + quint64(*p - '0');
    }
    // The encoder takes each signal's samples in time order.
    if (time < currentTime)
        return Fail(begin, end, TimeBackwards);
    currentTime = time;
    return 0;
}

// A later value at the time of the last one replaces it.
void VcdConversion::Add(VcdSignalBuf& buffer, const uchar* value)
{
    const size_t bytes = size_t(buffer.valueBytes);
    if (buffer.count > 0 && buffer.times[size_t(buffer.count - 1)] == currentTime) {
        std::memcpy(&buffer.values[size_t(buffer.count - 1) * bytes], value, bytes);
        return;
    }
    // Handed on only now, so that a value of the same time still finds the
    // last one here.
    if (buffer.count == VcdBatchSamples)
        Hand(buffer);
    std::memcpy(&buffer.values[size_t(buffer.count) * bytes], value, bytes);
    buffer.times[size_t(buffer.count)] = currentTime;
    ++buffer.count;
    buffer.valued = true;
}

void VcdConversion::Hand(VcdSignalBuf& buffer)
{
    if (buffer.count == 0)
        return;
    encoder.AddSamples(buffer.id, buffer.values.data(), buffer.times.data(), buffer.count);
    buffer.count = 0;
}

// The bus of bit selects keeps its value as the start of the next step.
void VcdConversion::Commit(VcdSignalBuf& buffer)
{
    if (buffer.clean)
        return;
    const quint64 now = currentTime;
    currentTime = buffer.pendingTime;
    Add(buffer, buffer.pending.data());
    currentTime = now;
    buffer.clean = true;
}

void VcdConversion::CommitTouched()
{
    for (VcdSignalBuf* buffer : touched)
        Commit(*buffer);
    touched.clear();
}

int VcdConversion::Fail(const char* begin, const char* end, Reason reason)
{
    QString why;
    switch (reason) {
    case TimeBackwards:
        why = QStringLiteral("Time values must not decrease.\n");
        break;
    case TimeTooLarge:
        why = QStringLiteral("Time values of 2^56 or more are not supported.\n");
        break;
    case SyntaxError:
        switch (begin < end ? *begin : ' ') {
        case 'r':
        case 'R':
            why = QStringLiteral("Real values are not supported.\n");
            break;
        case 's':
        case 'S':
            why = QStringLiteral("String values are not supported.\n");
            break;
        default:
            why = QStringLiteral("Syntax error.\n");
            break;
        }
        break;
    }
    reader.errorText = why + QStringLiteral("Line nr is : %1\nLine content is : %2")
                                 .arg(lineCount)
                                 .arg(QString::fromLatin1(begin, int(end - begin)));
    return -1;
}

int VcdConversion::Finish()
{
    // Bits reported after the last time line belong to its step.
    CommitTouched();
    // A signal without any value reads 0, as x does: a database signal
    // needs a first value.
    std::fill(valueBuffer.begin(), valueBuffer.end(), uchar(0));
    const quint64 lastTime = currentTime;
    currentTime = 0;
    for (const std::unique_ptr<VcdSignalBuf>& buffer : buffers) {
        if (!buffer->valued)
            Add(*buffer, valueBuffer.data());
    }
    currentTime = lastTime;
    for (const std::unique_ptr<VcdSignalBuf>& buffer : buffers)
        Hand(*buffer);

    Q_EMIT reader.ProgressText(QStringLiteral("Post processing..."));
    Q_EMIT reader.ProgressBusy(true);
    if (Aborted())
        return 0;
    if (encoder.Drain() != 0)
        return -1;
    if (Aborted())
        return 0;
    // A database holds at least two samples: a dump of one time step still
    // opens.
    fileInfo.nrOfSamples = std::max<quint64>(currentTime + 1, 2);
    fileInfo.nrOfCaptures = 1;
    fileInfo.triggerPosition = 0;
    SdfSectionFlags flags;
    flags.SetDefault();
    return encoder.Finish(flags) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------

VcdReader::VcdReader(QObject* parent) : QObject(parent) {}

VcdReader::~VcdReader() = default;

void VcdReader::SetFileNames(const QString& vcdFile, const QString& sdfFile)
{
    vcdFileName = vcdFile;
    sdfFileName = sdfFile;
}

int VcdReader::Run()
{
    errorText.clear();
    int result;
    {
        VcdConversion conversion(*this);
        result = conversion.Run();
    }
    return result;
}

void VcdReader::Abort()
{
    aborted.store(true);
}
