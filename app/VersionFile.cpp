#include "VersionFile.h"

#include "common/XmlNesting.h"

#include <QDomDocument>
#include <QFile>

QString* VersionItem::Field(const QString& attribute)
{
    if (attribute == QLatin1String("Name"))
        return &Name;
    if (attribute == QLatin1String("Kernel"))
        return &Kernel;
    if (attribute == QLatin1String("Version"))
        return &Version;
    if (attribute == QLatin1String("Release"))
        return &Release;
    if (attribute == QLatin1String("Build"))
        return &Build;
    return nullptr;
}

VersionTreeNode::~VersionTreeNode()
{
    Clear();
}

void VersionTreeNode::Clear()
{
    for (VersionTreeNode* child : children) {
        child->Clear();
        delete child;
    }
    children.clear();
    delete item;
    item = nullptr;
}

void VersionTreeNode::SetItem(const VersionItem& value)
{
    delete item;
    item = new VersionItem(value);
}

VersionTreeNode* VersionTreeNode::AddChild()
{
    children.append(new VersionTreeNode);
    return children.last();
}

VersionFileReader::VersionFileReader()
    : attributeNames{QStringLiteral("Name"), QStringLiteral("Kernel"), QStringLiteral("Version"),
                     QStringLiteral("Release"), QStringLiteral("Build")}
{
}

quint32 VersionFileReader::Read(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return FileNotFound;
    QDomDocument document;
    if (!ParseXmlWithinNesting(file.readAll(), &document))
        return FileNotLoaded;
    root.Clear();
    ReadElement(document.firstChildElement(), &root, VersionItem());
    return 0;
}

void VersionFileReader::ReadElement(const QDomElement& element, VersionTreeNode* node, const VersionItem& inherited)
{
    VersionItem item = inherited;
    item.ItemType = element.tagName();
    if (item.ItemType == QLatin1String("OS"))
        item.Name.clear();
    for (const QString& name : attributeNames)
        if (element.hasAttribute(name))
            *item.Field(name) = element.attribute(name);
    node->SetItem(item);
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        ReadElement(child, node->AddChild(), item);
}

void VersionLookup::Find(const QString& vendor, const QString& kernelType, const QString& productType,
                         const QString& productVersion, QString* newestVersion, QString* newestBuild)
{
    soughtVendor = vendor;
    soughtKernel = kernelType;
    soughtProductType = productType;
    soughtProductVersion = productVersion;
    currentVendor.clear();
    newestVersion->clear();
    newestBuild->clear();
    Visit(root, newestVersion, newestBuild);
}

void VersionLookup::Visit(const VersionTreeNode& node, QString* newestVersion, QString* newestBuild)
{
    if (const VersionItem* item = node.Item()) {
        if (item->ItemType == QLatin1String("Vendor")) {
            // Holds until the next Vendor element, not only in its subtree.
            currentVendor = item->Name;
        } else if (item->ItemType == QLatin1String("OS")) {
            currentName = item->Name;
            currentKernel = item->Kernel;
            currentVersion = item->Version;
            const auto matches = [](const QString& have, const QString& sought) {
                return have.isEmpty() || have == sought;
            };
            if (currentVendor == soughtVendor && matches(currentName, soughtProductType) &&
                matches(currentKernel, soughtKernel) && matches(currentVersion, soughtProductVersion)) {
                *newestVersion = item->Release;
                *newestBuild = item->Build;
                return;
            }
        }
    }
    for (const VersionTreeNode* child : node.Children()) {
        Visit(*child, newestVersion, newestBuild);
        if (!newestVersion->isEmpty() && !newestBuild->isEmpty())
            break;
    }
}
