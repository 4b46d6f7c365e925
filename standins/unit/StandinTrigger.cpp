#include "StandinTrigger.h"

#include "StandinDesign.h"
#include "common/XmlNesting.h"
#include "sdf/RawCaptureFiles.h"

#include <QDomDocument>

#include <algorithm>
#include <set>

namespace StandinTrigger {

namespace {

// A number attribute of the document. Absent, it takes the fallback; given,
// it must be a decimal number that its field holds (unsigned fields take no
// sign), or the document is refused: an empty text, a word or a number
// past the field's range is no number the unit could take as meant.
class NumberReader
{
public:
    explicit NumberReader(QString& error) : error(error) {}

    // False once an attribute was refused; error names the first.
    bool Ok() const { return ok; }

    quint64 Unsigned(const QDomElement& e, const char* name, quint64 fallback, quint64 max = ~quint64(0))
    {
        const QString text = Text(e, name);
        if (text.isNull())
            return fallback;
        bool fits = Digits(text, false);
        const quint64 value = fits ? text.toULongLong(&fits) : 0;
        if (!fits || value > max) {
            Refuse(e, name, text);
            return fallback;
        }
        return value;
    }

    int Signed(const QDomElement& e, const char* name, int fallback)
    {
        const QString text = Text(e, name);
        if (text.isNull())
            return fallback;
        bool fits = Digits(text, true);
        const int value = fits ? text.toInt(&fits) : 0;
        if (!fits) {
            Refuse(e, name, text);
            return fallback;
        }
        return value;
    }

private:
    // The attribute's text, null when the element does not have it.
    static QString Text(const QDomElement& e, const char* name)
    {
        return e.hasAttribute(QLatin1String(name)) ? e.attribute(QLatin1String(name)) : QString();
    }

    static bool Digits(const QString& text, bool sign)
    {
        int i = sign && text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (i == text.size())
            return false;
        for (; i < text.size(); ++i)
            if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
                return false;
        return true;
    }

    void Refuse(const QDomElement& e, const char* name, const QString& text)
    {
        if (ok)
            error = QStringLiteral("%1 of %2 is no number it can take: \"%3\"")
                        .arg(QLatin1String(name), e.tagName(), text.left(32));
        ok = false;
    }

