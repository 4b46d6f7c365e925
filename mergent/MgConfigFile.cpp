#include "MgConfigFile.h"

#include "MgResultCodes.h"
#include "SampleRanges.h"
#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const char* const MgConfigFile::FormatUuid = "1554e12f-ab65-44e3-ac6d-114c99102a48";

bool MgInputConfig::operator==(const MgInputConfig& o) const
{
    return id == o.id && title == o.title && rawInfoPath == o.rawInfoPath && label == o.label &&
           colour == o.colour && useColour == o.useColour && prefixSignals == o.prefixSignals &&
           selectAllSignals == o.selectAllSignals && master == o.master && offsetValue == o.offsetValue &&
           offsetUnit == o.offsetUnit;
}

bool MgOutputFileConfig::operator==(const MgOutputFileConfig& o) const
{
    return format == o.format && fileName == o.fileName && useRange == o.useRange && firstSample == o.firstSample &&
           lastSample == o.lastSample && shortSourcePath == o.shortSourcePath && alignOnClocks == o.alignOnClocks &&
           alignResolution == o.alignResolution && useCrossTriggering == o.useCrossTriggering &&
           signalList == o.signalList;
}

const MgInputConfig* MgConfig::Input(quint32 id) const
{
    for (const MgInputConfig& input : inputs) {
        if (input.id == id)
            return &input;
    }
    return nullptr;
}

