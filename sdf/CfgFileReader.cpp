#include "CfgFileReader.h"

#include "CfgPlainXml.h"

#include "common/RegularFile.h"
#include "common/XmlNesting.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

CfgElementSink::~CfgElementSink() = default;

CfgAttributes::~CfgAttributes() = default;

bool CfgAttributes::ParsedUInt(QLatin1String name, quint32* value) const
{
    bool ok = false;
    *value = Text(name).toUInt(&ok);
    return ok;
}

namespace {

void CfgEachPart(const QStringRef& list, const std::function<bool(const QStringRef& part)>& part)
{
    for (int from = 0;;) {
        int comma = list.indexOf(QLatin1Char(','), from);
        if (comma < 0)
            comma = list.size();
        if (!part(list.mid(from, comma - from)) || comma == list.size())
            return;
        from = comma + 1;
    }
}

}  // namespace

void CfgAttributes::Parts(QLatin1String name, const std::function<bool(const QStringRef& part)>& part) const
{
    if (!Has(name))
        return;
    const QString text = Text(name);
    CfgEachPart(QStringRef(&text), part);
}

namespace {

// How many tokens pass between two looks at the stop question and the
// progress.
constexpr int CfgTokensPerLook = 4096;

// Beyond what the general reader decodes ahead of the element it gives
// (8 KiB), with a wide margin.
constexpr size_t CfgDecodedAhead = 64 * 1024;

template <typename Name>
CfgTag CfgTagOfName(const Name& name)
{
    static const struct
    {
        QLatin1String name;
        CfgTag tag;
    } tags[] = {{QLatin1String("Wave"), CfgTag::Wave},
                {QLatin1String("Analog"), CfgTag::Analog},
                {QLatin1String("SdfAction"), CfgTag::SdfAction},
                {QLatin1String("Group"), CfgTag::Group},
                {QLatin1String("Separator"), CfgTag::Separator},
                {QLatin1String("HiddenWaves"), CfgTag::HiddenWaves},
                {QLatin1String("Global"), CfgTag::Global},
                {QLatin1String("SdfActionList"), CfgTag::SdfActionList},
                {QLatin1String("Root"), CfgTag::Root}};
    for (const auto& known : tags) {
        if (name.size() == known.name.size() && name == known.name)
            return known.tag;
    }
    return CfgTag::Other;
}

// The attributes of an element of the general reader, as the layout's
// readers have always taken them: the first of a name (qualified), numbers
// by QStringRef::toUInt and its kin.
class CfgXmlAttributes : public CfgAttributes
{
public:
    explicit CfgXmlAttributes(const QXmlStreamAttributes& attributes) : attributes(attributes) {}
    bool Has(QLatin1String name) const override { return Find(name) != nullptr; }
    QString Text(QLatin1String name) const override
    {
        const QXmlStreamAttribute* attribute = Find(name);
        return attribute ? attribute->value().toString() : QString();
    }
    quint32 UInt(QLatin1String name) const override
    {
        const QXmlStreamAttribute* attribute = Find(name);
        return attribute ? attribute->value().toUInt() : 0;
    }
    qint32 Int(QLatin1String name) const override
    {
        const QXmlStreamAttribute* attribute = Find(name);
        return attribute ? attribute->value().toInt() : 0;
    }
    quint64 UInt64(QLatin1String name) const override
    {
        const QXmlStreamAttribute* attribute = Find(name);
        return attribute ? attribute->value().toULongLong() : 0;
    }
    bool ParsedUInt(QLatin1String name, quint32* value) const override
    {
        const QXmlStreamAttribute* attribute = Find(name);
        bool ok = false;
        *value = attribute ? attribute->value().toUInt(&ok) : 0;
        return ok;
    }
    void Parts(QLatin1String name, const std::function<bool(const QStringRef& part)>& part) const override
    {
        if (const QXmlStreamAttribute* attribute = Find(name))
            CfgEachPart(attribute->value(), part);
    }

private:
    const QXmlStreamAttribute* Find(QLatin1String name) const
    {
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QStringRef attributeName = attribute.qualifiedName();
            if (attributeName.size() == name.size() && attributeName == name)
                return &attribute;
        }
        return nullptr;
    }

    const QXmlStreamAttributes& attributes;
};

