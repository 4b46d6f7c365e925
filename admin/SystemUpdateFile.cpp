#include "SystemUpdateFile.h"

#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"
#include "common/ZarZipArchive.h"
#include "unitclient/DcErrorCodes.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

const QString UpdateIndexName = QStringLiteral("index.xml");

void FailUpdateFile(ZarRes& res, quint32 code, const char* text, const QString& path)
{
    res.AddEntry(code, QString::fromLatin1(text).arg(path), ZarRes::SevError);
}

// The index entry's bytes; empty when the file is no sound zip archive, has
// no such entry, or the entry cannot be read as the archive states it or is
// too large to be a description.
QByteArray UpdateIndexBytes(const QString& path)
{
    const ZarZipArchive zip(path);
    QString problem;
    return zip.Entry(UpdateIndexName, SystemUpdateFile::MaxIndexBytes, &problem);
}

}  // namespace

QString SystemUpdateFile::DescriptionText(const SystemUpdateFileInfo& info)
{
    QString text = QStringLiteral("Version : %1\n").arg(info.version);
    text += QStringLiteral("Type : %1\n").arg(info.type);
    text += QStringLiteral("Information :\n");
    for (const QString& line : info.info.split(QStringLiteral("\\n")))
        text += QStringLiteral("   %1\n").arg(line);
    return text;
}

ZarRes ReadSystemUpdateFileInfo(SystemUpdateFileInfo& info, const QString& path)
{
    ZarRes res;
    info = SystemUpdateFileInfo();
    info.path = path;
    {
        QFile file;
        res = OpenSystemUpdateFile(file, path);
        if (res.HasError())
            return res;
    }
    const QByteArray index = UpdateIndexBytes(path);
    QXmlStreamReader xml(index);
    QXmlStreamAttributes attributes;
    bool haveElement = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && !haveElement) {
            attributes = xml.attributes();
            haveElement = true;
        }
    }
    if (xml.hasError() || !haveElement) {
        FailUpdateFile(res, DcErr::UpdateFileCorrupted, "System update file \"%1\" is corrupted.", path);
        return res;
    }
    if (attributes.value(QStringLiteral("Id")) != SystemUpdateFile::FileId) {
        FailUpdateFile(res, DcErr::UpdateFileInvalid, "System update file \"%1\" is invalid.", path);
        return res;
    }
    info.version = attributes.value(QStringLiteral("Version")).toString();
    info.type = attributes.value(QStringLiteral("Type")).toString();
    info.info = attributes.value(QStringLiteral("Info")).toString();
    return res;
}

ZarRes OpenSystemUpdateFile(QFile& file, const QString& path)
{
    ZarRes res;
    if (!QFileInfo::exists(path)) {
        FailUpdateFile(res, DcErr::UpdateFileNotFound, "System update file \"%1\" not found.", path);
        return res;
    }
    // A pipe would hold the open until a writer came, a device has no end.
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::NotOpen, &why))
        res.AddEntry(DcErr::UpdateFileNotReadable,
                     ZarWithReason(QStringLiteral("System update file \"%1\" is not readable.").arg(path), why),
                     ZarRes::SevError);
    return res;
}
