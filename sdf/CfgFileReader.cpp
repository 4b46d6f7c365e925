#include "CfgFileReader.h"

#include "common/XmlNesting.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// Steps to the next token that is not blank text or a comment.
void NextSignificantToken(QXmlStreamReader& xml)
{
    do {
        xml.readNext();
    } while (!xml.atEnd() && (xml.isComment() || (xml.isCharacters() && xml.isWhitespace())));
}

bool ParseCfgId(const QString& text, quint32& id)
{
    bool ok = false;
    id = text.toUInt(&ok);
    return ok;
}

// An id from the single attribute, else a list from the plural one; every
// part of a list must be a number, an empty part too.
bool ReadCfgIds(const QXmlStreamAttributes& attributes, const QString& single, const QString& plural,
                QVector<quint32>& ids, QString& bad)
{
    if (attributes.hasAttribute(single)) {
        const QString text = attributes.value(single).toString();
        quint32 id = 0;
        if (!ParseCfgId(text, id)) {
            bad = text;
            return false;
        }
        ids.append(id);
        return true;
    }
    if (!attributes.hasAttribute(plural))
        return true;
    for (const QString& part : attributes.value(plural).toString().split(QLatin1Char(','))) {
        quint32 id = 0;
        if (!ParseCfgId(part, id)) {
            bad = part;
            return false;
        }
        ids.append(id);
    }
    return true;
}

// The first wave of each signal id in the flat list, looked up by id: the
// checks ask once per action and per signal.
QHash<quint32, const CfgWaveRecord*> FirstWaveOfEachId(const QList<const CfgWaveRecord*>& flat)
{
    QHash<quint32, const CfgWaveRecord*> first;
    first.reserve(flat.size());
    for (const CfgWaveRecord* wave : flat) {
        if (!first.contains(wave->signalId))
            first.insert(wave->signalId, wave);
    }
    return first;
}

bool HasMemberWithId(const CfgWaveRecord& wave, quint32 id)
{
    for (const CfgWaveRecord& member : wave.members) {
        if (member.signalId == id)
            return true;
    }
    return false;
}

}  // namespace

QString CfgFileReader::CfgPath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".cfg");
}

bool CfgFileReader::ReadAndCheck(const CfgSignalList& signalList, const QString& path, QString* error)
{
    const bool ok = Check(signalList, path, error);
    if (!ok)
        QFile::remove(CfgPath(path));
    return ok;
}

bool CfgFileReader::Check(const CfgSignalList& signalList, const QString& path, QString* error)
{
    waves.clear();
    actions.clear();
    if (!QFileInfo::exists(path))
        return true;

    QString text;
    bool ok = ReadFile(path, text);
    if (ok) {
        // Top-level waves, each followed by its direct members.
        QList<const CfgWaveRecord*> flat;
        for (const CfgWaveRecord& wave : qAsConst(waves)) {
            flat.append(&wave);
            for (const CfgWaveRecord& member : wave.members)
                flat.append(&member);
        }
        ok = CheckDuplicateIds(flat, text) && CheckActions(flat, text) && CheckAgainstSdf(signalList, flat, text);
    }
    if (error)
        *error = text;
    return ok;
}

bool CfgFileReader::ReadFile(const QString& given, QString& error)
{
    waves.clear();
    actions.clear();
    if (given.isEmpty())
        return true;
    const QString path = CfgPath(given);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("Could not open file '%1'.").arg(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // Members of a wave are read by a call per level: a file nested deeper
    // than any layout is refused before it could exhaust the stack.
    qint64 line = 0;
    qint64 column = 0;
    QString streamError;
    if (!XmlNestingWithin(bytes, MaxXmlNesting, &line, &column, &streamError) && streamError.isEmpty()) {
        error = QStringLiteral("File '%1' nests elements more than %2 levels deep (line %3, column %4).")
                    .arg(path)
                    .arg(MaxXmlNesting)
                    .arg(line)
                    .arg(column);
        return false;
    }
    QXmlStreamReader xml(bytes);
    xml.readNext();
    if (xml.atEnd()) {
        error = QStringLiteral("File '%1' is empty.").arg(path);
        return false;
    }
    if (xml.tokenType() != QXmlStreamReader::StartDocument)
        return false;
    NextSignificantToken(xml);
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

    // Every Wave outside another Wave is a top-level record, inside groups
    // and hidden waves too; other elements are passed over, their contents
    // scanned.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("SdfActionList")) {
            int depth = 0;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && depth-- == 0)
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("SdfAction")) {
                    if (!ReadAction(xml, error))
                        return false;
                } else {
                    ++depth;
                }
            }
        } else if (xml.name() == QLatin1String("Wave")) {
            CfgWaveRecord wave;
            if (!ReadWave(xml, wave, error))
                return false;
            if (!wave.name.isEmpty())
                waves.append(wave);
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("File '%1' is not well-formed: %2 (line %3, column %4).")
                    .arg(path, xml.errorString())
                    .arg(xml.lineNumber())
                    .arg(xml.columnNumber());
        return false;
    }
    return true;
}