// Steps to the next token that is not blank text or a comment.
void NextSignificantToken(QXmlStreamReader& xml)
{
    do {
        xml.readNext();
    } while (!xml.atEnd() && (xml.isComment() || (xml.isCharacters() && xml.isWhitespace())));
}

// A part of a list of ids as QStringRef::toUInt reads it; a part of
// decimal digits alone (nearly all) is read where it lies.
bool ParseCfgId(const QStringRef& text, quint32& id)
{
    const int size = text.size();
    if (size > 0 && size <= 9) {
        const QChar* chars = text.constData();
        quint32 value = 0;
        int i = 0;
        for (; i < size; ++i) {
            const unsigned digit = unsigned(chars[i].unicode()) - '0';
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        if (i == size) {
            id = value;
            return true;
        }
    }
    bool ok = false;
    id = text.toUInt(&ok);
    return ok;
}

// An id from the single attribute, else a list from the plural one; every
// part of a list must be a number, an empty part too. Lenient (a read that
// checks nothing), an empty part is skipped and a part that is no number
// reads as 0, as the rows' reader of old took them.
bool ReadCfgIds(const CfgAttributes& attributes, QLatin1String single, QLatin1String plural, QVector<quint32>& ids,
                QString& bad, bool lenient)
{
    if (attributes.Has(single)) {
        quint32 id = 0;
        if (!attributes.ParsedUInt(single, &id) && !lenient) {
            bad = attributes.Text(single);
            return false;
        }
        ids.append(id);
        return true;
    }
    // Parts taken where they lie, up to the most a bus can have.
    bool fits = true;
    attributes.Parts(plural, [&](const QStringRef& part) {
        quint32 id = 0;
        const bool parsed = ParseCfgId(part, id);
        if (!parsed && !lenient) {
            bad = part.toString();
            fits = false;
            return false;
        }
        if (!parsed)
            id = quint32(part.toInt());
        if (ids.size() == CfgFileReader::MaxActionIds) {
            bad = QStringLiteral("%1 (more than %2 ids)").arg(plural).arg(CfgFileReader::MaxActionIds);
            fits = false;
            return false;
        }
        if (parsed || !lenient || !part.isEmpty())
            ids.append(id);
        return true;
    });
    return fits;
}

// A Wave element being read for the check, until its end.
struct CfgOpenWave
{
    quint32 signalId = 0;
    quint32 width = 1;
    CfgWaveNames names;
    bool named = false;
    bool hidden = false;
    // The ids of its named direct members.
    QVector<quint32> memberIds;
    // Of a wave in no other wave: its named direct members, which follow it
    // in the order the checks walk.
    struct Member
    {
        quint32 signalId;
        quint32 width;
        CfgWaveNames names;
        QVector<quint32> memberIds;
    };
    std::vector<Member> members;
};

// What the checks keep of the first wave of each signal id.
struct CfgFirstWave
{
    QString name;
    QString sdfName;
    quint32 width;
};

// One read of a configuration file: the check of its elements, with every
// element handed to the sink as it goes, from either reader of the file.
class CfgScan
{
public:
    CfgScan(const QString& path, bool checked, CfgElementSink* sink, const CfgReadStop& stop,
            std::atomic<quint8>* progress, QVector<CfgActionRecord>& actions, const CfgSignalCount& signalCount)
        : path(path), checked(checked), sink(sink), stop(stop), progress(progress), actions(actions),
          signalCount(signalCount)
    {
    }

    // The read of the device from where it stands by the general reader.
    CfgFileReader::Result ReadXml(QIODevice& device, const CfgSignalSource* signals);
    // The same by the plain reader; false, with nothing told, when the file
    // is not in the plain form: ReadXml is then to read it (in a new scan).
    bool ReadPlain(QIODevice& device, const CfgSignalSource* signals, CfgFileReader::Result& result);

private:
    enum class Mode { Scan, Actions, Wave, Skip };
    struct Frame
    {
        Mode mode;
        bool hiddenList;  // a HiddenWaves element
        bool opensWave;   // its end ends the innermost open wave
    };

    bool Prologue(QXmlStreamReader& xml, QString& error);
    // Whether another element fits inside the root's limit of nesting.
    bool NestingAllows() const { return int(frames.size()) + 2 <= MaxXmlNesting; }
    // false when the read must stop (error set).
    bool StartElement(CfgTag tag, const CfgAttributes& attributes, QString& error);
    void EndElement();
    // Now and then while the file is read: false when asked to stop; the
    // per cent read told (position() of size bytes).
    template <typename Position>
    bool Look(const Position& position, qint64 size);
    // The checks once the whole file is read.
    CfgFileReader::Result Finish(const CfgSignalSource* signals);
    bool ReadWaveAttributes(const CfgAttributes& attributes, CfgOpenWave& wave, QString& error);
    bool ReadAction(const CfgAttributes& attributes, QString& error);
    // Whether the actions met so far stay within the bound of the
    // database's signals (error set when not); with wait, the count of the
    // signals is waited for.
    bool ActionsWithinBound(bool wait, QString& error);
    bool ActionsWithin(qint64 signals, QString& error) const;
    // The wave (in no other wave) and its members, in the checks' order.
    void Flatten(CfgOpenWave& wave);
    void AddFlat(quint32 signalId, quint32 width, const CfgWaveNames& names, bool hidden,
                 const QVector<quint32>& memberIds);
    bool CheckAgainstSdf(const CfgSignalSource& signals, QString& error) const;
    CfgFileReader::Result Refused(const QString& error) const;

    const QString path;
    const bool checked;
    CfgElementSink* sink;
    const CfgReadStop& stop;
    std::atomic<quint8>* progress;
    QVector<CfgActionRecord>& actions;
    const CfgSignalCount& signalCount;
    // The SdfAction elements met, and the database's signals once known.
    qint64 actionsMet = 0;
    qint64 databaseSignals = -1;
    int tokens = 0;

    std::vector<Frame> frames;
    int hiddenLists = 0;
    std::vector<CfgOpenWave> openWaves;
    CfgWaveIndex index;
    std::vector<CfgFirstWave> firsts;
    QString duplicateError;
};

CfgFileReader::Result CfgScan::Refused(const QString& error) const
{
    CfgFileReader::Result result;
    result.outcome = CfgFileReader::Refused;
    result.reason = error;
    return result;
}

bool CfgScan::Prologue(QXmlStreamReader& xml, QString& error)
{
    xml.readNext();
    if (xml.atEnd()) {
        error = QStringLiteral("File '%1' is empty.").arg(path);
        return false;
    }
    if (xml.tokenType() != QXmlStreamReader::StartDocument)
        return false;
    NextSignificantToken(xml);
    if (!checked) {
        // Only a document that reads: its first element is the root,
        // whatever its name.
        while (!xml.atEnd() && !xml.isStartElement())
            NextSignificantToken(xml);
        if (!xml.isStartElement()) {
            error = QStringLiteral("File '%1' is empty.").arg(path);
            return false;
        }
        return true;
    }
    if (xml.tokenType() != QXmlStreamReader::DTD) {
        error = QStringLiteral("No document type section found in file '%1' is empty.").arg(path);
        return false;
    }
    if (!xml.dtdName().contains(QLatin1String("SdbCfg"))) {
        error = QStringLiteral("Document type is not SdbCfg.");
        return false;
    }
    NextSignificantToken(xml);
    if (!xml.isStartElement() || xml.name() != QLatin1String("Root")) {
        error = QStringLiteral("No Root element found in file '%1' is empty.").arg(path);
        return false;
    }
    return true;
}

bool CfgScan::ReadWaveAttributes(const CfgAttributes& attributes, CfgOpenWave& wave, QString& error)
{
    if (!attributes.ParsedUInt(QLatin1String("SignalId"), &wave.signalId) && checked &&
        attributes.Has(QLatin1String("SignalId"))) {
        error = QStringLiteral("Invalid SignalId '%1' in Wave.").arg(attributes.Text(QLatin1String("SignalId")));
        return false;
    }
    wave.names.name = attributes.Text(QLatin1String("Name"));
    // An empty Width is one bit.
    if (attributes.Has(QLatin1String("Width")) && !attributes.ParsedUInt(QLatin1String("Width"), &wave.width)) {
        const QString widthText = attributes.Text(QLatin1String("Width"));
        if (widthText.isEmpty()) {
            wave.width = 1;
        } else if (checked) {
            error = QStringLiteral("Invalid Width '%1' in Wave.").arg(widthText);
            return false;
        }
    }
    wave.names.sdfName =
        attributes.Has(QLatin1String("SdfName")) ? attributes.Text(QLatin1String("SdfName")) : wave.names.name;
    wave.named = !wave.names.name.isEmpty();
    return true;
}

bool CfgScan::ReadAction(const CfgAttributes& attributes, QString& error)
{
    CfgActionRecord action;
    QString bad;
    if (!ReadCfgIds(attributes, QLatin1String("SrcId"), QLatin1String("SrcIds"), action.srcIds, bad, !checked)) {
        error = QStringLiteral("Invalid SrcId '%1' in SdfAction.").arg(bad);
        return false;
    }
    if (!ReadCfgIds(attributes, QLatin1String("DstId"), QLatin1String("DstIds"), action.dstIds, bad, !checked)) {
        error = QStringLiteral("Invalid DstId '%1' in SdfAction.").arg(bad);
        return false;
    }
    if (attributes.Has(QLatin1String("Type"))) {
        const QString type = attributes.Text(QLatin1String("Type"));
        if (type == QLatin1String("CreateBus"))
            action.kind = CfgActionRecord::CreateBus;
        else if (type == QLatin1String("ExpandBus"))
            action.kind = CfgActionRecord::ExpandBus;
        else if (type == QLatin1String("SplitBus"))
            action.kind = CfgActionRecord::SplitBus;
        else if (type == QLatin1String("SwapBus"))
            action.kind = CfgActionRecord::SwapBus;
        else {
            error = QStringLiteral("Invalid action '%1' for SdfACtion.").arg(type);
            return false;
        }
    }
    if (!action.srcIds.isEmpty() && !action.dstIds.isEmpty())
        actions.append(action);
    return true;
}

bool CfgScan::ActionsWithin(qint64 signals, QString& error) const
{
    if (actionsMet <= CfgFileReader::ActionLimit(signals))
        return true;
    error = QStringLiteral("File '%1' holds more than %2 actions, more than a layout of a database of %3 signals "
                           "may have.")
                .arg(path)
                .arg(CfgFileReader::ActionLimit(signals))
                .arg(signals);
    return false;
}

bool CfgScan::ActionsWithinBound(bool wait, QString& error)
{
    // Asked now and then while the database still opens (a lock each time).
    if (databaseSignals < 0 && signalCount && (wait || actionsMet % 1024 == 1))
        databaseSignals = signalCount(wait);
    return databaseSignals < 0 || ActionsWithin(databaseSignals, error);
}

bool CfgScan::StartElement(CfgTag tag, const CfgAttributes& attributes, QString& error)
{
    const Mode mode = frames.empty() ? Mode::Scan : frames.back().mode;
    Frame frame{mode, false, false};
    const CfgWaveNames* names = nullptr;
    switch (mode) {
    case Mode::Scan:
        // The elements of the format are passed over, their contents
        // scanned: a Wave in no other Wave, in a group or among the hidden
        // waves, is a wave of its own. An element the format does not know
        // is skipped whole, as the rows' reader skips it: what it holds is
        // no part of the layout.
        if (tag == CfgTag::SdfActionList) {
            frame.mode = Mode::Actions;
        } else if (tag == CfgTag::HiddenWaves) {
            frame.hiddenList = true;
            ++hiddenLists;
        } else if (tag != CfgTag::Wave && tag != CfgTag::Group && tag != CfgTag::Global && tag != CfgTag::Separator) {
            frame.mode = Mode::Skip;
        } else if (tag == CfgTag::Wave) {
            openWaves.emplace_back();
            CfgOpenWave& wave = openWaves.back();
            wave.hidden = hiddenLists > 0;
            if (!ReadWaveAttributes(attributes, wave, error))
                return false;
            names = &wave.names;
            frame.mode = Mode::Wave;
            frame.opensWave = true;
        }
        break;
    case Mode::Actions:
        // The actions of the list; anything else in it is skipped whole.
        // Unchecked, an action whose ids do not read is passed over.
        if (tag == CfgTag::SdfAction && checked) {
            ++actionsMet;
            if (!ActionsWithinBound(false, error) || !ReadAction(attributes, error))
                return false;
        } else if (tag == CfgTag::SdfAction) {
            // Bounded all the same where the database's size is known: a
            // file that is not checked (one on the unit) must not take
            // memory without end either.
            ++actionsMet;
            if (signalCount && !ActionsWithinBound(false, error))
                return false;
            QString ignored;
            ReadAction(attributes, ignored);
        }
        frame.mode = Mode::Skip;
        break;
    case Mode::Wave:
        // A Wave inside a Wave is a member of it; the analog settings hold
        // none, and an element the format does not know is skipped whole.
        if (tag == CfgTag::Wave) {
            const bool hidden = openWaves.back().hidden;
            openWaves.emplace_back();
            CfgOpenWave& wave = openWaves.back();
            wave.hidden = hidden;
            if (!ReadWaveAttributes(attributes, wave, error))
                return false;
            names = &wave.names;
            frame.opensWave = true;
        } else {
            frame.mode = Mode::Skip;
        }
        break;
    case Mode::Skip:
        break;
    }
    frames.push_back(frame);
    if (sink)
        sink->Start(tag, attributes, names);
    return true;
}

void CfgScan::EndElement()
{
    if (frames.empty())
        return;  // the root's end
    const Frame frame = frames.back();
    frames.pop_back();
    if (sink)
        sink->End();
    if (frame.hiddenList)
        --hiddenLists;
    if (!frame.opensWave)
        return;
    CfgOpenWave wave = std::move(openWaves.back());
    openWaves.pop_back();
    if (openWaves.empty()) {
        if (wave.named)
            Flatten(wave);
        return;
    }
    // A wave without a name is no member.
    if (!wave.named)
        return;
    CfgOpenWave& holder = openWaves.back();
    holder.memberIds.append(wave.signalId);
    if (openWaves.size() == 1)
        holder.members.push_back({wave.signalId, wave.width, std::move(wave.names), std::move(wave.memberIds)});
}

void CfgScan::Flatten(CfgOpenWave& wave)
{
    if (!checked)
        return;
    AddFlat(wave.signalId, wave.width, wave.names, wave.hidden, wave.memberIds);
    for (const CfgOpenWave::Member& member : wave.members)
        AddFlat(member.signalId, member.width, member.names, wave.hidden, member.memberIds);
}

void CfgScan::AddFlat(quint32 signalId, quint32 width, const CfgWaveNames& names, bool hidden,
                      const QVector<quint32>& memberIds)
{
    if (index.Add(signalId, hidden, memberIds)) {
        firsts.push_back({names.name, names.sdfName, width});
        return;
    }
    // A later wave of the same signal: the first one that differs in name
    // or width is the check's answer.
    if (!duplicateError.isEmpty())
        return;
    const CfgFirstWave& earlier = firsts[size_t(index.IndexOf(signalId))];
    QString text;
    if (names.sdfName != earlier.sdfName) {
        text = QStringLiteral("SignalId %1 found multiple times with different signal names ('%2' and '%3').")
                   .arg(signalId)
                   .arg(names.sdfName, earlier.sdfName);
    }
    if (width != earlier.width) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QStringLiteral("SignalId %1 found multiple times with different signal widths (%2 and %3).")
                    .arg(signalId)
                    .arg(width)
                    .arg(earlier.width);
    }
    duplicateError = text;
}

