#include "ExImFileIntf.h"

#include "common/DecimalConverter.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstring>

QString ExImRadixName(int radix)
{
    switch (radix) {
    case 0: return QStringLiteral("bin");
    case 1: return QStringLiteral("hex");
    case 2: return QStringLiteral("uint");
    case 3: return QStringLiteral("2sc");
    case 4: return QStringLiteral("sbit");
    default: return QString();
    }
}

void ExImSignalList::Append(std::unique_ptr<ExImSignal> signal)
{
    totalWidth += signal->width;
    order.push_back(signal.get());
    owned.push_back(std::move(signal));
}

ExImSignal& ExImSignalList::Add()
{
    added.emplace_back();
    order.push_back(&added.back());
    return added.back();
}

void ExImSignalList::Clear()
{
    std::vector<ExImSignal*>().swap(order);
    std::vector<std::unique_ptr<ExImSignal>>().swap(owned);
    std::deque<ExImSignal>().swap(added);
    totalWidth = 0;
}

void ExImSignalList::ForgetValues()
{
    for (ExImSignal* signal : order) {
        signal->value = nullptr;
        signal->changed = false;
        signal->lastText.clear();
    }
}

void ExImSettings::Reset()
{
    format = 0;
    outputFolder.clear();
    fileName.clear();
    timeUnitsPerSecond = 0;
    signalList.Clear();
}

ExImData::~ExImData() = default;

// ---------------------------------------------------------------------------

// Without Flush nothing replaces the target: the file written so far goes.
ExImFileIntf::~ExImFileIntf()
{
    stream.setDevice(nullptr);
}

bool ExImFileIntf::CloseFile()
{
    if (!file.isOpen())
        return false;
    bool written = true;
    if (stream.device()) {
        stream.flush();
        written = stream.status() == QTextStream::Ok;
    }
    stream.setDevice(nullptr);
    // A stream that lost bytes without the file knowing must not commit.
    if (!written && file.error() == QFileDevice::NoError)
        file.cancelWriting();
    return file.Commit(&errorText);
}

bool ExImFileIntf::CanWrite()
{
    if (!settings)
        return false;
    // Never committed: the probe's file goes with it.
    QSaveFile probe(FilePath());
    if (probe.open(QIODevice::WriteOnly))
        return true;
    errorText = probe.errorString();
    return false;
}

void ExImFileIntf::SetFileName(bool withTimestamp)
{
    timestamp.clear();
    if (withTimestamp)
        SetTimestamp(QDateTime::currentDateTime());
}

void ExImFileIntf::SetTimestamp(const QDateTime& moment)
{
    timestamp = moment.toString(QStringLiteral("yyMMdd_hhmmss"));
}

qint32 ExImFileIntf::Open(bool forWriting)
{
    if (!settings)
        return OpenFailed;
    if (!forWriting)
        return OpenFailed;
    if (file.isOpen()) {
        // A file opened before and never put in place is dropped.
        stream.setDevice(nullptr);
        file.cancelWriting();
        file.commit();
    }
    file.setFileName(FilePath());
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (settings->format == 0)
        mode |= QIODevice::Text;
    if (!file.open(mode)) {
        errorText = file.errorString();
        return OpenFailed;
    }
    errorText.clear();
    stream.setDevice(&file);
    stream.resetStatus();
    stream.setCodec("UTF-8");
    return 0;
}

bool ExImFileIntf::Flush(quint64 /*last*/)
{
    return CloseFile();
}

qint32 ExImFileIntf::WriteSample(ExImData* /*data*/)
{
    ++sampleCounter;
    return 0;
}

QString ExImFileIntf::PlainPath(const QString& folder, const QString& fileName, const QString& ext)
{
    QString path = QStringLiteral("%1/%2").arg(folder, QFileInfo(fileName).completeBaseName());
    if (QFileInfo(path).suffix() != ext)
        path += QLatin1Char('.') + ext;
    return path;
}

QString ExImFileIntf::PathWithExtension(const QString& ext) const
{
    const QString folder = settings ? settings->outputFolder : QString();
    QString path = PlainPath(folder, settings ? settings->fileName : QString(), ext);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (!timestamp.isEmpty() && dot >= 0)
        path.insert(dot, QStringLiteral("_%1").arg(timestamp));
    return path;
}

// ---------------------------------------------------------------------------
// CSV

ExImFileIntfCsv::ExImFileIntfCsv() : decimal(std::make_unique<DecimalConverter>()) {}

ExImFileIntfCsv::~ExImFileIntfCsv() = default;

