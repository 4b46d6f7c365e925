#include "FpgaDbReader.h"

#include "Fpga.h"
#include "FpgaDb.h"

#include "common/AppEdition.h"
#include "common/UserFeedback.h"
#include "common/XmlNesting.h"
#include "common/ZarLog.h"
#include "common/ZarZipArchive.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The largest file the database holds needs a few megabytes; this leaves
// ample room.
constexpr qint64 MaxDatabaseFileBytes = qint64(64) * 1024 * 1024;

// A damaged archive is told once per run and problem: parts ask for their
// pins again on every use.
void ReportDamagedArchive(const QString& archivePath, const QString& problem)
{
    static QSet<QString> reported;
    const QString key = archivePath + QLatin1Char('\n') + problem;
    if (reported.contains(key))
        return;
    reported.insert(key);
    Q_EMIT UserFeedback::Instance()->ShowLogMessage(
        QStringLiteral("The device database \"%1\" is damaged (%2) and is not used. Please re-install %3.")
            .arg(archivePath, problem, AppEdition::Title()),
        uint(ZarLog::Error));
}

// The document of a database file, refused when it nests deeper than any
// database file does (the parser would exhaust the stack).
bool ParseDatabaseFile(const QByteArray& bytes, QDomDocument* doc)
{
    return ParseXmlWithinNesting(bytes, doc);
}

}  // namespace

FpgaDbReader::FpgaDbReader(FpgaDb* db, const QString& topFilePath) : db(db), topFilePath(topFilePath) {}

// The bytes of one database file: the archive entry of that name when the
// archive exists (a damaged archive gives nothing, and the folder is not
// tried then), otherwise the file of that name beside the top file.
bool FpgaDbReader::ReadFile(const QString& fileName, QByteArray* bytes) const
{
    const QString archivePath = FpgaDb::ArchivePath(topFilePath);
    if (!archivePath.isEmpty() && QFileInfo(archivePath).isFile()) {
        const ZarZipArchive archive(archivePath);
        if (!archive.IsSound()) {
            ReportDamagedArchive(archivePath, archive.Problem());
            return false;
        }
        QString problem;
        *bytes = archive.Entry(fileName, MaxDatabaseFileBytes, &problem);
        // A file the archive does not hold is not damage.
        if (!problem.isEmpty() && archive.Contains(fileName))
            ReportDamagedArchive(archivePath, problem);
        return !bytes->isEmpty();
    }
    const QString folder = topFilePath.left(topFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    QFile file(folder + fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *bytes = file.readAll();
    return true;
}

quint32 FpgaDbReader::ReadFamilies()
{
    QByteArray bytes;
    if (!ReadFile(QFileInfo(topFilePath).fileName(), &bytes))
        return ErrNoData;
    QDomDocument doc;
    if (!ParseDatabaseFile(bytes, &doc))
        return ErrInvalidXml;

    // Every child of the root is a family and every child of a family a
    // part, whatever the element names.
    const QDomElement root = doc.documentElement();
    for (QDomElement fam = root.firstChildElement(); !fam.isNull(); fam = fam.nextSiblingElement()) {
        const QString name = fam.attribute(QStringLiteral("Name"));
        // Parts without transceivers cannot carry the link.
        if (name.contains(QLatin1String("Spartan-7")))
            continue;
        auto* family = new FpgaFamily;
        family->SetName(name);
        db->AddFamily(family);
        for (QDomElement e = fam.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            auto* part = new Fpga;
            part->SetDevice(e.attribute(QStringLiteral("Device")));
            part->SetPackage(e.attribute(QStringLiteral("Package")));
            part->SetSpeedGrade(e.attribute(QStringLiteral("SpeedGrade")));
            part->SetTileType(e.attribute(QStringLiteral("TileType")));
            part->SetPart(e.attribute(QStringLiteral("Part")));
            family->AddPart(part);
        }
    }
    return 0;
}

// Pin files: one element per pin. A transceiver pin carries "MgtPinType"
// (0 transmit lane, 1 receive lane, 2 reference clock), "MgtPinIndex" (the
// lane 0-3 in its bank, or the reference clock number) and "Polarity"; the
// database lists both pins of each pair, the P pin with Polarity 0 and the
// N pin with Polarity 1. "IoType" is the transceiver type for transceiver
// pins ("GTH", "GTY", ...) and the bank type for I/O pins ("HR", "HP", ...).
quint32 FpgaDbReader::ReadPins(const QString& partName)
{
    // The part that asks holds no pins yet: a part listed twice gets its own
    // pins, and the copy that has them keeps them as they are.
    Fpga* part = nullptr;
    bool named = false;
    for (FpgaFamily* family : db->Families()) {
        for (Fpga* candidate : family->Parts()) {
            if (candidate->Part() != partName)
                continue;
            named = true;
            if (!candidate->HasPins()) {
                part = candidate;
                break;
            }
        }
        if (part)
            break;
    }
    if (named && !part)
        return 0;

    QByteArray bytes;
    if (!ReadFile(partName + QStringLiteral(".xml"), &bytes))
        return ErrNoData;
    QDomDocument doc;
    if (!ParseDatabaseFile(bytes, &doc))
        return ErrInvalidXml;
    if (!part)
        return 0;

    const bool keepGtm = KeepsGtmPins(partName);
    const QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.attribute(QStringLiteral("Name"));
        if (!keepGtm && name.startsWith(QLatin1String("GTM_")))
            continue;
        FpgaPin* pin;
        if (e.hasAttribute(QStringLiteral("MgtPinType"))) {
            auto* mgt = new FpgaPinMgt;
            mgt->SetPolarity(e.attribute(QStringLiteral("Polarity")).toInt());
            mgt->SetMgtPinIndex(e.attribute(QStringLiteral("MgtPinIndex")).toInt());
            mgt->SetMgtPinType(e.attribute(QStringLiteral("MgtPinType")).toInt());
            pin = mgt;
        } else {
            pin = new FpgaPin;
        }
        pin->SetLocation(e.attribute(QStringLiteral("Location")));
        pin->SetName(name);
        pin->SetBank(e.attribute(QStringLiteral("Bank")));
        pin->SetSLR(e.attribute(QStringLiteral("SLR")));
        pin->SetIoType(e.attribute(QStringLiteral("IoType")));
        part->AddPin(pin);
    }
    return 0;
}
