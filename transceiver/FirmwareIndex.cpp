#include "FirmwareIndex.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

constexpr quint32 FirmwareIndexCorrupted = 0x80020b06;     // "The firmware package file is corrupted."
constexpr quint32 FirmwareIndexNotOpened = 0x80020b0b;     // "Failed to open configuration file for read."
constexpr quint32 FirmwareIndexWrongVersion = 0x80020b0d;  // "Unexpected configuration file version."

// A decimal flag: present and non-zero is true; an absent attribute keeps
// the value as it was.
void FirmwareReadFlag(const QXmlStreamAttributes& attributes, const char* name, bool* flag)
{
    const QLatin1String key(name);
    if (attributes.hasAttribute(key))
        *flag = attributes.value(key).toInt() != 0;
}

void FirmwareReadHex(const QXmlStreamAttributes& attributes, const char* name, quint32* value)
{
    const QLatin1String key(name);
    if (attributes.hasAttribute(key))
        *value = attributes.value(key).toUInt(nullptr, 16);
}

FirmwareProbePackage* FirmwarePackageOf(QList<FirmwareProbePackage>* packages, const QString& probeType)
{
    for (FirmwareProbePackage& package : *packages)
        if (package.ProbeType() == probeType)
            return &package;
    packages->append(FirmwareProbePackage(probeType));
    return &packages->last();
}

}  // namespace

FirmwareImageEntry::FirmwareImageEntry(const QString& type)
    : type(type)
{
}

FirmwareImageEntry FirmwareImageEntry::FromAttributes(const QXmlStreamAttributes& attributes)
{
    FirmwareImageEntry entry;
    if (attributes.hasAttribute(QLatin1String("Type")))
        entry.type = attributes.value(QLatin1String("Type")).toString();
    FirmwareReadFlag(attributes, "Enable", &entry.enable);
    FirmwareReadHex(attributes, "FpgaRevision", &entry.fpgaRevision);
    FirmwareReadHex(attributes, "FpgaBuild", &entry.fpgaBuild);
    if (attributes.hasAttribute(QLatin1String("FirmwareFile")))
        entry.firmwareFile = attributes.value(QLatin1String("FirmwareFile")).toString();
    FirmwareReadFlag(attributes, "AllowDowngrade", &entry.allowDowngrade);
    FirmwareReadFlag(attributes, "ForceUpdate", &entry.forceUpdate);
    FirmwareReadFlag(attributes, "EraseOnly", &entry.eraseOnly);
    return entry;
}

FirmwareProbePackage::FirmwareProbePackage(const QString& probeType)
    : probeType(probeType)
{
}

void FirmwareProbePackage::Take(const FirmwareImageEntry& image)
{
    if (image.Type() == QLatin1String("Golden") || image.Type() == QLatin1String("Application")) {
        FirmwareImageEntry& slot = image.Type() == QLatin1String("Golden") ? golden : application;
        slot = image;
    } else if (image.Type() == QLatin1String("Parameters")) {
        parameters.SetEnable(image.Enable());
        parameters.SetFirmwareFile(image.FirmwareFile());
        parameters.SetEraseOnly(image.EraseOnly());
    }
}

FirmwareIndexReader::FirmwareIndexReader(QList<FirmwareProbePackage>* packages, QString* outputFile)
    : packages(packages)
    , outputFile(outputFile)
{
}

quint32 FirmwareIndexReader::Read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return FirmwareIndexNotOpened;
    return Read(&file);
}

quint32 FirmwareIndexReader::Read(QIODevice* device)
{
    if (!device || !device->isReadable())
        return FirmwareIndexNotOpened;
    // Read into copies, so that a bad index leaves the records untouched.
    QList<FirmwareProbePackage> read = packages ? *packages : QList<FirmwareProbePackage>();
    QString output = outputFile ? *outputFile : QString();

    QXmlStreamReader xml(device);
    QString probeType;
    bool inProbe = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("Probe")) {
            inProbe = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("Probe")) {
            inProbe = true;
            probeType.clear();
            if (attributes.hasAttribute(QLatin1String("Type"))) {
                probeType = attributes.value(QLatin1String("Type")).toString();
                if (probeType != QLatin1String("ZP2") && probeType != QLatin1String("ZP3"))
                    return FirmwareIndexWrongVersion;
                FirmwarePackageOf(&read, probeType);
            }
        } else if (xml.name() == QLatin1String("Firmware")) {
            const FirmwareImageEntry image = FirmwareImageEntry::FromAttributes(attributes);
            if (inProbe && !probeType.isEmpty())
                FirmwarePackageOf(&read, probeType)->Take(image);
            xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("Output")) {
            if (attributes.hasAttribute(QLatin1String("File")))
                output = attributes.value(QLatin1String("File")).toString();
        }
    }
    if (xml.hasError())
        return FirmwareIndexCorrupted;
    if (packages)
        *packages = read;
    if (outputFile)
        *outputFile = output;
    return 0;
}