    QString& error;
    bool ok = true;
};

bool FlagAttr(const QDomElement& e, const char* name)
{
    return e.attribute(QLatin1String(name)) == QLatin1String("1");
}

std::vector<Condition> ReadTerm(const QDomElement& term, NumberReader& numbers)
{
    std::vector<Condition> conditions;
    for (QDomElement s = term.firstChildElement(QStringLiteral("Signal")); !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("Signal"))) {
        if (!FlagAttr(s, "enable"))
            continue;
        Condition c;
        c.offset = int(std::min<quint64>(numbers.Unsigned(s, "offset", 0), 1u << 20));
        c.width = int(std::min<quint64>(numbers.Unsigned(s, "width", 0), 1u << 20));
        // ==, !=, >, <, >=, <=, in range, not in range.
        c.operation = int(numbers.Unsigned(s, "operation", 0, 7));
        c.value1 = s.attribute(QStringLiteral("value1"));
        c.value2 = s.attribute(QStringLiteral("value2"));
        conditions.push_back(c);
    }
    return conditions;
}

void ReadEquation(const QDomElement& element, Equation& eq, NumberReader& numbers)
{
    if (element.isNull())
        return;
    eq.andTerm = ReadTerm(element.firstChildElement(QStringLiteral("AndEquation")), numbers);
    eq.orTerm = ReadTerm(element.firstChildElement(QStringLiteral("OrEquation")), numbers);
    const QDomElement out = element.firstChildElement(QStringLiteral("OutputEquation"));
    if (!out.isNull()) {
        eq.enableAnd = FlagAttr(out, "enableAndInput");
        eq.invertAnd = FlagAttr(out, "invertAndInput");
        eq.enableOr = FlagAttr(out, "enableOrInput");
        eq.invertOr = FlagAttr(out, "invertOrInput");
        eq.combineWithAnd = FlagAttr(out, "combineWithAnd");
        eq.invertCombined = FlagAttr(out, "invertCombined");
    }
}

quint64 ConditionValue(const ProbeMap& map, const std::vector<quint64>& values, const Condition& c)
{
    quint64 v = 0;
    for (int j = 0; j < c.width && j < 64; ++j)
        v |= quint64(map.TriggerBit(values, c.offset + j)) << j;
    return v;
}

// A binary text with symbols read as a number; symbols count as 0.
quint64 BinaryNumber(const QString& text)
{
    quint64 v = 0;
    for (QChar ch : text)
        v = (v << 1) | (ch == QLatin1Char('1') ? 1 : 0);
    return v;
}

bool ConditionHolds(const ProbeMap& map, const std::vector<quint64>& now, const std::vector<quint64>& before,
                    const Condition& c)
{
    if (c.operation == 0 || c.operation == 1) {
        bool equal = true;
        for (int j = 0; equal && j < c.width; ++j) {
            const int len = c.value1.size();
            const QChar symbol = j < len ? c.value1.at(len - 1 - j) : QLatin1Char('X');
            const int bit = map.TriggerBit(now, c.offset + j);
            const int previous = map.TriggerBit(before, c.offset + j);
            switch (symbol.toLatin1()) {
            case '0': equal = bit == 0; break;
            case '1': equal = bit == 1; break;
            case 'R': equal = previous == 0 && bit == 1; break;
            case 'F': equal = previous == 1 && bit == 0; break;
            case 'B': equal = previous != bit; break;
            case 'N': equal = previous == bit; break;
            default: break;  // X
            }
        }
        return c.operation == 0 ? equal : !equal;
    }
    const quint64 v = ConditionValue(map, now, c);
    const quint64 a = BinaryNumber(c.value1);
    const quint64 b = BinaryNumber(c.value2);
    switch (c.operation) {
    case 2: return v > a;
    case 3: return v < a;
    case 4: return v >= a;
    case 5: return v <= a;
    case 6: return v >= a && v <= b;
    default: return !(v >= a && v <= b);
    }
}

bool TermHolds(const ProbeMap& map, const std::vector<quint64>& now, const std::vector<quint64>& before,
               const std::vector<Condition>& term, bool isAnd)
{
    // An empty AND term holds; an empty OR term does not.
    if (term.empty())
        return isAnd;
    for (const Condition& c : term) {
        const bool holds = ConditionHolds(map, now, before, c);
        if (isAnd && !holds)
            return false;
        if (!isAnd && holds)
            return true;
    }
    return isAnd;
}

}  // namespace

bool ParseDocument(const QByteArray& document, Settings& settings, QString& error)
{
    QDomDocument doc;
    if (!ParseXmlWithinNesting(document, &doc, &error))
        return false;
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("CaptureCfg")) {
        error = QStringLiteral("not a capture configuration");
        return false;
    }
    const QDomElement unit = root.firstChildElement(QStringLiteral("CaptureUnitConfig"));
    const QDomElement control = unit.firstChildElement(QStringLiteral("CaptureControlSettings"));
    const QDomElement data = control.firstChildElement(QStringLiteral("Data"));
    const QDomElement tq = control.firstChildElement(QStringLiteral("TriggerAndQualification"));
    if (unit.isNull() || data.isNull() || tq.isNull()) {
        error = QStringLiteral("capture control settings missing");
        return false;
    }
    // Read into a copy: a refused document leaves the settings as they were.
    Settings read;
    NumberReader numbers(error);
    read.storageQualification = FlagAttr(unit, "storageQualification");
    const quint64 transferMode = numbers.Unsigned(data, "transferMode", 1);
    read.nrOfCaptures = numbers.Unsigned(data, "nrOfCaptures", 1);
    read.samplesPerCapture = numbers.Unsigned(data, "samplesPerCapture", 32);
    read.triggerPosition = numbers.Unsigned(tq, "triggerPosition", 0);
    read.triggerDelay = numbers.Signed(tq, "triggerDelay", 0);
    read.triggerCounterEnable = FlagAttr(tq, "triggerCounterEnable");
    // Event counters are 32 bits wide at most and count up to 2^32 itself.
    constexpr quint64 MaxCounterValue = Q_UINT64_C(1) << 32;
    read.triggerCounterValue =
        std::max<quint64>(1, numbers.Unsigned(tq, "triggerCounterValue", 1, MaxCounterValue));
    read.triggerCounterContiguous = FlagAttr(tq, "triggerCounterContiguous");
    read.qualificationCounterEnable = FlagAttr(tq, "qualificationCounterEnable");
    read.qualificationCounterValue =
        std::max<quint64>(1, numbers.Unsigned(tq, "qualificationCounterValue", 1, MaxCounterValue));
    const QDomElement trigger = unit.firstChildElement(QStringLiteral("DataGroupSettings"))
                                    .firstChildElement(QStringLiteral("TriggerSettings"));
    ReadEquation(trigger.firstChildElement(QStringLiteral("TriggerEquation")), read.trigger, numbers);
    ReadEquation(trigger.firstChildElement(QStringLiteral("QualificationEquation")), read.qualification, numbers);
    if (!numbers.Ok())
        return false;
    if (transferMode != 1 && transferMode != 2) {
        error = QStringLiteral("transfer mode %1 is neither 1 (burst) nor 2 (stream)").arg(transferMode);
        return false;
    }
    read.transferMode = int(transferMode);
    if (read.nrOfCaptures == 0 || read.samplesPerCapture == 0) {
        error = QStringLiteral("no captures or no samples");
        return false;
    }
    if (read.triggerPosition >= read.samplesPerCapture) {
        error = QStringLiteral("trigger position outside the capture");
        return false;
    }
    settings = read;
    return true;
}