QString ExImFileIntfCsv::CsvField(const QString& text)
{
    // As CSV readers take it: a field that holds the separator, a quote or
    // a line end in quotes, its quotes doubled; every other field as it is.
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

QString ExImFileIntfCsv::FilePath() const
{
    return PathWithExtension(QStringLiteral("csv"));
}

qint32 ExImFileIntfCsv::Open(bool forWriting)
{
    const qint32 res = ExImFileIntf::Open(forWriting);
    if (res != 0 || !forWriting)
        return res;
    const ExImSignalList& list = settings->signalList;
    QStringList names, widths, radixes;
    for (int i = 0; i < list.Count(); ++i) {
        names << CsvField(list.At(i)->name);
        widths << QString::number(list.At(i)->width);
        radixes << ExImRadixName(list.At(i)->radix);
    }
    // Each line ends after its last item: with no signal the three prefixes
    // run together.
    const QString end = list.Count() ? QStringLiteral("\n") : QString();
    stream << "# Sample Nr," << names.join(QLatin1Char(',')) << end;
    stream << "# -," << widths.join(QLatin1Char(',')) << end;
    stream << "# -," << radixes.join(QLatin1Char(',')) << end;
    stream << "\n";
    return 0;
}

QString ExImFileIntfCsv::ValueText(const ExImSignal& signal)
{
    const quint32 width = signal.width;
    const uchar* value = signal.value;
    switch (signal.radix) {
    case 1:
        if (width != 1) {
            if (!value)
                return QString(int(signal.byteCount), QLatin1Char('x'));
            QString text;
            text.reserve(int(signal.byteCount) * 2);
            for (int i = int(signal.byteCount) - 1; i >= 0; --i)
                text += QStringLiteral("%1").arg(value[i], 2, 16, QLatin1Char('0'));
            return text;
        }
        Q_FALLTHROUGH();
    case 0: {
        if (!value)
            return QString(int(width), QLatin1Char('x'));
        if (width == 1)
            return (value[0] & 1) ? QStringLiteral("1") : QStringLiteral("0");
        QString text;
        text.reserve(int(width));
        const int top = int(signal.byteCount) - 1;
        const int topBits = int((width - 1) % 8) + 1;
        for (int i = top; i >= 0; --i) {
            const int bits = i == top ? topBits : 8;
            for (int b = bits - 1; b >= 0; --b)
                text += ((value[i] >> b) & 1) ? QLatin1Char('1') : QLatin1Char('0');
        }
        return text;
    }
    case 2:
    case 3:
    case 4: {
        if (!value)
            return QString();
        QString text;
        if (signal.radix == 2)
            decimal->ToUnsigned(value, width, text);
        else if (signal.radix == 3)
            decimal->ToSignedTwosComplement(value, width, text);
        else
            decimal->ToSignedSignBit(value, width, text);
        return text;
    }
    default:
        return QString();
    }
}

void ExImFileIntfCsv::TakeValue(ExImSignal& signal, const uchar* value)
{
    signal.value = value;
    signal.lastText = ValueText(signal);
    // The text stands for the value from here on: its bytes may go.
    signal.value = nullptr;
    signal.changed = false;
}

qint32 ExImFileIntfCsv::WriteSample(ExImData* data)
{
    ExImSignalList* list = static_cast<ExImDataSignals*>(data)->Signals();
    stream << sampleCounter << ",";
    const int count = list ? list->Count() : 0;
    for (int i = 0; i < count; ++i) {
        ExImSignal& signal = *list->At(i);
        if (i)
            stream << ",";
        // A signal that has no value yet reads as x digits rather than an
        // empty cell.
        if (signal.changed || (!signal.value && signal.lastText.isEmpty())) {
            signal.lastText = ValueText(signal);
            signal.changed = false;
        }
        stream << signal.lastText;
    }
    if (count)
        stream << "\n";
    return ExImFileIntf::WriteSample(data);
}

// ---------------------------------------------------------------------------
// VCD

namespace {

// The eight binary digits of each byte, the top bit first.
struct ExImBinaryDigits
{
    char digits[256][8];
    ExImBinaryDigits()
    {
        for (int byte = 0; byte < 256; ++byte) {
            for (int bit = 0; bit < 8; ++bit)
                digits[byte][bit] = ((byte >> (7 - bit)) & 1) ? '1' : '0';
        }
    }
};
const ExImBinaryDigits exImBinaryDigits;

// A number's decimal digits at the end of buffer (20 bytes): where they begin.
char* ExImDecimal(quint64 value, char* end)
{
    char* p = end;
    do {
        *--p = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return p;
}

}  // namespace

ExImFileIntfVcd::~ExImFileIntfVcd()
{
    // Reaches the file only while it is still open.
    if (sampleCounter == 0 && file.isOpen()) {
        Put("#0\n", 3);
        WriteOut();
    }
}

QString ExImFileIntfVcd::FilePath() const
{
    return PathWithExtension(QStringLiteral("vcd"));
}

QString ExImFileIntfVcd::TimeScaleText(quint64 timeUnitsPerSecond)
{
    if (timeUnitsPerSecond == 0)
        return QStringLiteral("1ps");
    static const char* const units[] = {"fs", "ps", "ns", "us", "ms", "s"};
    const quint64 second = 1000000000000000ull;  // in fs
    quint64 v = second / timeUnitsPerSecond;
    // A unit of 10^k fs: 1, 10 or 100 of fs ... s. Below 1 ms the steps
    // below give the same text; from there on they would stop at us
    // ("10000us"), which readers that keep to the standard refuse or misread.
    if (second % timeUnitsPerSecond == 0) {
        int exponent = 0;
        quint64 rest = v;
        while (rest % 10 == 0) {
            rest /= 10;
            ++exponent;
        }
        if (rest == 1) {
            static const int factors[] = {1, 10, 100};
            return QStringLiteral("%1%2").arg(factors[exponent % 3]).arg(QLatin1String(units[exponent / 3]));
        }
    }
    int unit = 0;
    for (int step = 0; step < 3; ++step) {
        if (v % 1000 != 0 && v <= 999999)
            break;
        v /= 1000;
        ++unit;
    }
    return QStringLiteral("%1%2").arg(v).arg(QLatin1String(units[unit]));
}

QString ExImFileIntfVcd::IdCode(quint32 index)
{
    QString code;
    quint32 n = index;
    for (;;) {
        code.prepend(QLatin1Char(char('a' + n % 26)));
        if (n < 26)
            break;
        n /= 26;
    }
    return code;
}

QString ExImFileIntfVcd::DateLine(const QDateTime& moment)
{
    return QStringLiteral("$date %1 %2 $end\n")
        .arg(moment.toString(QStringLiteral("yyyy/M/d")), moment.toString(QStringLiteral("HH:mm:ss")));
}

void ExImFileIntfVcd::WriteOut()
{
    // A failed write is seen when the file is put in place.
    if (used > 0 && file.isOpen())
        file.write(out.data(), qint64(used));
    used = 0;
}

qint32 ExImFileIntfVcd::Open(bool forWriting)
{
    firstSample = true;
    timeWritten = false;
    used = 0;
    const qint32 res = ExImFileIntf::Open(forWriting);
    if (res != 0 || !forWriting)
        return res;
    out.resize(size_t(1) << 20);
    Put(DateLine(QDateTime::currentDateTime()).toUtf8());
    Put(VersionLine().toUtf8());
    Put(QStringLiteral("$timescale %1 $end\n").arg(TimeScaleText(settings->timeUnitsPerSecond)).toUtf8());
    Put("$scope module DUT $end\n", 23);
    const ExImSignalList& list = settings->signalList;
    const size_t count = size_t(list.Count());
    codes.assign(count, 0);
    codeLengths.assign(count, 0);
    widths.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        // The code as IdCode makes it: a + index mod 26 in front, on while
        // the index is 26 or more.
        char letters[8];
        int length = 0;
        for (quint32 n = quint32(i);;) {
            letters[7 - length++] = char('a' + n % 26);
            if (n < 26)
                break;
            n /= 26;
        }
        quint64 packed = 0;
        std::memcpy(&packed, letters + 8 - length, size_t(length));
        codes[i] = packed;
        codeLengths[i] = quint8(length);
        const ExImSignal& signal = *list.At(int(i));
        widths[i] = signal.width;
        char digits[24];
        const char* width = ExImDecimal(signal.width, digits + sizeof digits);
        const size_t widthLength = size_t(digits + sizeof digits - width);
        Put("$var wire ", 10);
        Put(width, widthLength);
        *Room(1) = ' ';
        Put(letters + 8 - length, size_t(length));
        *Room(1) = ' ';
        PutText(signal.name);
        Put(" $end\n", 6);
    }
    Put("$upscope $end\n", 14);
    Put("$enddefinitions $end\n\n", 22);
    return 0;
}

// The UTF-8 bytes of a text, a plain ASCII one without a conversion.
void ExImFileIntfVcd::PutText(const QString& text)
{
    const QChar* chars = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        if (chars[i].unicode() >= 0x80) {
            Put(text.toUtf8());
            return;
        }
    }
    char* to = Room(size_t(size));
    for (int i = 0; i < size; ++i)
        to[i] = char(chars[i].unicode());
}

