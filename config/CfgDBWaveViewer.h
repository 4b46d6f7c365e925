// The "WaveViewer" element under each data group of the design debugging
// section: the signal database file of the data group's last capture and
// whether it lives in the unit's storage. Files inside the project folder
// are stored relative to it, so a project folder can be moved with its
// captures. Used on the GUI thread only.
#pragma once

#include <QString>

class QDomDocument;
class QDomElement;

class CfgDBWaveViewer
{
public:
    CfgDBWaveViewer() = default;
    // Copies take the file only: whether it is available and where it lives
    // belong to the record (a new record starts with both flags false).
    CfgDBWaveViewer(const CfgDBWaveViewer& other);
    CfgDBWaveViewer& operator=(const CfgDBWaveViewer& other);

    const QString& SdfFile() const { return sdfFile; }
    // The file can be opened now; never written to the project file.
    bool Available() const { return available; }
    bool Remote() const { return remote; }

    // A local file becomes available at once; a remote one keeps its
    // availability until a unit session says otherwise.
    void SetSdfFile(const QString& path, bool remote);
    void SetAvailable(bool flag) { available = flag; }
    // The file and both flags, for a copy of the whole project.
    void CopyWhole(const CfgDBWaveViewer& other)
    {
        sdfFile = other.sdfFile;
        available = other.available;
        remote = other.remote;
    }
    void Clear();

    // Appends a "WaveViewer" element to the data group's element.
    void WriteXml(QDomDocument& doc, QDomElement& dataGroup) const;
    // Reads a "WaveViewer" element; one without SdfFile changes nothing.
    void ReadXml(const QDomElement& element);

    // Equal when the files are; the flags do not count, so a change of
    // availability or location alone leaves a project unmodified.
    bool operator==(const CfgDBWaveViewer& other) const { return sdfFile == other.sdfFile; }
    bool operator!=(const CfgDBWaveViewer& other) const { return !(*this == other); }

    // The stored form of a path: relative to the project folder when the file
    // lies inside it, else unchanged.
    static QString RelativePath(const QString& path, const QString& projectFolder);
    // The in-memory form of a stored path: a relative one is put under the
    // project folder (when there is one), anything else is kept.
    static QString AbsolutePath(const QString& path, const QString& projectFolder);

private:
    QString sdfFile;
    bool available = false;
    bool remote = false;
};