bool CfgFileReader::ReadWave(QXmlStreamReader& xml, CfgWaveRecord& wave, QString& error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    if (attributes.hasAttribute(QLatin1String("SignalId"))) {
        const QString text = attributes.value(QLatin1String("SignalId")).toString();
        if (!ParseCfgId(text, wave.signalId)) {
            error = QStringLiteral("Invalid SignalId '%1' in Wave.").arg(text);
            return false;
        }
    }
    wave.name = attributes.value(QLatin1String("Name")).toString();
    const QString width = attributes.value(QLatin1String("Width")).toString();
    if (!width.isEmpty() && !ParseCfgId(width, wave.width)) {
        error = QStringLiteral("Invalid Width '%1' in Wave.").arg(width);
        return false;
    }
    wave.sdfName = attributes.hasAttribute(QLatin1String("SdfName"))
                       ? attributes.value(QLatin1String("SdfName")).toString()
                       : wave.name;

    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (depth-- == 0)
                return true;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("Wave")) {
            CfgWaveRecord member;
            if (!ReadWave(xml, member, error))
                return false;
            if (!member.name.isEmpty())
                wave.members.append(member);
        } else if (xml.name() == QLatin1String("Analog")) {
            xml.skipCurrentElement();
        } else {
            ++depth;
        }
    }
    return true;  // an unfinished document is reported by the caller
}

bool CfgFileReader::ReadAction(QXmlStreamReader& xml, QString& error)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    CfgActionRecord action;
    QString bad;
    if (!ReadCfgIds(attributes, QStringLiteral("SrcId"), QStringLiteral("SrcIds"), action.srcIds, bad)) {
        error = QStringLiteral("Invalid SrcId '%1' in SdfAction.").arg(bad);
        return false;
    }
    if (!ReadCfgIds(attributes, QStringLiteral("DstId"), QStringLiteral("DstIds"), action.dstIds, bad)) {
        error = QStringLiteral("Invalid DstId '%1' in SdfAction.").arg(bad);
        return false;
    }
    if (attributes.hasAttribute(QLatin1String("Type"))) {
        static const QHash<QString, int> kinds = {{QStringLiteral("CreateBus"), CfgActionRecord::CreateBus},
                                                  {QStringLiteral("ExpandBus"), CfgActionRecord::ExpandBus},
                                                  {QStringLiteral("SplitBus"), CfgActionRecord::SplitBus},
                                                  {QStringLiteral("SwapBus"), CfgActionRecord::SwapBus}};
        const QString type = attributes.value(QLatin1String("Type")).toString();
        if (!kinds.contains(type)) {
            error = QStringLiteral("Invalid action '%1' for SdfACtion.").arg(type);
            return false;
        }
        action.kind = kinds.value(type);
    }
    xml.skipCurrentElement();
    if (!action.srcIds.isEmpty() && !action.dstIds.isEmpty())
        actions.append(action);
    return true;
}

bool CfgFileReader::CheckDuplicateIds(const QList<const CfgWaveRecord*>& flat, QString& error) const
{
    QHash<quint32, const CfgWaveRecord*> first;
    for (const CfgWaveRecord* wave : flat) {
        const CfgWaveRecord* earlier = first.value(wave->signalId);
        if (!earlier) {
            first.insert(wave->signalId, wave);
            continue;
        }
        QString text;
        if (wave->sdfName != earlier->sdfName) {
            text = QStringLiteral("SignalId %1 found multiple times with different signal names ('%2' and '%3').")
                       .arg(wave->signalId)
                       .arg(wave->sdfName, earlier->sdfName);
        }
        if (wave->width != earlier->width) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("SignalId %1 found multiple times with different signal widths (%2 and %3).")
                        .arg(wave->signalId)
                        .arg(wave->width)
                        .arg(earlier->width);
        }
        if (!text.isEmpty()) {
            error = text;
            return false;
        }
    }
    return true;
}