namespace {

QString BoolText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

// Only exactly "true" is true.
bool BoolAttr(const QXmlStreamAttributes& a, const char* name, bool absent)
{
    if (!a.hasAttribute(QLatin1String(name)))
        return absent;
    return a.value(QLatin1String(name)) == QLatin1String("true");
}

QString Relative(const QString& configFile, const QString& path)
{
    return path.isEmpty() ? path : RelativeProjectPath(configFile, path);
}

QString Absolute(const QString& configFile, const QString& path)
{
    return path.isEmpty() ? path : AbsoluteProjectPath(configFile, path);
}

void WriteInput(QXmlStreamWriter& w, const MgInputConfig& in, const QString& configFile)
{
    w.writeStartElement(QStringLiteral("RawFile"));
    w.writeAttribute(QStringLiteral("id"), QString::number(in.id));
    w.writeAttribute(QStringLiteral("title"), in.title);
    w.writeEmptyElement(QStringLiteral("Config"));
    w.writeAttribute(QStringLiteral("name"), Relative(configFile, in.rawInfoPath));
    w.writeAttribute(QStringLiteral("label"), in.label);
    if (in.colour.isValid())
        w.writeAttribute(QStringLiteral("color"), in.colour.name());
    w.writeAttribute(QStringLiteral("useColor"), BoolText(in.useColour));
    w.writeAttribute(QStringLiteral("prefixSignals"), BoolText(in.prefixSignals));
    w.writeAttribute(QStringLiteral("selectAllSignals"), BoolText(in.selectAllSignals));
    w.writeEmptyElement(QStringLiteral("CrossTriggering"));
    w.writeAttribute(QStringLiteral("master"), BoolText(in.master));
    w.writeEmptyElement(QStringLiteral("Alignment"));
    w.writeAttribute(QStringLiteral("offsetValue"), in.offsetValue);
    w.writeAttribute(QStringLiteral("offsetUnit"), in.offsetUnit);
    w.writeEndElement();
}

void WriteOutput(QXmlStreamWriter& w, const MgOutputFileConfig& out, const QString& configFile)
{
    w.writeStartElement(QStringLiteral("OutputFile"));
    w.writeAttribute(QStringLiteral("format"),
                     out.format == MgOutputFileConfig::RawFilePair ? QStringLiteral("raw") : QStringLiteral("sdf"));
    w.writeAttribute(QStringLiteral("name"), Relative(configFile, out.fileName));
    if (out.useRange) {
        w.writeEmptyElement(QStringLiteral("Range"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("1"));
        w.writeAttribute(QStringLiteral("samples"), QStringLiteral("%1-%2").arg(out.firstSample, out.lastSample));
    }
    w.writeStartElement(QStringLiteral("Signals"));
    if (!out.shortSourcePath)
        w.writeAttribute(QStringLiteral("shortSourcePath"), QStringLiteral("false"));
    w.writeAttribute(QStringLiteral("alignOnClocks"), BoolText(out.alignOnClocks));
    w.writeAttribute(QStringLiteral("alignResolution"), out.alignResolution);
    w.writeAttribute(QStringLiteral("useCrossTriggering"), BoolText(out.useCrossTriggering));
    for (const MgOutputSignalConfig& s : out.signalList) {
        w.writeEmptyElement(QStringLiteral("Signal"));
        w.writeAttribute(QStringLiteral("name"), s.name);
        w.writeAttribute(QStringLiteral("width"), QString::number(s.width));
        w.writeAttribute(QStringLiteral("offset"), QString::number(s.offset));
        w.writeAttribute(QStringLiteral("source"), QString::number(s.source));
    }
    w.writeEndElement();
    w.writeEndElement();
}

// From a RawFile start element to its end; unknown children are skipped.
MgInputConfig ReadInput(QXmlStreamReader& r, const QString& configFile)
{
    MgInputConfig in;
    const QXmlStreamAttributes a = r.attributes();
    in.id = a.value(QLatin1String("id")).toUInt();
    in.title = a.value(QLatin1String("title")).toString();
    while (r.readNextStartElement()) {
        const QXmlStreamAttributes c = r.attributes();
        if (r.name() == QLatin1String("Config")) {
            in.rawInfoPath = Absolute(configFile, c.value(QLatin1String("name")).toString());
            in.label = c.value(QLatin1String("label")).toString();
            if (c.hasAttribute(QLatin1String("color")))
                in.colour = QColor(c.value(QLatin1String("color")).toString());
            in.useColour = BoolAttr(c, "useColor", false);
            in.prefixSignals = BoolAttr(c, "prefixSignals", false);
            in.selectAllSignals = BoolAttr(c, "selectAllSignals", false);
        } else if (r.name() == QLatin1String("CrossTriggering")) {
            in.master = BoolAttr(c, "master", false);
        } else if (r.name() == QLatin1String("Alignment")) {
            in.offsetValue = c.value(QLatin1String("offsetValue")).toString();
            if (c.hasAttribute(QLatin1String("offsetUnit")))
                in.offsetUnit = c.value(QLatin1String("offsetUnit")).toString();
        }
        r.skipCurrentElement();
    }
    return in;
}

// From the OutputFile start element to the end of the document.
void ReadOutput(QXmlStreamReader& r, MgOutputFileConfig* out, const QString& configFile)
{
    *out = MgOutputFileConfig();
    while (!r.atEnd()) {
        if (r.isStartElement()) {
            const QXmlStreamAttributes a = r.attributes();
            if (r.name() == QLatin1String("OutputFile")) {
                out->format = a.value(QLatin1String("format")) == QLatin1String("raw")
                                  ? MgOutputFileConfig::RawFilePair
                                  : MgOutputFileConfig::SdfFile;
                out->fileName = Absolute(configFile, a.value(QLatin1String("name")).toString());
            } else if (r.name() == QLatin1String("Range")) {
                out->useRange = a.value(QLatin1String("type")).toInt() == 1;
                const QString samples = a.value(QLatin1String("samples")).toString();
                SampleRangeList ranges;
                const bool whole = !ranges.Parse(samples).HasError();
                const SampleRange* first = ranges.At(0);
                if (whole && first) {
                    out->firstSample = QString::number(first->first);
                    out->lastSample = QString::number(first->last);
                } else {
                    // A text that gives no range, or one with a part that
                    // does not read ("1-3,9-2"), stays as it was written,
                    // split at its first dash, so that the run refuses it
                    // by name instead of fusing nothing or only the parts
                    // before, and a save writes it back as it came (the
                    // fields joined by a dash; empty fields give "-").
                    const int dash = samples.indexOf(QLatin1Char('-'));
                    out->firstSample = dash < 0 ? samples : samples.left(dash);
                    out->lastSample = dash < 0 ? QString() : samples.mid(dash + 1);
                }
            } else if (r.name() == QLatin1String("Signals")) {
                out->shortSourcePath = BoolAttr(a, "shortSourcePath", true);
                out->alignOnClocks = BoolAttr(a, "alignOnClocks", true);
                if (a.hasAttribute(QLatin1String("alignResolution")))
                    out->alignResolution = a.value(QLatin1String("alignResolution")).toString();
                out->useCrossTriggering = BoolAttr(a, "useCrossTriggering", true);
                while (r.readNextStartElement()) {
                    if (r.name() == QLatin1String("Signal")) {
                        const QXmlStreamAttributes s = r.attributes();
                        MgOutputSignalConfig signal;
                        signal.name = s.value(QLatin1String("name")).toString();
                        signal.width = s.value(QLatin1String("width")).toInt();
                        signal.offset = s.value(QLatin1String("offset")).toInt();
                        signal.source = s.value(QLatin1String("source")).toInt();
                        out->signalList.append(signal);
                    }
                    r.skipCurrentElement();
                }
            }
        }
        r.readNext();
    }
}

QString ReadFailureText(const QString& configFile)
{
    return configFile.isEmpty() ? QStringLiteral("Failed to read configuration file.")
                                : QStringLiteral("Failed to read configuration file '%1'.").arg(configFile);
}

// A document that does not read: what the parser met, and where. The whole
// configuration is then unusable, also the part read before.
ZarRes DamagedDocument(const QXmlStreamReader& r, const QString& configFile)
{
    ZarRes res;
    const QString what = ReadFailureText(configFile);
    res.AddEntry(MgCode::ConfigRead,
                 QStringLiteral("%1\n%2 (line %3, column %4)")
                     .arg(what, r.errorString())
                     .arg(r.lineNumber())
                     .arg(r.columnNumber()),
                 ZarRes::SevError);
    return res;
}

}  // namespace

ZarRes MgConfigFile::WriteDocument(QXmlStreamWriter& w, const MgConfig& config, const QString& configFile)
{
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Mergent"));
    w.writeAttribute(QStringLiteral("uuid"), QLatin1String(FormatUuid));
    w.writeStartElement(QStringLiteral("InputFiles"));
    for (const MgInputConfig& in : config.inputs)
        WriteInput(w, in, configFile);
    w.writeEndElement();
    WriteOutput(w, config.output, configFile);
    w.writeEndElement();
    return ZarRes();
}

ZarRes MgConfigFile::WriteFile(const QString& path, const MgConfig& config)
{
    ZarRes res;
    ZarSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        res.AddEntry(MgCode::ConfigOpen, QStringLiteral("Failed to open configuration file '%1'.").arg(path),
                     ZarRes::SevError);
        return res;
    }
    // A write that failed, also one the writer met, is on the file: the
    // earlier configuration then stays.
    QXmlStreamWriter writer(&file);
    res = WriteDocument(writer, config, path);
    QString why;
    if (!file.Commit(&why))
        res.AddEntry(MgCode::ConfigOpen, QStringLiteral("Failed to open configuration file '%1'.\n%2").arg(path, why),
                     ZarRes::SevError);
    return res;
}

