// The fusion configuration file (.mgc): which raw captures to fuse, with
// their labels, colours, cross-triggering and alignment settings, and the
// output with its format, range, alignment options and signals. The window
// reads it into its pages and writes it back; the headless run and the
// service load it the same way. Paths in the file are relative to its
// folder and absolute in memory.
#pragma once

#include "common/ZarRes.h"

#include <QColor>
#include <QList>
#include <QString>

class QXmlStreamReader;
class QXmlStreamWriter;

struct MgInputConfig
{
    quint32 id = 2;
    QString title;
    QString rawInfoPath;  // absolute
    QString label;
    QColor colour;  // invalid when the file gives none
    bool useColour = false;
    bool prefixSignals = false;
    bool selectAllSignals = false;
    bool master = false;
    QString offsetValue;  // as typed
    QString offsetUnit = QStringLiteral("ns");

    bool operator==(const MgInputConfig& o) const;
};

struct MgOutputSignalConfig
{
    QString name;
    qint32 width = 0;
    qint32 offset = 0;
    qint32 source = 0;

    bool operator==(const MgOutputSignalConfig& o) const
    {
        return name == o.name && width == o.width && offset == o.offset && source == o.source;
    }
};

struct MgOutputFileConfig
{
    enum Format : qint32 { SdfFile = 0, RawFilePair = 1 };
    qint32 format = SdfFile;
    QString fileName;  // absolute, or empty
    bool useRange = false;
    QString firstSample;
    QString lastSample;
    bool shortSourcePath = true;
    bool alignOnClocks = true;
    QString alignResolution = QStringLiteral("ns");
    bool useCrossTriggering = true;
    QList<MgOutputSignalConfig> signalList;

    bool operator==(const MgOutputFileConfig& o) const;
};

struct MgConfig
{
    QList<MgInputConfig> inputs;
    MgOutputFileConfig output;

    bool operator==(const MgConfig& o) const { return inputs == o.inputs && output == o.output; }
    // The input with that id, or null.
    const MgInputConfig* Input(quint32 id) const;
};

namespace MgConfigFile {

// The format identifier on the root element.
extern const char* const FormatUuid;

// Writes the whole document (declaration and root, indent 2) with paths
// relative to the folder of configFile (the current folder when empty).
ZarRes WriteDocument(QXmlStreamWriter& writer, const MgConfig& config, const QString& configFile);
// Writes the file atomically: a failed write leaves the old file as it was.
// 0x81001001 "Failed to open configuration file '%1'." when it cannot.
ZarRes WriteFile(const QString& path, const MgConfig& config);
// The document as text, for the window's modified check.
QString ToString(const MgConfig& config, const QString& configFile);

// Reads a document; a well-formed root of another name reads as an empty
// configuration, a root with another uuid gives 0x81001003. Signals whose
// source names no input give 0x81003001; a damaged document (also an empty
// one, or bytes that are no XML) 0x81001002 "Failed to read configuration
// file '<configFile>'." with the parser's message and its place. On failure
// *config keeps what was read before the failure (inputs only when their
// section was whole).
ZarRes ReadDocument(QXmlStreamReader& reader, MgConfig* config, const QString& configFile);
// 0x81001001 "Failed to read configuration file '%1'." when it cannot be
// opened, 0x81001002 with the reason when it is no regular file; then
// *config is unchanged.
ZarRes ReadFile(const QString& path, MgConfig* config);

// path with ".mgc" appended unless it already ends so.
QString WithSuffix(const QString& path);

}  // namespace MgConfigFile
