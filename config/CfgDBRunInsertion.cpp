#include "CfgDBRunInsertion.h"
#include "common/AppKeys.h"

#include "CfgDBXml.h"

#include "common/AppPersistentSettings.h"
#include "common/AppState.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>

CfgDBRunInsertion::CfgDBRunInsertion()
{
    ResetToDefaults();
}

CfgDBRunInsertion::CfgDBRunInsertion(const CfgDBRunInsertion& other)
{
    CopyFrom(other);
}

CfgDBRunInsertion& CfgDBRunInsertion::operator=(const CfgDBRunInsertion& other)
{
    if (&other != this)
        CopyFrom(other);
    return *this;
}

void CfgDBRunInsertion::CopyFrom(const CfgDBRunInsertion& other)
{
    edaToolPath = other.edaToolPath;
    useCache = other.useCache;
    ipInstanceName = other.ipInstanceName;
    outputFolder = other.outputFolder;
    implementation = other.implementation;
}

bool CfgDBRunInsertion::operator==(const CfgDBRunInsertion& other) const
{
    return edaToolPath == other.edaToolPath && useCache == other.useCache &&
           ipInstanceName == other.ipInstanceName && outputFolder == other.outputFolder &&
           implementation == other.implementation;
}

void CfgDBRunInsertion::ResetToDefaults()
{
    {
        AppPersistentSettings settings;
        edaToolPath = settings.contains(AppKey::VivadoPath) ? settings.value(AppKey::VivadoPath).toString() : QString();
    }
    useCache = true;
    ipInstanceName = QStringLiteral("zri_top");
    instanceNumber = 0;
    outputFolder.clear();
    implementation.enable = false;
    implementation.all.clear();
    implementation.runBitGen = false;
}

void CfgDBRunInsertion::SetEdaToolPath(const QString& path)
{
    edaToolPath = path;
    AppPersistentSettings settings;
    settings.setValue(AppKey::VivadoPath, path);
}

QString CfgDBRunInsertion::CoreInstanceName() const
{
    return QStringLiteral("u%1_%2").arg(instanceNumber).arg(ipInstanceName);
}

QString CfgDBRunInsertion::WrapperName() const
{
    return QStringLiteral("%1_wrapper").arg(ipInstanceName);
}

QString CfgDBRunInsertion::OutputFolderPath() const
{
    if (outputFolder.isEmpty() || QDir::isAbsolutePath(outputFolder))
        return outputFolder;
    QString relative = outputFolder;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString projectFolder = AppState::Instance()->value(AppKey::ProjectPath).toString();
    return QDir::cleanPath(QFileInfo(projectFolder + QLatin1Char('/') + relative).absoluteFilePath());
}

void CfgDBRunInsertion::WriteXml(QDomDocument& doc, QDomElement& parent) const
{
    QDomElement root = doc.createElement(QStringLiteral("RunInsertion"));
    root.setAttribute(QStringLiteral("EdaToolPath"), edaToolPath);
    root.setAttribute(QStringLiteral("UseCache"), CfgDBFlagText(useCache));
    root.setAttribute(QStringLiteral("IpInstanceName"), ipInstanceName);
    if (!outputFolder.isEmpty())
        root.setAttribute(QStringLiteral("OutputFolder"), outputFolder);

    QDomElement impl = doc.createElement(QStringLiteral("Implementation"));
    impl.setAttribute(QStringLiteral("Enable"), CfgDBFlagText(implementation.enable));
    impl.setAttribute(QStringLiteral("All"), implementation.all.join(QLatin1Char(',')));
    impl.setAttribute(QStringLiteral("Current"), implementation.current);
    impl.setAttribute(QStringLiteral("RunBitGen"), CfgDBFlagText(implementation.BitstreamRequested()));
    root.appendChild(impl);

    parent.appendChild(root);
}

void CfgDBRunInsertion::ReadXml(const QDomElement& element)
{
    // Only recorded: the setting names the program that IP generation
    // starts, and a project file may come from anywhere. The project's load
    // decides whether it replaces the setting.
    if (element.hasAttribute(QStringLiteral("EdaToolPath")))
        edaToolPath = element.attribute(QStringLiteral("EdaToolPath"));
    // The cache is off after every load, whatever the file says.
    useCache = false;
    if (element.hasAttribute(QStringLiteral("IpInstanceName")))
        ipInstanceName = element.attribute(QStringLiteral("IpInstanceName"));
    if (element.hasAttribute(QStringLiteral("OutputFolder")))
        outputFolder = element.attribute(QStringLiteral("OutputFolder"));
    for (QDomElement e = element.firstChildElement(QStringLiteral("Implementation")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Implementation"))) {
        implementation.enable = CfgDBFlagAttr(e, QStringLiteral("Enable"));
        implementation.all = e.attribute(QStringLiteral("All")).split(QLatin1Char(','));
        implementation.current = e.attribute(QStringLiteral("Current"));
        implementation.runBitGen = CfgDBFlagAttr(e, QStringLiteral("RunBitGen"));
    }
}
