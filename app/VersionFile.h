// The published version file: an XML tree whose elements inherit the
// values of their ancestors. "Vendor" elements name the FPGA vendor and "OS"
// elements give the newest release and build for one operating system.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDomElement;

struct VersionItem
{
    QString ItemType;
    QString Name;
    QString Kernel;
    QString Release;
    QString Build;
    QString Version;

    // The field of an attribute name ("Name", "Kernel", "Version",
    // "Release", "Build"); null for any other name.
    QString* Field(const QString& attribute);
};

class VersionTreeNode
{
public:
    VersionTreeNode() = default;
    ~VersionTreeNode();
    VersionTreeNode(const VersionTreeNode&) = delete;
    VersionTreeNode& operator=(const VersionTreeNode&) = delete;

    // Deletes the children depth-first, then the item.
    void Clear();
    void SetItem(const VersionItem& value);
    const VersionItem* Item() const { return item; }
    VersionTreeNode* AddChild();
    const QList<VersionTreeNode*>& Children() const { return children; }

private:
    VersionItem* item = nullptr;
    QList<VersionTreeNode*> children;
};

class VersionFileReader
{
public:
    static constexpr quint32 FileNotFound = 0x80010801u;
    static constexpr quint32 FileNotLoaded = 0x80010804u;

    VersionFileReader();

    // 0, FileNotFound when the file cannot be opened, FileNotLoaded when it
    // is no well-formed XML.
    quint32 Read(const QString& filePath);
    const VersionTreeNode& Root() const { return root; }

private:
    void ReadElement(const QDomElement& element, VersionTreeNode* node, const VersionItem& inherited);

    VersionTreeNode root;
    QStringList attributeNames;
};

class VersionLookup
{
public:
    explicit VersionLookup(const VersionTreeNode& root) : root(root) {}

    // Walks the tree in document order for the first "OS" element of the
    // vendor that matches the system (an empty Name, Kernel or Version
    // matches anything) and carries both a release and a build. Exact,
    // case-sensitive comparisons. Both outputs stay empty when none matches.
    void Find(const QString& vendor, const QString& kernelType, const QString& productType,
              const QString& productVersion, QString* newestVersion, QString* newestBuild);

private:
    void Visit(const VersionTreeNode& node, QString* newestVersion, QString* newestBuild);

    const VersionTreeNode& root;
    QString soughtVendor;
    QString soughtKernel;
    QString soughtProductType;
    QString soughtProductVersion;
    QString currentVendor;
    QString currentKernel;
    QString currentName;
    QString currentVersion;
};
