#include "RsdfFileInfo.h"

#include "common/RegularFile.h"
#include "common/XmlDomText.h"
#include "common/XmlNesting.h"
#include "common/ZarMsgBox.h"
#include "common/ZarSaveFile.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

const QUuid RsdfFileInfo::FileType(QStringLiteral("2c1a4d14-9391-11eb-a8b3-0242ac130003"));

namespace {

int RsdfFailure(const QString& title, const QString& text)
{
    ZarMsgBox::critical(nullptr, title, text, QMessageBox::Ok);
    return -1;
}

}  // namespace

RsdfFileInfo::RsdfFileInfo() : uuid(FileType) {}

int RsdfFileInfo::Read(const QString& path)
{
    const QString ioError = QStringLiteral("File I/O Error");
    if (!QFileInfo::exists(path))
        return RsdfFailure(ioError, QStringLiteral("File %1 does not exist.").arg(path));
    // A pointer file is a few lines: a pipe, a device or a file larger than
    // any pointer is refused with the reason.
    QByteArray bytes;
    QString why;
    if (!ZarReadRegularFile(path, MaxFileBytes, &bytes, &why))
        return RsdfFailure(ioError, ZarWithReason(QStringLiteral("Failed to read file %1.").arg(path), why));
    uuid = FileType;
    filePath.clear();

    QDomDocument document;
    if (!ParseXmlWithinNesting(bytes, &document))
        return RsdfFailure(ioError, QStringLiteral("File %1 is corrupted.").arg(path));
    // The first element is the root, whatever its name; its uuid may be
    // written in braces or capitals.
    const QDomElement root = document.documentElement();
    uuid = QUuid(root.attribute(QStringLiteral("uuid")));
    if (uuid != FileType)
        return RsdfFailure(QStringLiteral("File Format Error"),
                           QStringLiteral("File %1 is not a valid .rsdf file.").arg(path));
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("fileInfo"))
            continue;
        if (e.hasAttribute(QStringLiteral("ipAddress")))
            ipAddress = QHostAddress(e.attribute(QStringLiteral("ipAddress")));
        if (e.hasAttribute(QStringLiteral("user")))
            user = e.attribute(QStringLiteral("user"));
        filePath = e.attribute(QStringLiteral("filePath"));
    }
    return 0;
}

int RsdfFileInfo::Write(const QString& path) const
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Root"));
    root.setAttribute(QStringLiteral("uuid"), FileType.toString(QUuid::WithoutBraces));
    document.appendChild(root);
    QDomElement info = document.createElement(QStringLiteral("fileInfo"));
    if (!ipAddress.isNull())
        info.setAttribute(QStringLiteral("ipAddress"), ipAddress.toString());
    if (!user.isEmpty())
        info.setAttribute(QStringLiteral("user"), user);
    info.setAttribute(QStringLiteral("filePath"), filePath);
    root.appendChild(info);

    // Replaced only as a whole: a failed write leaves the old pointer file.
    QString why;
    if (!ZarSaveFile::WriteWhole(path, XmlDomBytes(document, 1), QIODevice::NotOpen, &why))
        return RsdfFailure(QStringLiteral("File I/O Error"),
                           QStringLiteral("Failed to write file %1.\n%2").arg(path, why));
    return 0;
}