void ExImFileIntfVcd::PutValue(quint32 width, const uchar* value)
{
    char* p = Room(size_t(width) + 2);
    *p++ = 'b';
    if (!value) {
        std::memset(p, 'x', width);
        p += width;
    } else {
        // The top byte holds the bits the width leaves, the others eight.
        const quint32 bytes = (width + 7) / 8;
        const int topBits = int((width - 1) % 8) + 1;
        std::memcpy(p, exImBinaryDigits.digits[value[bytes - 1]] + 8 - topBits, size_t(topBits));
        p += topBits;
        for (quint32 i = bytes - 1; i-- > 0;) {
            std::memcpy(p, exImBinaryDigits.digits[value[i]], 8);
            p += 8;
        }
    }
    *p = ' ';
}

void ExImFileIntfVcd::ValueLine(int index, const uchar* value)
{
    const quint32 width = widths[size_t(index)];
    // The code's eight bytes at once, its length counted.
    const size_t length = codeLengths[size_t(index)];
    if (width < 2) {
        // A signal without value bytes reads 0.
        char* at = Room(10);
        at[0] = !value ? 'x' : (width == 1 && (value[0] & 1)) ? '1' : '0';
        std::memcpy(at + 1, &codes[size_t(index)], 8);
        at[1 + length] = '\n';
        used -= 8 - length;
        return;
    }
    PutValue(width, value);
    char* at = Room(9);
    std::memcpy(at, &codes[size_t(index)], 8);
    at[length] = '\n';
    used -= 8 - length;
}