bool CfgScan::CheckAgainstSdf(const CfgSignalSource& signals, QString& error) const
{
    QString text;
    // Which waves show a signal of the database or the target of an action.
    std::vector<char> known(size_t(index.Count()), 0);
    qint64 count = 0;
    signals([&](quint32 id, const QString& name, quint32 width) {
        ++count;
        const int at = index.IndexOf(id);
        if (at < 0)
            return;
        known[size_t(at)] = 1;
        const CfgFirstWave& wave = firsts[size_t(at)];
        if (wave.sdfName != name) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("The names of wave with Id %1 do not match ('%2' vs '%3').")
                        .arg(id)
                        .arg(name, wave.sdfName);
        }
        if (wave.width != width) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("The widths of wave with Id %1 do not match ('%2' vs '%3').")
                        .arg(id)
                        .arg(width)
                        .arg(wave.width);
        }
    });
    if (!text.isEmpty()) {
        error = text;
        return false;
    }
    // Counted here when nobody told the count before.
    if (databaseSignals < 0 && !ActionsWithin(count, error))
        return false;
    for (const CfgActionRecord& action : actions) {
        for (quint32 id : action.dstIds) {
            const int at = index.IndexOf(id);
            if (at >= 0)
                known[size_t(at)] = 1;
        }
    }
    for (int i = 0; i < index.Count(); ++i) {
        if (!known[size_t(i)]) {
            error = QStringLiteral("The configuration file defines a wave with unkown ID %1.").arg(index.SignalIdAt(i));
            return false;
        }
    }
    return true;
}

