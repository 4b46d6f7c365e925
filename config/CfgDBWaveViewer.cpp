#include "CfgDBWaveViewer.h"
#include "common/AppKeys.h"

#include "common/AppState.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>

namespace {

QString ProjectFolder()
{
    return AppState::Instance()->value(AppKey::ProjectPath).toString();
}

}  // namespace

CfgDBWaveViewer::CfgDBWaveViewer(const CfgDBWaveViewer& other) : sdfFile(other.sdfFile) {}

CfgDBWaveViewer& CfgDBWaveViewer::operator=(const CfgDBWaveViewer& other)
{
    sdfFile = other.sdfFile;
    return *this;
}

void CfgDBWaveViewer::SetSdfFile(const QString& path, bool remoteFile)
{
    sdfFile = path;
    remote = remoteFile;
    if (!remote)
        available = true;
}

void CfgDBWaveViewer::Clear()
{
    sdfFile.clear();
    available = false;
    remote = false;
}

void CfgDBWaveViewer::WriteXml(QDomDocument& doc, QDomElement& dataGroup) const
{
    QDomElement e = doc.createElement(QStringLiteral("WaveViewer"));
    e.setAttribute(QStringLiteral("SdfFile"), RelativePath(sdfFile, ProjectFolder()));
    e.setAttribute(QStringLiteral("Remote"), remote ? QStringLiteral("1") : QStringLiteral("0"));
    dataGroup.appendChild(e);
}

void CfgDBWaveViewer::ReadXml(const QDomElement& element)
{
    const QString fileAttr = QStringLiteral("SdfFile");
    if (!element.hasAttribute(fileAttr))
        return;
    remote = element.attribute(QStringLiteral("Remote"), QStringLiteral("1")).toInt() != 0;
    sdfFile = AbsolutePath(element.attribute(fileAttr), ProjectFolder());
    if (!remote)
        available = true;
}

QString CfgDBWaveViewer::RelativePath(const QString& path, const QString& projectFolder)
{
    if (path.isEmpty() || projectFolder.isEmpty() || QFileInfo(path).isRelative())
        return path;
    // Only a file below the folder itself: a sibling folder that merely
    // starts with the same text ("proj" and "proj_old") stays absolute.
    const QString folder = QDir::cleanPath(projectFolder);
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    if (!QDir::cleanPath(path).startsWith(prefix))
        return path;
    return QDir(folder).relativeFilePath(path);
}

QString CfgDBWaveViewer::AbsolutePath(const QString& path, const QString& projectFolder)
{
    if (path.isEmpty())
        return QString();
    if (!projectFolder.isEmpty() && QFileInfo(path).isRelative())
        return QStringLiteral("%1/%2").arg(projectFolder, path);
    return path;
}