void ExImFileIntfVcd::ChangeLines(const SdfMergedChanges& merged, const SdfMergedChanges::Change* begin,
                                  const SdfMergedChanges::Change* end, quint64 shift)
{
    for (const SdfMergedChanges::Change* c = begin; c != end; ++c) {
        const quint64 sample = c->time + shift;
        if (!timeWritten || sample != lastTime)
            TimeLine(sample);
        const size_t index = c->column;
        const uchar* value = merged.Value(*c);
        const quint32 width = widths[index];
        const size_t length = codeLengths[index];
        if (width == 1) {
            char* at = Room(10);
            at[0] = (value[0] & 1) ? '1' : '0';
            std::memcpy(at + 1, &codes[index], 8);
            at[1 + length] = '\n';
            used -= 8 - length;
        } else {
            ValueLine(int(index), value);
        }
    }
}

void ExImFileIntfVcd::TimeLine(quint64 sampleNr)
{
    char digits[24];
    char* end = digits + sizeof digits;
    *--end = '\n';
    char* begin = ExImDecimal(sampleNr, end);
    *--begin = '#';
    Put(begin, int(digits + sizeof digits - begin));
    timeWritten = true;
    lastTime = sampleNr;
}

void ExImFileIntfVcd::BeginDumpVars()
{
    Put("$dumpvars\n", 10);
}

void ExImFileIntfVcd::EndDumpVars()
{
    Put("$end\n\n", 6);
    firstSample = false;
}

void ExImFileIntfVcd::WriteValueLine(int index, ExImSignal& signal)
{
    ValueLine(index, signal.value);
    // The text of the line, as the record keeps it.
    QString text;
    if (signal.width < 2) {
        text = signal.value ? QString::number(signal.value[0] & 1) : QStringLiteral("x");
    } else if (!signal.value) {
        text = QString(int(signal.width), QLatin1Char('x'));
    } else {
        text.reserve(int(signal.width));
        for (int bit = int(signal.width) - 1; bit >= 0; --bit)
            text += ((signal.value[bit / 8] >> (bit % 8)) & 1) ? QLatin1Char('1') : QLatin1Char('0');
    }
    signal.lastText = text;
    signal.changed = false;
}

qint32 ExImFileIntfVcd::WriteSample(ExImData* data)
{
    ExImSignalList* list = static_cast<ExImDataSignals*>(data)->Signals();
    const int count = list ? list->Count() : 0;
    if (firstSample) {
        BeginDumpVars();
        for (int i = 0; i < count; ++i)
            WriteValueLine(i, *list->At(i));
        EndDumpVars();
    } else {
        bool timeLine = false;
        for (int i = 0; i < count; ++i)
            WriteChange(i, *list->At(i), timeLine);
    }
    return ExImFileIntf::WriteSample(data);
}

qint32 ExImFileIntfVcd::WriteChanges(ExImData* data, const std::vector<int>& changed)
{
    ExImSignalList* list = static_cast<ExImDataSignals*>(data)->Signals();
    if (firstSample || !list)
        return WriteSample(data);
    bool timeLine = false;
    for (int i : changed)
        WriteChange(i, *list->At(i), timeLine);
    return ExImFileIntf::WriteSample(data);
}

void ExImFileIntfVcd::WriteChange(int index, ExImSignal& signal, bool& timeLine)
{
    if (!signal.changed)
        return;
    if (!timeLine) {
        TimeLine(sampleCounter);
        timeLine = true;
    }
    WriteValueLine(index, signal);
}

bool ExImFileIntfVcd::Flush(quint64 last)
{
    // The closing time line marks the end of the dump, unless a line of that
    // time was written already. The $dumpvars block carries no time line, so
    // an export of one sample still ends with "#0".
    if (file.isOpen() && (!timeWritten || last > lastTime))
        TimeLine(last);
    WriteOut();
    return ExImFileIntf::Flush(last);
}
