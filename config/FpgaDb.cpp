#include "FpgaDb.h"

#include "FpgaDbReader.h"

#include <QFileInfo>

FpgaDb* FpgaDb::Instance()
{
    static FpgaDb instance;
    return &instance;
}

FpgaDb::FpgaDb(QObject* parent) : FpgaFamilyList(parent)
{
    connect(this, &FpgaFamilyList::UsingPart, this, &FpgaDb::UsingPartSlot, Qt::DirectConnection);
}

int FpgaDb::Open(const QString& topFilePath)
{
    path = topFilePath;
    FpgaDbReader(this, path).ReadFamilies();
    return 0;
}

int FpgaDb::OpenFolder(const QString& programFolder)
{
    return Open(TopFilePath(programFolder));
}

QString FpgaDb::TopFilePath(const QString& programFolder)
{
    return QStringLiteral("%1/FpgaDb/FpgaDb.xml").arg(programFolder);
}

QString FpgaDb::ArchivePath(const QString& topFilePath)
{
    // The folder of the top file, then its parent: "<a>/FpgaDb/FpgaDb.xml"
    // gives "<a>/Fpga.db".
    const int slash = topFilePath.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    const QString folder = topFilePath.left(slash);
    const int parentSlash = folder.lastIndexOf(QLatin1Char('/'));
    if (parentSlash < 0)
        return QString();
    return folder.left(parentSlash) + QStringLiteral("/Fpga.db");
}

bool FpgaDb::FilesPresent(const QString& programFolder)
{
    return QFileInfo::exists(TopFilePath(programFolder)) ||
           QFileInfo::exists(ArchivePath(TopFilePath(programFolder)));
}

void FpgaDb::UsingPartSlot(const QString& part)
{
    FpgaDbReader(this, path).ReadPins(part);
}