template <typename Position>
bool CfgScan::Look(const Position& position, qint64 size)
{
    if (++tokens < CfgTokensPerLook)
        return true;
    tokens = 0;
    if (stop && stop())
        return false;
    if (progress && size > 0)
        progress->store(quint8(std::min<qint64>(99, position() * 100 / size)));
    return true;
}

CfgFileReader::Result CfgScan::Finish(const CfgSignalSource* signals)
{
    CfgFileReader::Result result;
    QString error;
    if (progress)
        progress->store(100);
    if (checked) {
        if (actionsMet > 0 && !ActionsWithinBound(true, error))
            return Refused(error);
        if (!duplicateError.isEmpty())
            return Refused(duplicateError);
        for (const CfgActionRecord& action : qAsConst(actions)) {
            error = index.ActionRefusal(action);
            if (!error.isEmpty())
                return Refused(error);
        }
        for (CfgActionRecord& action : actions) {
            if (action.kind != CfgActionRecord::CreateBus)
                continue;
            const int at = index.IndexOf(action.dstIds.first());
            if (at >= 0)
                action.busName = firsts[size_t(at)].name;
        }
        if (signals && !CheckAgainstSdf(*signals, error))
            return Refused(error);
    }
    result.outcome = CfgFileReader::Passed;
    return result;
}