bool CfgFileReader::CheckActions(const QList<const CfgWaveRecord*>& flat, QString& error)
{
    const QHash<quint32, const CfgWaveRecord*> firstWaves = FirstWaveOfEachId(flat);
    auto firstWave = [&firstWaves](quint32 id) { return firstWaves.value(id); };
    auto anyWave = [&firstWaves](quint32 id) { return firstWaves.contains(id); };
    for (const CfgActionRecord& action : qAsConst(actions)) {
        const quint32 source = action.srcIds.first();
        const quint32 target = action.dstIds.first();
        switch (action.kind) {
        case CfgActionRecord::CreateBus: {
            const CfgWaveRecord* bus = firstWave(target);
            if (!bus) {
                error = QStringLiteral("Could not find the wave with DstId %1 for 'CreateBus' action.").arg(target);
                return false;
            }
            for (quint32 id : action.srcIds) {
                if (!HasMemberWithId(*bus, id)) {
                    error = QStringLiteral("The bus created with DstId %1 has at least on missing SrcId (%2).")
                                .arg(target)
                                .arg(id);
                    return false;
                }
            }
            break;
        }
        case CfgActionRecord::ExpandBus: {
            const CfgWaveRecord* bus = firstWave(source);
            if (!bus) {
                error = QStringLiteral("Could not find the wave with SrcId %1 for 'ExpandBus' action.").arg(source);
                return false;
            }
            for (quint32 id : action.dstIds) {
                if (!HasMemberWithId(*bus, id)) {
                    error = QStringLiteral("The bus expanded with SrcId %1 has at least one missing DstId (%2).")
                                .arg(source)
                                .arg(id);
                    return false;
                }
            }
            break;
        }
        case CfgActionRecord::SplitBus:
            if (!anyWave(source)) {
                error = QStringLiteral("The source bus split with SrcId %1 is missing.").arg(source);
                return false;
            }
            for (quint32 id : action.dstIds) {
                if (!anyWave(id)) {
                    error = QStringLiteral("The bus split with SrcId %1 has at least one missing DstId (%2).")
                                .arg(source)
                                .arg(id);
                    return false;
                }
            }
            break;
        case CfgActionRecord::SwapBus:
            if (!anyWave(source)) {
                error = QStringLiteral("The source bus swapped with SrcId %1 is missing.").arg(source);
                return false;
            }
            if (!anyWave(target)) {
                error = QStringLiteral("The bus swapped with SrcId %1 is missing its DstId (%2).").arg(source).arg(target);
                return false;
            }
            break;
        default:
            break;
        }
    }
    for (CfgActionRecord& action : actions) {
        if (action.kind != CfgActionRecord::CreateBus)
            continue;
        if (const CfgWaveRecord* bus = firstWave(action.dstIds.first()))
            action.busName = bus->name;
    }
    return true;
}

bool CfgFileReader::CheckAgainstSdf(const CfgSignalList& signalList, const QList<const CfgWaveRecord*>& flat,
                                    QString& error) const
{
    QString text;
    QSet<quint32> known;
    const QHash<quint32, const CfgWaveRecord*> firstWaves = FirstWaveOfEachId(flat);
    for (const CfgSignalEntry& signal : signalList) {
        known.insert(signal.id);
        const CfgWaveRecord* wave = firstWaves.value(signal.id);
        if (!wave)
            continue;
        if (wave->sdfName != signal.name) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("The names of wave with Id %1 do not match ('%2' vs '%3').")
                        .arg(signal.id)
                        .arg(signal.name, wave->sdfName);
        }
        if (wave->width != signal.width) {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("The widths of wave with Id %1 do not match ('%2' vs '%3').")
                        .arg(signal.id)
                        .arg(signal.width)
                        .arg(wave->width);
        }
    }
    if (!text.isEmpty()) {
        error = text;
        return false;
    }
    for (const CfgActionRecord& action : actions) {
        for (quint32 id : action.dstIds)
            known.insert(id);
    }
    for (const CfgWaveRecord* wave : flat) {
        if (!known.contains(wave->signalId)) {
            error = QStringLiteral("The configuration file defines a wave with unkown ID %1.").arg(wave->signalId);
            return false;
        }
    }
    return true;
}
