// The index of a USB probe firmware package: per probe model ("ZP2",
// "ZP3") the flash images it carries ("Golden", "Application" and
// "Parameters") with their update flags. The firmware package check reads
// it into one record per probe model and decides from those whether and how
// the probe's flash is updated.
//
//   <Probe Type="ZP2">
//     <Firmware Type="Golden" Enable="1" FpgaRevision="1A" FpgaBuild="3"
//               FirmwareFile="zp2_golden.bit" AllowDowngrade="0"
//               ForceUpdate="0" EraseOnly="0"/>
//     ...
//   </Probe>
//   <Output File="..."/>
//
// Flags are decimal (non-zero is true), revision and build hexadecimal.
#pragma once

#include <QList>
#include <QString>

class QIODevice;
class QXmlStreamAttributes;

class FirmwareImageEntry
{
public:
    explicit FirmwareImageEntry(const QString& type = QString());

    // Fills an entry from the attributes of a "Firmware" element; an
    // absent attribute keeps the value of a new entry.
    static FirmwareImageEntry FromAttributes(const QXmlStreamAttributes& attributes);

    // "Golden", "Parameters" or "Application"; other texts are carried but
    // not used.
    const QString& Type() const { return type; }
    void SetType(const QString& text) { type = text; }
    bool Enable() const { return enable; }
    void SetEnable(bool flag) { enable = flag; }
    quint32 FpgaRevision() const { return fpgaRevision; }
    void SetFpgaRevision(quint32 value) { fpgaRevision = value; }
    quint32 FpgaBuild() const { return fpgaBuild; }
    void SetFpgaBuild(quint32 value) { fpgaBuild = value; }
    const QString& FirmwareFile() const { return firmwareFile; }
    void SetFirmwareFile(const QString& name) { firmwareFile = name; }
    bool AllowDowngrade() const { return allowDowngrade; }
    void SetAllowDowngrade(bool flag) { allowDowngrade = flag; }
    bool ForceUpdate() const { return forceUpdate; }
    void SetForceUpdate(bool flag) { forceUpdate = flag; }
    bool EraseOnly() const { return eraseOnly; }
    void SetEraseOnly(bool flag) { eraseOnly = flag; }

private:
    QString type;
    bool enable = false;
    quint32 fpgaRevision = 0;
    quint32 fpgaBuild = 0;
    QString firmwareFile;
    bool allowDowngrade = false;
    bool forceUpdate = false;
    bool eraseOnly = false;
};

// The images of one probe model as the package offers them. Minimal: what
// the index fills; the update decisions belong to the package check.
class FirmwareProbePackage
{
public:
    explicit FirmwareProbePackage(const QString& probeType = QString());

    const QString& ProbeType() const { return probeType; }
    const FirmwareImageEntry& Golden() const { return golden; }
    const FirmwareImageEntry& Application() const { return application; }
    // Only its enable flag, file and erase-only flag are taken.
    const FirmwareImageEntry& Parameters() const { return parameters; }

    // Copies an image into the slot of its type: every field for "Golden"
    // and "Application", enable, file and erase-only for "Parameters";
    // an entry of any other type changes nothing.
    void Take(const FirmwareImageEntry& image);

private:
    QString probeType;
    FirmwareImageEntry golden{QStringLiteral("Golden")};
    FirmwareImageEntry application{QStringLiteral("Application")};
    FirmwareImageEntry parameters{QStringLiteral("Parameters")};
};

// Reads an index into the package check's records.
class FirmwareIndexReader
{
public:
    // Neither pointer is owned. outputFile, when given, receives the "File"
    // attribute of an "Output" element.
    FirmwareIndexReader(QList<FirmwareProbePackage>* packages, QString* outputFile = nullptr);

    // 0; 0x80020b0b when the file cannot be opened; 0x80020b0d when a
    // probe's Type is neither "ZP2" nor "ZP3"; 0x80020b06 when the file is
    // not well-formed XML. A probe model that the list lacks gets a record;
    // each image goes to the record of its probe model, and images of a
    // probe without Type have no record and are skipped. On failure the records
    // and the output file are left as they were.
    quint32 Read(const QString& filePath);
    quint32 Read(QIODevice* device);

private:
    QList<FirmwareProbePackage>* packages;
    QString* outputFile;
};