CfgFileReader::Result CfgScan::ReadXml(QIODevice& device, const CfgSignalSource* signals)
{
    QXmlStreamReader xml(&device);
    QString error;
    if (!Prologue(xml, error))
        return Refused(error);
    const qint64 size = device.isSequential() ? 0 : device.size();
    while (!xml.atEnd()) {
        xml.readNext();
        if (!Look([&device] { return device.pos(); }, size)) {
            CfgFileReader::Result result;
            result.outcome = CfgFileReader::Cancelled;
            return result;
        }
        if (xml.isStartElement()) {
            // The root element is level 1; the frames hold what lies inside
            // it.
            if (!NestingAllows()) {
                return Refused(QStringLiteral("File '%1' nests elements more than %2 levels deep (line %3, column %4).")
                                   .arg(path)
                                   .arg(MaxXmlNesting)
                                   .arg(xml.lineNumber())
                                   .arg(xml.columnNumber()));
            }
            const QXmlStreamAttributes attributes = xml.attributes();
            if (!StartElement(CfgTagOfName(xml.name()), CfgXmlAttributes(attributes), error))
                return Refused(error);
        } else if (xml.isEndElement()) {
            EndElement();
        }
    }
    if (xml.hasError()) {
        return Refused(QStringLiteral("File '%1' is not well-formed: %2 (line %3, column %4).")
                           .arg(path, xml.errorString())
                           .arg(xml.lineNumber())
                           .arg(xml.columnNumber()));
    }
    return Finish(signals);
}

