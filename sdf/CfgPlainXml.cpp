#include "CfgPlainXml.h"

#include <QIODevice>
#include <QStringRef>

#include <algorithm>
#include <cstring>

namespace {

// Read at a time: few system calls, and a token rarely straddles two reads.
constexpr size_t PlainBlockBytes = size_t(1) << 20;

bool PlainBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Names of ASCII letters, digits, '_', '.' and '-' (no prefix).
bool PlainNameStart(unsigned char c)
{
    const unsigned char lower = c | 0x20;
    return (lower >= 'a' && lower <= 'z') || c == '_';
}

bool PlainNameChar(unsigned char c)
{
    return PlainNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// An XML character (a tab, a line end or from the space on, no surrogate,
// neither U+FFFE nor U+FFFF).
bool PlainXmlChar(quint32 code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

bool PlainContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The UTF-8 sequence at p (its shortest form, no surrogate, at most
// U+10FFFF): its length, with its code in *code; 0 when the bytes are none,
// -1 when it runs past end with what is there right so far.
int PlainUtf8Decode(const unsigned char* p, const unsigned char* end, quint32* code)
{
    const unsigned char lead = p[0];
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                        : 0;
    if (length == 0)
        return 0;
    quint32 value = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int i = 1; i < length; ++i) {
        if (p + i == end)
            return -1;
        if (!PlainContinuation(p[i]))
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

// The length of the UTF-8 sequence of an XML character at p; 0 when it is
// none, -1 when it runs past end.
int PlainUtf8Length(const unsigned char* p, const unsigned char* end)
{
    quint32 code = 0;
    const int length = PlainUtf8Decode(p, end, &code);
    return length > 0 && !PlainXmlChar(code) ? 0 : length;
}

// The length of the UTF-8 text from p on, up to end or to the first
// sequence cut off by end; -1 when some bytes are no UTF-8. Most bytes are
// ASCII: eight are looked at in one step.
qint64 PlainUtf8Prefix(const unsigned char* p, const unsigned char* end)
{
    const unsigned char* const start = p;
    while (p < end) {
        if (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        quint32 code = 0;
        const int length = PlainUtf8Decode(p, end, &code);
        if (length == 0)
            return -1;
        if (length < 0)
            break;  // cut off: the next read tells
        p += length;
    }
    return p - start;
}

// The character of one of the entities every XML document has, by its
// name; 0 for any other name.
char PlainEntity(const char* name, size_t size)
{
    static const struct
    {
        const char* name;
        char c;
    } entities[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : entities) {
        if (std::strlen(entity.name) == size && std::memcmp(entity.name, name, size) == 0)
            return entity.c;
    }
    return 0;
}

// The character of a reference the plain reader took (&...;, the bytes
// between '&' and ';'), as UTF-8.
void PlainAppendReference(const char* p, size_t size, std::string& out)
{
    if (p[0] != '#') {
        if (const char c = PlainEntity(p, size))
            out += c;
        return;
    }
    const bool hex = size > 1 && p[1] == 'x';
    quint32 code = 0;
    for (size_t i = hex ? 2 : 1; i < size; ++i) {
        const char c = p[i];
        const quint32 digit = c <= '9' ? quint32(c - '0') : quint32((c | 0x20) - 'a' + 10);
        code = code * (hex ? 16 : 10) + digit;
    }
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A number of decimal digits alone, at most maxDigits of them, so that it
// cannot overflow: what QString::toUInt and its kin give for it, without
// making the string. False for anything else (a sign, blanks, more
// digits), which they are asked themselves.
bool PlainDigits(const char* p, size_t size, size_t maxDigits, quint64* value)
{
    if (size == 0 || size > maxDigits)
        return false;
    quint64 result = 0;
    for (size_t i = 0; i < size; ++i) {
        const unsigned digit = unsigned(p[i]) - '0';
        if (digit > 9)
            return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The attributes

struct CfgPlainAttributes::Found
{
    const char* value;
    size_t size;
    bool plain;
};

bool CfgPlainAttributes::Find(QLatin1String name, Found* found) const
{
    for (const CfgPlainXml::Attribute& attribute : xml.list) {
        if (attribute.nameSize == size_t(name.size()) &&
            std::memcmp(xml.Bytes(attribute.nameAt), name.data(), attribute.nameSize) == 0) {
            *found = {xml.Bytes(attribute.valueAt), attribute.valueSize, attribute.plain};
            return true;
        }
    }
    return false;
}

bool CfgPlainAttributes::Has(QLatin1String name) const
{
    Found found;
    return Find(name, &found);
}

QString CfgPlainAttributes::Text(QLatin1String name) const
{
    Found found;
    if (!Find(name, &found))
        return QString();
    if (found.plain)
        return QString::fromLatin1(found.value, int(found.size));
    std::string text;
    text.reserve(found.size);
    for (size_t i = 0; i < found.size; ++i) {
        if (found.value[i] != '&') {
            text += found.value[i];
            continue;
        }
        const size_t end = size_t(static_cast<const char*>(std::memchr(found.value + i, ';', found.size - i)) -
                                  found.value);
        PlainAppendReference(found.value + i + 1, end - i - 1, text);
        i = end;
    }
    return QString::fromUtf8(text.data(), int(text.size()));
}

quint32 CfgPlainAttributes::UInt(QLatin1String name) const
{
    quint32 value = 0;
    ParsedUInt(name, &value);
    return value;
}

qint32 CfgPlainAttributes::Int(QLatin1String name) const
{
    Found found;
    if (!Find(name, &found))
        return 0;
    quint64 value = 0;
    if (found.plain && PlainDigits(found.value, found.size, 9, &value))
        return qint32(value);
    return Text(name).toInt();
}

quint64 CfgPlainAttributes::UInt64(QLatin1String name) const
{
    Found found;
    if (!Find(name, &found))
        return 0;
    quint64 value = 0;
    if (found.plain && PlainDigits(found.value, found.size, 19, &value))
        return value;
    return Text(name).toULongLong();
}

bool CfgPlainAttributes::ParsedUInt(QLatin1String name, quint32* value) const
{
    Found found;
    *value = 0;
    if (!Find(name, &found))
        return false;
    quint64 number = 0;
    if (found.plain && PlainDigits(found.value, found.size, 9, &number)) {
        *value = quint32(number);
        return true;
    }
    bool ok = false;
    *value = Text(name).toUInt(&ok);
    return ok;
}

void CfgPlainAttributes::Parts(QLatin1String name, const std::function<bool(const QStringRef& part)>& part) const
{
    Found found;
    if (!Find(name, &found))
        return;
    if (!found.plain) {
        CfgAttributes::Parts(name, part);
        return;
    }
    // ASCII without references: a comma is a byte of its own. Each part is
    // made a string of its own in one buffer, used again.
    QString text;
    for (size_t from = 0;;) {
        const void* comma = std::memchr(found.value + from, ',', found.size - from);
        const size_t end = comma ? size_t(static_cast<const char*>(comma) - found.value) : found.size;
        text.resize(int(end - from));
        QChar* chars = text.data();
        for (size_t i = from; i < end; ++i)
            *chars++ = QLatin1Char(found.value[i]);
        if (!part(QStringRef(&text)) || end == found.size)
            return;
        from = end + 1;
    }
}

// ---------------------------------------------------------------------------
// The reader

CfgPlainXml::CfgPlainXml(QIODevice& device) : device(device), attributes(*this) {}

bool CfgPlainXml::More()
{
    if (ended || failed)
        return false;
    if (at > 0) {
        std::memmove(buffer.data(), buffer.data() + at, filled - at);
        dropped += qint64(at);
        filled -= at;
        checked -= at;
        at = 0;
    }
    // A token longer than a block is read again from its start once more
    // bytes are there: at least as many as are held, so each byte is read
    // a few times at most.
    const size_t want = std::max(PlainBlockBytes, filled);
    if (buffer.size() < filled + want)
        buffer.resize(filled + want);
    size_t got = 0;
    while (got < want) {
        const qint64 read = device.read(buffer.data() + filled + got, qint64(want - got));
        if (read < 0) {
            failed = true;
            break;
        }
        if (read == 0) {
            ended = true;
            break;
        }
        got += size_t(read);
    }
    filled += got;
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    const qint64 valid = PlainUtf8Prefix(bytes + checked, bytes + filled);
    // A sequence cut off at the end of the file is no UTF-8 either.
    if (valid < 0 || (ended && checked + size_t(valid) < filled)) {
        failed = true;
        return false;
    }
    checked += size_t(valid);
    return got > 0;
}

bool CfgPlainXml::EncodedAhead(size_t bytes)
{
    while (!failed && !ended && filled - at < bytes)
        More();
    return !failed;
}

template <typename Parse>
CfgPlainXml::Step CfgPlainXml::Run(Parse parse)
{
    for (;;) {
        const Step step = parse(at);
        if (step != NeedMore)
            return step;
        // A token cut off by the end of the file is no XML.
        if (!More())
            return NotPlain;
    }
}

CfgPlainXml::Step CfgPlainXml::SkipBlanks(size_t& from) const
{
    while (from < filled && PlainBlank(buffer[from]))
        ++from;
    return from < filled ? Done : NeedMore;
}

CfgPlainXml::Step CfgPlainXml::ParseName(size_t& from, size_t* size) const
{
    if (from >= filled)
        return NeedMore;
    if (!PlainNameStart(static_cast<unsigned char>(buffer[from])))
        return NotPlain;
    size_t end = from + 1;
    while (end < filled && PlainNameChar(static_cast<unsigned char>(buffer[end])))
        ++end;
    // What follows the name decides where it ends.
    if (end == filled)
        return NeedMore;
    *size = end - from;
    from = end;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseReference(size_t& from) const
{
    // &lt; &gt; &amp; &quot; &apos;, &#N; and &#xH; of an XML character.
    size_t p = from + 1;
    if (p >= filled)
        return NeedMore;
    if (buffer[p] == '#') {
        ++p;
        if (p >= filled)
            return NeedMore;
        const bool hex = buffer[p] == 'x';
        if (hex)
            ++p;
        quint32 code = 0;
        size_t digits = 0;
        for (;; ++p, ++digits) {
            if (p >= filled)
                return NeedMore;
            const char c = buffer[p];
            quint32 digit;
            if (c >= '0' && c <= '9')
                digit = quint32(c - '0');
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                digit = quint32((c | 0x20) - 'a' + 10);
            else
                break;
            code = code * (hex ? 16 : 10) + digit;
            if (code > 0x10FFFF)
                return NotPlain;
        }
        if (digits == 0 || buffer[p] != ';' || !PlainXmlChar(code))
            return NotPlain;
        from = p + 1;
        return Done;
    }
    size_t end = p;
    while (end < filled && end - p <= 4 && buffer[end] != ';')
        ++end;
    if (end >= filled)
        return NeedMore;
    if (buffer[end] != ';')
        return NotPlain;
    if (!PlainEntity(buffer.data() + p, end - p))
        return NotPlain;
    from = end + 1;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseValue(size_t& from, Attribute& attribute) const
{
    const char quote = buffer[from];
    size_t p = from + 1;
    bool plain = true;
    for (;;) {
        if (p >= filled)
            return NeedMore;
        const auto c = static_cast<unsigned char>(buffer[p]);
        if (c == quote)
            break;
        // A tab or line end in a value the general reader turns into a
        // space; '<' is an error.
        if (c < 0x20 || c == '<')
            return NotPlain;
        if (c == '&') {
            plain = false;
            const Step step = ParseReference(p);
            if (step != Done)
                return step;
            continue;
        }
        if (c >= 0x80) {
            plain = false;
            const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
            const int length = PlainUtf8Length(bytes + p, bytes + filled);
            if (length < 0)
                return NeedMore;
            if (length == 0)
                return NotPlain;
            p += size_t(length);
            continue;
        }
        ++p;
    }
    attribute.valueAt = from + 1;
    attribute.valueSize = p - from - 1;
    attribute.plain = plain;
    from = p + 1;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseAssigned(size_t& from, Attribute& attribute) const
{
    size_t p = from;
    Step step = SkipBlanks(p);
    if (step != Done)
        return step;
    if (buffer[p] != '=')
        return NotPlain;
    ++p;
    if ((step = SkipBlanks(p)) != Done)
        return step;
    if (buffer[p] != '"' && buffer[p] != '\'')
        return NotPlain;
    if ((step = ParseValue(p, attribute)) != Done)
        return step;
    from = p;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseStartTag(size_t from)
{
    size_t p = from + 1;
    size_t size = 0;
    Step step = ParseName(p, &size);
    if (step != Done)
        return step;
    nameAt = from + 1;
    nameSize = size;
    list.clear();
    bool empty = false;
    for (;;) {
        const size_t before = p;
        if ((step = SkipBlanks(p)) != Done)
            return step;
        const char c = buffer[p];
        if (c == '/') {
            if (p + 1 >= filled)
                return NeedMore;
            if (buffer[p + 1] != '>')
                return NotPlain;
            empty = true;
            p += 2;
            break;
        }
        if (c == '>') {
            ++p;
            break;
        }
        // Attributes are apart from the name and from each other.
        if (p == before)
            return NotPlain;
        Attribute attribute{p, 0, 0, 0, true};
        if ((step = ParseName(p, &attribute.nameSize)) != Done)
            return step;
        // A namespace declaration is no attribute to the general reader.
        if (attribute.nameSize >= 5 && std::memcmp(buffer.data() + attribute.nameAt, "xmlns", 5) == 0)
            return NotPlain;
        if ((step = ParseAssigned(p, attribute)) != Done)
            return step;
        for (const Attribute& earlier : list) {
            if (earlier.nameSize == attribute.nameSize &&
                std::memcmp(buffer.data() + earlier.nameAt, buffer.data() + attribute.nameAt, attribute.nameSize) == 0)
                return NotPlain;
        }
        list.push_back(attribute);
    }
    if (depth == open.size())
        open.emplace_back();
    open[depth++].assign(buffer.data() + nameAt, nameSize);
    closePending = empty;
    at = p;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseEndTag(size_t from)
{
    size_t p = from + 2;
    size_t size = 0;
    Step step = ParseName(p, &size);
    if (step != Done)
        return step;
    const size_t nameStart = from + 2;
    if ((step = SkipBlanks(p)) != Done)
        return step;
    if (buffer[p] != '>' || depth == 0 || open[depth - 1].size() != size ||
        std::memcmp(open[depth - 1].data(), buffer.data() + nameStart, size) != 0)
        return NotPlain;
    at = p + 1;
    return Done;
}

CfgPlainXml::Step CfgPlainXml::ParseDeclaration(size_t from)
{
    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two
    // optional, in this order.
    static const char* const parts[] = {"version", "encoding", "standalone"};
    size_t p = from + 5;
    Step step;
    int next = 0;
    for (;;) {
        const size_t before = p;
        if ((step = SkipBlanks(p)) != Done)
            return step;
        if (buffer[p] == '?') {
            if (p + 1 >= filled)
                return NeedMore;
            if (buffer[p + 1] != '>' || next == 0)
                return NotPlain;
            at = p + 2;
            return Done;
        }
        if (p == before || next == 3)
            return NotPlain;
        size_t nameStart = p, size = 0;
        if ((step = ParseName(p, &size)) != Done)
            return step;
        int part = next;
        while (part < 3 && (std::strlen(parts[part]) != size || std::memcmp(parts[part], Bytes(nameStart), size) != 0))
            ++part;
        if (part == 3 || (part > 0 && next == 0))
            return NotPlain;
        next = part + 1;
        Attribute value{0, 0, 0, 0, true};
        if ((step = ParseAssigned(p, value)) != Done)
            return step;
        if (!value.plain)
            return NotPlain;
        const QLatin1String text(Bytes(value.valueAt), int(value.valueSize));
        const bool fits = part == 0 ? text == QLatin1String("1.0")
                          : part == 1 ? text.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
                                      : text == QLatin1String("yes") || text == QLatin1String("no");
        if (!fits)
            return NotPlain;
    }
}

CfgPlainXml::Step CfgPlainXml::ParseDocumentType(size_t from)
{
    // <!DOCTYPE Name>: no identifiers, no declarations.
    size_t p = from + 9;
    const size_t before = p;
    Step step = SkipBlanks(p);
    if (step != Done)
        return step;
    if (p == before)
        return NotPlain;
    const size_t nameStart = p;
    size_t size = 0;
    if ((step = ParseName(p, &size)) != Done || (step = SkipBlanks(p)) != Done)
        return step;
    if (buffer[p] != '>')
        return NotPlain;
    documentType.assign(Bytes(nameStart), size);
    hasDocumentType = true;
    at = p + 1;
    return Done;
}

bool CfgPlainXml::Prologue()
{
    auto starts = [this](size_t from, const char* text) -> Step {
        const size_t size = std::strlen(text);
        const size_t have = std::min(filled - from, size);
        if (have > 0 && std::memcmp(Bytes(from), text, have) != 0)
            return NotPlain;
        return have < size ? NeedMore : Done;
    };
    // Step by step, each with the bytes it needs: the file may end anywhere.
    const Step bom = Run([&](size_t from) {
        const Step step = starts(from, "\xEF\xBB\xBF");
        if (step == Done)
            at = from + 3;
        return step;
    });
    if (bom == NotPlain && failed)
        return false;
    const Step declaration = Run([&](size_t from) {
        const Step step = starts(from, "<?xml");
        if (step != Done)
            return step;
        if (from + 5 >= filled)
            return NeedMore;
        return PlainBlank(buffer[from + 5]) ? ParseDeclaration(from) : NotPlain;
    });
    if (declaration == NotPlain && (failed || (at < filled && filled - at >= 2 && buffer[at] == '<' &&
                                               buffer[at + 1] == '?')))
        return false;
    auto blanks = [&] {
        return Run([&](size_t from) {
            const Step step = SkipBlanks(from);
            at = from;
            return step;
        }) == Done;
    };
    if (!blanks())
        return false;
    bool documentTypeNext = false;
    if (Run([&](size_t from) {
            if (from + 1 >= filled)
                return NeedMore;
            documentTypeNext = buffer[from] == '<' && buffer[from + 1] == '!';
            return Done;
        }) != Done)
        return false;
    if (documentTypeNext) {
        if (Run([&](size_t from) {
                const Step step = starts(from, "<!DOCTYPE");
                return step == Done ? ParseDocumentType(from) : step;
            }) != Done ||
            !blanks())
            return false;
    }
    return Run([&](size_t from) {
               if (from + 1 >= filled)
                   return NeedMore;
               return buffer[from] == '<' ? ParseStartTag(from) : NotPlain;
           }) == Done;
}

QLatin1String CfgPlainXml::Name() const
{
    return QLatin1String(Bytes(nameAt), int(nameSize));
}

CfgPlainXml::Token CfgPlainXml::Next()
{
    if (failed)
        return Other;
    if (closePending) {
        closePending = false;
        if (--depth == 0)
            rootEnded = true;
        return EndElement;
    }
    if (rootEnded) {
        // Nothing but blanks after the root.
        for (;;) {
            size_t p = at;
            const Step step = SkipBlanks(p);
            at = p;
            if (step == Done)
                return Other;
            if (!More())
                return failed ? Other : EndDocument;
        }
    }
    Token token = Other;
    const Step step = Run([&](size_t from) {
        Step skipped = SkipBlanks(from);
        // The blanks are passed once, whatever comes after them.
        at = from;
        if (skipped != Done)
            return skipped;
        if (buffer[from] != '<')
            return NotPlain;  // text
        if (from + 1 >= filled)
            return NeedMore;
        const char c = buffer[from + 1];
        if (c == '/') {
            token = EndElement;
            return ParseEndTag(from);
        }
        token = StartElement;
        // A comment, a CDATA section or a processing instruction is not of
        // the plain form; ParseStartTag takes only a name after '<'.
        return ParseStartTag(from);
    });
    if (step != Done)
        return Other;
    if (token == EndElement && --depth == 0)
        rootEnded = true;
    return token;
}