ProbeMap::ProbeMap(const dmtGrpc::CaptureConfig& config)
{
    std::vector<Probe> inOrder;
    std::set<int> named;
    for (const dmtGrpc::ProbeInfo& p : config.probe()) {
        Probe probe;
        probe.signal = StandinDesign::Find(QString::fromStdString(p.name()));
        probe.width = int(std::min<quint32>(p.width(), 4096));
        probe.isTrigger = p.istrigger();
        if (probe.signal >= 0)
            named.insert(probe.signal);
        inOrder.push_back(probe);
    }
    int next = 0;
    const int count = StandinDesign::Signals().size();
    for (Probe& probe : inOrder) {
        if (probe.signal >= 0)
            continue;
        while (next < count && (named.count(next) || StandinDesign::Signals().at(next).byNameOnly))
            ++next;
        probe.signal = next < count ? next++ : -1;
    }
    for (const bool triggers : {true, false})
        for (const Probe& probe : inOrder)
            if (probe.isTrigger == triggers)
                probes.push_back(probe);
    for (int i = 0; i < int(probes.size()); ++i) {
        if (probes[size_t(i)].isTrigger)
            for (int b = 0; b < probes[size_t(i)].width && triggerBits.size() <= size_t(MaxConditionBit); ++b)
                triggerBits.emplace_back(i, b);
        rowBits += quint64(probes[size_t(i)].width);
    }
}

bool CaptureBytesWithin(const ProbeMap& map, quint32 padding, quint64 samplesPerCapture, quint64 room,
                        quint64* captureBytes)
{
    // At most 2^32 probes of 4096 bits and a 32-bit padding: no overflow.
    const quint64 rowBytes = std::max<quint64>(RawCaptureFiles::PaddedRowBytes(map.rowBits, padding), 2);
    if (samplesPerCapture > room / rowBytes)
        return false;
    *captureBytes = rowBytes * samplesPerCapture;
    return true;
}

void ProbeMap::Values(quint64 t, quint32 seed, std::vector<quint64>& out) const
{
    out.resize(probes.size());
    for (size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        const quint64 mask = p.width >= 64 ? ~quint64(0) : (quint64(1) << p.width) - 1;
        out[i] = p.signal < 0 ? 0 : (StandinDesign::Value(p.signal, t, seed) & mask);
    }
}

int ProbeMap::TriggerBit(const std::vector<quint64>& values, int bit) const
{
    if (bit < 0 || bit >= int(triggerBits.size()))
        return 0;
    const auto& at = triggerBits[size_t(bit)];
    return at.second < 64 ? int((values[size_t(at.first)] >> at.second) & 1u) : 0;
}

bool EquationHolds(const ProbeMap& map, const std::vector<quint64>& now, const std::vector<quint64>& before,
                   const Equation& eq)
{
    const bool a = TermHolds(map, now, before, eq.andTerm, true) != eq.invertAnd;
    const bool o = TermHolds(map, now, before, eq.orTerm, false) != eq.invertOr;
    bool out = false;
    if (eq.enableAnd && eq.enableOr)
        out = eq.combineWithAnd ? (a && o) : (a || o);
    else if (eq.enableAnd)
        out = a;
    else if (eq.enableOr)
        out = o;
    return out != eq.invertCombined;
}

}  // namespace StandinTrigger