bool CfgScan::ReadPlain(QIODevice& device, const CfgSignalSource* signals, CfgFileReader::Result& result)
{
    CfgPlainXml xml(device);
    // The prologue's refusals are the general reader's to give.
    if (!xml.Prologue())
        return false;
    if (checked && (!xml.HasDocumentType() || xml.DocumentTypeName().find("SdbCfg") == std::string::npos ||
                    xml.Name() != QLatin1String("Root")))
        return false;
    const qint64 size = device.size();
    QString error;
    for (;;) {
        const CfgPlainXml::Token token = xml.Next();
        if (token == CfgPlainXml::Other)
            return false;
        if (token == CfgPlainXml::EndDocument)
            break;
        if (!Look([&xml] { return xml.Position(); }, size)) {
            result = CfgFileReader::Result();
            result.outcome = CfgFileReader::Cancelled;
            return true;
        }
        if (token == CfgPlainXml::StartElement) {
            // Where the general reader would say the line and column.
            if (!NestingAllows())
                return false;
            if (!StartElement(CfgTagOfName(xml.Name()), xml.Attributes(), error)) {
                // The general reader would have stopped first at bytes
                // that are no UTF-8 in the part it decoded already.
                if (!xml.EncodedAhead(CfgDecodedAhead))
                    return false;
                result = Refused(error);
                return true;
            }
        } else {
            EndElement();
        }
    }
    result = Finish(signals);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The waves as the action checks see them

namespace {

// Up to that many members are walked; more are sorted.
constexpr int CfgMembersWalked = 64;

}  // namespace

void CfgWaveIndex::Entry::SetMembers(const QVector<quint32>& ids)
{
    members = ids;
    if (members.size() > CfgMembersWalked)
        std::sort(members.begin(), members.end());
}

bool CfgWaveIndex::Entry::HasMember(quint32 id) const
{
    if (members.size() > CfgMembersWalked)
        return std::binary_search(members.cbegin(), members.cend(), id);
    return members.contains(id);
}

int CfgWaveIndex::IndexOf(quint32 signalId) const
{
    if (signalId < dense.size() && dense[signalId] >= 0)
        return dense[signalId];
    const auto found = sparse.constFind(signalId);
    return found == sparse.constEnd() ? -1 : found.value();
}

quint32 CfgWaveIndex::SignalIdAt(int at) const
{
    return entries[size_t(at)].signalId;
}

bool CfgWaveIndex::Add(quint32 signalId, bool hidden, const QVector<quint32>& members)
{
    const int at = IndexOf(signalId);
    if (at >= 0) {
        Entry& entry = entries[size_t(at)];
        if (!entry.shown && !hidden) {
            entry.shown = true;
            entry.SetMembers(members);
        }
        return false;
    }
    const int next = int(entries.size());
    Entry entry;
    entry.signalId = signalId;
    entry.shown = !hidden;
    if (!hidden)
        entry.SetMembers(members);
    entries.push_back(std::move(entry));
    // Ids are given from 1 on: they lie near the count of the entries.
    const quint64 limit = 4 * quint64(entries.size()) + 65536;
    if (signalId < limit) {
        if (signalId >= dense.size())
            dense.resize(std::max<size_t>(size_t(signalId) + 1, dense.size() * 2), -1);
        dense[signalId] = next;
    } else {
        sparse.insert(signalId, next);
    }
    return true;
}

QString CfgWaveIndex::ActionRefusal(const CfgActionRecord& action) const
{
    if (action.srcIds.isEmpty() || action.dstIds.isEmpty())
        return QString();
    const quint32 source = action.srcIds.first();
    const quint32 target = action.dstIds.first();
    // A bus that only hidden waves show passes: they are kept without their
    // members.
    auto lacksMember = [this](quint32 bus, const QVector<quint32>& ids, quint32* missing) {
        const Entry& entry = entries[size_t(IndexOf(bus))];
        if (!entry.shown)
            return false;
        for (quint32 id : ids) {
            if (!entry.HasMember(id)) {
                *missing = id;
                return true;
            }
        }
        return false;
    };
    quint32 missing = 0;
    switch (action.kind) {
    case CfgActionRecord::CreateBus:
        if (!Contains(target))
            return QStringLiteral("Could not find the wave with DstId %1 for 'CreateBus' action.").arg(target);
        if (lacksMember(target, action.srcIds, &missing))
            return QStringLiteral("The bus created with DstId %1 has at least on missing SrcId (%2).")
                .arg(target)
                .arg(missing);
        break;
    case CfgActionRecord::ExpandBus:
        if (!Contains(source))
            return QStringLiteral("Could not find the wave with SrcId %1 for 'ExpandBus' action.").arg(source);
        if (lacksMember(source, action.dstIds, &missing))
            return QStringLiteral("The bus expanded with SrcId %1 has at least one missing DstId (%2).")
                .arg(source)
                .arg(missing);
        break;
    case CfgActionRecord::SplitBus:
        if (!Contains(source))
            return QStringLiteral("The source bus split with SrcId %1 is missing.").arg(source);
        for (quint32 id : action.dstIds) {
            if (!Contains(id))
                return QStringLiteral("The bus split with SrcId %1 has at least one missing DstId (%2).")
                    .arg(source)
                    .arg(id);
        }
        break;
    case CfgActionRecord::SwapBus:
        if (!Contains(source))
            return QStringLiteral("The source bus swapped with SrcId %1 is missing.").arg(source);
        if (!Contains(target))
            return QStringLiteral("The bus swapped with SrcId %1 is missing its DstId (%2).").arg(source).arg(target);
        break;
    default:
        break;
    }
    return QString();
}

// ---------------------------------------------------------------------------
// The reader

QString CfgFileReader::CfgPath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cfg");
}

