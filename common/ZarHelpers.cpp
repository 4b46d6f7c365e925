#include "ZarHelpers.h"

#include <QSysInfo>

#include <array>

namespace {

// Sort weights of the Latin-1 codes: digits lowest, then the control
// characters and punctuation below the digits, ":" to "@", the letters with
// each upper-case letter just before its lower-case partner, "[" to "`", and
// everything from "{" on in code order. Distinct codes get distinct weights.
class CharRankTable
{
public:
    static const CharRankTable& Instance()
    {
        static const CharRankTable table;  // thread-safe one-time construction
        return table;
    }

    // Characters beyond Latin-1 rank after all of it, in code order, so that
    // distinct characters never weigh the same.
    uint Weight(QChar c) const { return c.unicode() < 256 ? weights[c.unicode()] : uint(c.unicode()); }

private:
    CharRankTable()
    {
        for (uint code = 0; code < 256; ++code) {
            uint w = code;
            if (code >= '0' && code <= '9')
                w = code - '0';
            else if (code < '0')
                w = code + 10;
            else if (code >= 'A' && code <= 'Z')
                w = 65 + 2 * (code - 'A');
            else if (code >= 'a' && code <= 'z')
                w = 66 + 2 * (code - 'a');
            else if (code >= '[' && code <= '`')
                w = code + 26;
            weights[code] = w;
        }
    }
    std::array<uint, 256> weights{};
};

bool IsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Compares the digit runs a[ia, ea) and b[ib, eb) by value, whatever their
// length.
int CompareDigitRuns(const QString& a, int ia, int ea, const QString& b, int ib, int eb)
{
    while (ia < ea - 1 && a.at(ia) == QLatin1Char('0'))
        ++ia;
    while (ib < eb - 1 && b.at(ib) == QLatin1Char('0'))
        ++ib;
    const int la = ea - ia;
    const int lb = eb - ib;
    if (la != lb)
        return la < lb ? -1 : 1;
    for (int k = 0; k < la; ++k) {
        const ushort x = a.at(ia + k).unicode();
        const ushort y = b.at(ib + k).unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

OsInfo::OsInfo()
    : productName(QSysInfo::prettyProductName().toLower()),
      kernelType(QSysInfo::kernelType().toLower()),
      productType(QSysInfo::productType()),
      productVersion(QSysInfo::productVersion())
{
    if (productType == QLatin1String("centos") || productType == QLatin1String("macos")) {
        const int dot = productVersion.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            productVersion.truncate(dot);
    }
}

bool ParseBitName(const QString& text, QString* baseName, int* index)
{
    const int open = text.lastIndexOf(QLatin1Char('['));
    const int close = text.lastIndexOf(QLatin1Char(']'));
    if (open < 0 || close < 0 || open > close || close != text.size() - 1)
        return false;
    for (int i = open + 1; i < close; ++i)
        if (!IsDigit(text.at(i)))
            return false;
    if (baseName)
        *baseName = text.left(open);
    if (index)
        *index = text.mid(open + 1, close - open - 1).toInt();
    return true;
}

bool TakeBusFromList(QStringList& list, QString& busName, QStringList& takenNames)
{
    busName.clear();
    takenNames.clear();
    if (list.isEmpty())
        return false;
    QString base;
    int firstIndex = 0;
    if (!ParseBitName(list.first(), &base, &firstIndex))
        return false;

    busName = base;
    takenNames << list.takeFirst();
    const QString prefix = base + QLatin1Char('[');
    int lastIndex = firstIndex;
    while (!list.isEmpty()) {
        const QString& name = list.first();
        if (name.size() <= prefix.size() || !name.startsWith(prefix))
            break;
        const int close = name.indexOf(QLatin1Char(']'), prefix.size());
        if (close != name.size() - 1)
            break;
        lastIndex = name.mid(prefix.size(), close - prefix.size()).toInt();
        takenNames << list.takeFirst();
    }

    if (takenNames.size() == 1) {
        list.prepend(takenNames.takeFirst());
        busName.clear();
        return false;
    }
    busName += QStringLiteral("[%1..%2]").arg(lastIndex).arg(firstIndex);
    return true;
}

bool NaturalLess(const QString& a, const QString& b)
{
    const CharRankTable& table = CharRankTable::Instance();
    const int na = a.size();
    const int nb = b.size();
    int i = 0;
    while (i < na && i < nb && a.at(i) == b.at(i))
        ++i;
    if (i == na || i == nb)
        return na < nb;

    const uint wx = table.Weight(a.at(i));
    const uint wy = table.Weight(b.at(i));
    const bool dx = wx <= 9;
    const bool dy = wy <= 9;
    const bool insideNumber = (dx && dy) || ((dx || dy) && i > 0 && IsDigit(a.at(i - 1)));
    if (!insideNumber)
        return wx < wy;

    // The difference lies inside a number: go back to the start of its digit
    // run, then read both numbers forward in step. Where one run ends, the
    // other's digit at that position still counts.
    int start = i;
    while (start > 0 && IsDigit(a.at(start - 1)))
        --start;
    // The runs are compared where they stand: sorting calls this often.
    int endA = start;
    int endB = start;
    for (int p = start;; ++p) {
        const bool da = p < na && IsDigit(a.at(p));
        const bool db = p < nb && IsDigit(b.at(p));
        if (da)
            endA = p + 1;
        if (db)
            endB = p + 1;
        if (!da || !db)
            break;
    }
    const int order = CompareDigitRuns(a, start, endA, b, start, endB);
    // Equal values differ only by leading zeros; the first differing
    // character then decides, so that sorting sees a consistent order.
    return order != 0 ? order < 0 : wx < wy;
}

bool NaturalLessNoCase(const QString& a, const QString& b)
{
    const int na = a.size();
    const int nb = b.size();
    int i = 0;
    int j = 0;
    for (;;) {
        if (i >= na)
            return j < nb;
        if (j >= nb)
            return false;
        const QChar ca = a.at(i).toLower();
        const QChar cb = b.at(j).toLower();
        if (IsDigit(ca) && IsDigit(cb)) {
            int ie = i;
            while (ie < na && IsDigit(a.at(ie)))
                ++ie;
            int je = j;
            while (je < nb && IsDigit(b.at(je)))
                ++je;
            if (ie - i != je - j)
                return ie - i < je - j;
            for (int k = 0; k < ie - i; ++k)
                if (a.at(i + k) != b.at(j + k))
                    return a.at(i + k).unicode() < b.at(j + k).unicode();
            i = ie;
            j = je;
            continue;
        }
        if (ca != cb)
            return ca.unicode() < cb.unicode();
        ++i;
        ++j;
    }
}

QString SecondsToText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(rest, 2, 10, QLatin1Char('0'));
}

quint32 VersionToNumber(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return 0;
    const quint32 a = parts.at(0).toUInt();
    const quint32 b = parts.at(1).toUInt();
    const quint32 c = parts.at(2).toUInt();
    return (a << 16) | (b << 8) | c;
}

QString MnemonicFree(const QString& name)
{
    QString shown = name;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString TextOfMnemonicFree(const QString& shown)
{
    QString name = shown;
    return name.replace(QStringLiteral("&&"), QStringLiteral("&"));
}
