#pragma once

// The fusion configuration of one capture, in the fusion tool's own XML
// format: one raw input per capture unit that is a cross-triggering master
// or slave, one signal database output (the first IP's "merged.sdf") and the
// selected signals, grouped by unit and IP. Paths are those on the unit
// client's side (the sessions' project folders).

#include "common/ZarRes.h"

#include <QString>

class HalvernCfg;
class HCaptureUnit;
class HIp;
class HSessions;
class QIODevice;
class QXmlStreamWriter;

class HMergentCfg
{
public:
    // The fixed identifier of the format.
    static constexpr const char* FormatUuid = "1554e12f-ab65-44e3-ac6d-114c99102a48";

    HMergentCfg(HalvernCfg* project, const HSessions* sessions);

    // Writes the document into a new temporary file (left on disk for the
    // caller to delete) and gives its name.
    ZarRes Save(QString& fileName);
    // Writes the whole document to an open device.
    void Write(QIODevice* device);
    // The merged output file, known after Save or Write.
    QString OutputFileName() const { return outputFileName; }

    // "<session project folder>/<IP project file base name>".
    QString OutputFolder(const HIp* ip) const;
    QString MergedFileName(const HIp* ip) const;
    // "<output folder>/cu<position>_dg<active data group>.rawi".
    QString RawFileName(const HCaptureUnit* unit) const;
    // The id shared by a capture unit's RawFile and its signals' source.
    static qint32 RawFileId(const HIp* ip, int unitPosition);

private:
    void WriteRoot(QXmlStreamWriter& writer);
    void WriteInputFiles(QXmlStreamWriter& writer);
    void WriteOutputFile(QXmlStreamWriter& writer);
    void WriteSignals(QXmlStreamWriter& writer);

    HalvernCfg* project;
    const HSessions* sessions;
    QString outputFileName;
};