CfgSignalSource CfgFileReader::SourceOf(const CfgSignalList& signalList)
{
    return [&signalList](const std::function<void(quint32, const QString&, quint32)>& visit) {
        for (const CfgSignalEntry& signal : signalList)
            visit(signal.id, signal.name, signal.width);
    };
}

QString CfgFileReader::SetAside(const QString& cfgPath, QString* why)
{
    QString target = cfgPath + QStringLiteral(".bad");
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n) {
        if (n > 1000) {
            if (why)
                *why = QStringLiteral("Too many earlier layouts are set aside beside it.");
            return QString();
        }
        target = cfgPath + QStringLiteral(".bad.%1").arg(n);
    }
    QFile file(cfgPath);
    if (!file.rename(target)) {
        if (why)
            *why = file.errorString();
        return QString();
    }
    return target;
}

bool CfgFileReader::ReadAndCheck(const CfgSignalList& signalList, const QString& path, QString* error)
{
    const qint64 count = signalList.size();
    SetSignalCount([count](bool) { return count; });
    const CfgSignalSource source = SourceOf(signalList);
    const Result result = Read(&source, path);
    // Set aside rather than deleted: the user's layout, should it be one.
    if (result.outcome == Refused)
        SetAside(CfgPath(path));
    if (error)
        *error = result.reason;
    return result.Fits();
}