QString MgConfigFile::ToString(const MgConfig& config, const QString& configFile)
{
    QString text;
    QXmlStreamWriter writer(&text);
    WriteDocument(writer, config, configFile);
    return text;
}

ZarRes MgConfigFile::ReadDocument(QXmlStreamReader& r, MgConfig* config, const QString& configFile)
{
    ZarRes res;
    *config = MgConfig();
    // The root has to follow the declaration directly.
    while (!r.atEnd() && !r.isStartElement() && r.tokenType() != QXmlStreamReader::StartDocument)
        r.readNext();
    if (r.tokenType() == QXmlStreamReader::StartDocument)
        r.readNext();
    while (!r.atEnd() && (r.isWhitespace() || r.isComment()))
        r.readNext();
    // An empty file, bytes that are no XML and a document cut before its
    // root say so; a well-formed document of another kind reads as empty.
    if (r.hasError())
        return DamagedDocument(r, configFile);
    // This program writes none: a document type declaration (with its
    // entities, which may name other files) makes the file another kind of
    // document, which is refused by name rather than read as empty.
    if (r.isDTD()) {
        res.AddEntry(MgCode::ConfigRead,
                     ZarWithReason(ReadFailureText(configFile),
                                   QStringLiteral("It declares a document type (line %1), which a configuration "
                                                  "file does not hold.")
                                       .arg(r.lineNumber())),
                     ZarRes::SevError);
        return res;
    }
    if (!r.isStartElement() || r.name() != QLatin1String("Mergent"))
        return res;
    const QXmlStreamAttributes root = r.attributes();
    if (root.hasAttribute(QLatin1String("uuid")) && root.value(QLatin1String("uuid")) != QLatin1String(FormatUuid)) {
        res.AddEntry(MgCode::ConfigInvalid, QStringLiteral("The selected configuration file is not valid."),
                     ZarRes::SevError);
        return res;
    }
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == QLatin1String("InputFiles")) {
            // Each input up to its end; an element this program does not
            // know is skipped whole, so that the inputs after it are read.
            QList<MgInputConfig> inputs;
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("RawFile"))
                    inputs.append(ReadInput(r, configFile));
                else
                    r.skipCurrentElement();
            }
            config->inputs = inputs;
            continue;
        }
        if (r.isStartElement() && r.name() == QLatin1String("OutputFile")) {
            ReadOutput(r, &config->output, configFile);
            break;
        }
    }
    // A damaged file: what was read whole is kept in *config, and the user
    // learns why.
    if (r.hasError())
        return DamagedDocument(r, configFile);
    for (const MgOutputSignalConfig& s : config->output.signalList) {
        if (!config->Input(quint32(s.source))) {
            res.AddEntry(MgCode::InputFileMissing,
                         QStringLiteral("Configuration file corrupted.\nInput file not found for signal '%1'.").arg(s.name),
                         ZarRes::SevError);
            break;
        }
    }
    return res;
}

ZarRes MgConfigFile::ReadFile(const QString& path, MgConfig* config)
{
    ZarRes res;
    // A device (/dev/zero, /dev/urandom) would be read without end, a pipe
    // would hold the open until a writer came: both are refused as they
    // open, as is a file that does not open, each with the reason.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::NotOpen, &why)) {
        const QFileInfo info(path);
        const bool notRegular = info.exists() && !info.isFile();
        res.AddEntry(notRegular ? MgCode::ConfigRead : MgCode::ConfigOpen,
                     ZarWithReason(QStringLiteral("Failed to read configuration file '%1'.").arg(path), why),
                     ZarRes::SevError);
        return res;
    }
    QXmlStreamReader reader(&file);
    MgConfig read;
    res = ReadDocument(reader, &read, path);
    *config = read;
    return res;
}

QString MgConfigFile::WithSuffix(const QString& path)
{
    if (path.endsWith(QLatin1String(".mgc"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".mgc");
}