bool CfgFileReader::Check(const CfgSignalList& signalList, const QString& path, QString* error)
{
    const qint64 count = signalList.size();
    SetSignalCount([count](bool) { return count; });
    const CfgSignalSource source = SourceOf(signalList);
    const Result result = Read(&source, path);
    if (error)
        *error = result.reason;
    return result.Fits();
}

CfgFileReader::Result CfgFileReader::Read(const CfgSignalSource* signals, const QString& path, CfgElementSink* sink,
                                          const CfgReadStop& stop, std::atomic<quint8>* progress)
{
    actions.clear();
    Result result;
    if (path.isEmpty())
        return result;
    const QString cfgPath = CfgPath(path);
    const QFileInfo info(cfgPath);
    // A link to nothing is no file either.
    if (!info.exists())
        return result;
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, cfgPath, QIODevice::NotOpen, &why)) {
        result.outcome = Unreadable;
        // The reason ends a sentence: what the viewer does about it follows.
        if (!why.endsWith(QLatin1Char('.')))
            why += QLatin1Char('.');
        result.reason = QStringLiteral("Could not open file '%1': %2").arg(cfgPath, why);
        return result;
    }
    if (file.size() > MaxFileBytes) {
        result.outcome = Unreadable;
        result.reason = TooLargeReason(cfgPath, file.size());
        return result;
    }
    result = Read(signals, file, cfgPath, sink, stop, progress);
    // A read that stopped on the file rather than on what it holds.
    if (file.error() != QFileDevice::NoError && result.outcome == Refused) {
        result.outcome = Unreadable;
        result.reason = QStringLiteral("Could not read file '%1': %2").arg(cfgPath, file.errorString());
    }
    return result;
}

CfgFileReader::Result CfgFileReader::Read(const CfgSignalSource* signals, QIODevice& device, const QString& path,
                                          CfgElementSink* sink, const CfgReadStop& stop,
                                          std::atomic<quint8>* progress)
{
    actions.clear();
    const bool checked = signals != nullptr;
    // The plain reader first; a file it does not take is read again from
    // where it began, by the general reader, as if for the first time.
    if (!device.isSequential()) {
        const qint64 start = device.pos();
        Result result;
        if (CfgScan(path, checked, sink, stop, progress, actions, signalCount).ReadPlain(device, signals, result))
            return result;
        actions.clear();
        if (sink)
            sink->Restart();
        if (progress)
            progress->store(0);
        if (!device.seek(start)) {
            result.outcome = Unreadable;
            result.reason = QStringLiteral("Could not read file '%1': %2").arg(path, device.errorString());
            return result;
        }
    }
    return CfgScan(path, checked, sink, stop, progress, actions, signalCount).ReadXml(device, signals);
}

QString CfgFileReader::TooLargeReason(const QString& path, qint64 bytes)
{
    return QStringLiteral("File '%1' is %2 bytes long, more than the %3 bytes a wave configuration may have.")
        .arg(path)
        .arg(bytes)
        .arg(MaxFileBytes);
}

qint64 CfgFileReader::ActionLimit(qint64 signalCount)
{
    return std::max(signalCount, MinActionLimit);
}
