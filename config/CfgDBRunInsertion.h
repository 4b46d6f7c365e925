// The run insertion section ("RunInsertion" inside "CoreInsertion"): which
// Vivado installation drives the IP generation and insertion, whether the IP
// cache may be used, the instance name of the IP in the user's design, where
// the generated files go, and whether the design is implemented (and a
// bitstream written) after insertion. Plain value records.
#pragma once

#include <QString>
#include <QStringList>

class QDomDocument;
class QDomElement;

class CfgDBImplementation
{
public:
    bool Enable() const { return enable; }
    void SetEnable(bool flag) { enable = flag; }
    // Names of the implementation runs of the user's Vivado project.
    QStringList AllRuns() const { return all; }
    void SetAllRuns(const QStringList& runs) { all = runs; }
    const QString& Current() const { return current; }
    void SetCurrent(const QString& run) { current = run; }
    bool RunBitGen() const { return runBitGen; }
    void SetRunBitGen(bool flag) { runBitGen = flag; }
    bool BitstreamRequested() const { return enable && runBitGen; }

    bool operator==(const CfgDBImplementation& other) const
    {
        return enable == other.enable && all == other.all && current == other.current &&
               runBitGen == other.runBitGen;
    }
    bool operator!=(const CfgDBImplementation& other) const { return !(*this == other); }

private:
    friend class CfgDBRunInsertion;

    bool enable = false;
    QStringList all;
    QString current;
    bool runBitGen = false;
};

class CfgDBRunInsertion
{
public:
    CfgDBRunInsertion();
    // Copies take every field but the instance number.
    CfgDBRunInsertion(const CfgDBRunInsertion& other);
    CfgDBRunInsertion& operator=(const CfgDBRunInsertion& other);
    // Every field but the instance number.
    bool operator==(const CfgDBRunInsertion& other) const;
    bool operator!=(const CfgDBRunInsertion& other) const { return !(*this == other); }

    // The defaults; the tool path from the persisted setting "Vivado/Path" of
    // the running edition. The selected implementation run stays.
    void ResetToDefaults();

    const QString& EdaToolPath() const { return edaToolPath; }
    // Also stores the path as the persisted setting "Vivado/Path".
    void SetEdaToolPath(const QString& path);
    bool UseCache() const { return useCache; }
    void SetUseCache(bool flag) { useCache = flag; }
    const QString& IpInstanceName() const { return ipInstanceName; }
    void SetIpInstanceName(const QString& text) { ipInstanceName = text; }
    qint32 InstanceNumber() const { return instanceNumber; }
    void SetInstanceNumber(qint32 value) { instanceNumber = value; }
    const QString& OutputFolder() const { return outputFolder; }
    void SetOutputFolder(const QString& folder) { outputFolder = folder; }
    CfgDBImplementation& Implementation() { return implementation; }
    const CfgDBImplementation& Implementation() const { return implementation; }

    // "u<instance number>_<instance name>", the core instance in the design.
    QString CoreInstanceName() const;
    // "<instance name>_wrapper".
    QString WrapperName() const;
    // The output folder as an absolute path; a relative folder is taken
    // from the project's folder (run-time value "Project/Path"). Empty when
    // no folder is set.
    QString OutputFolderPath() const;

    // Appends a "RunInsertion" element to the parent ("CoreInsertion").
    void WriteXml(QDomDocument& doc, QDomElement& parent) const;
    // Takes the file's tool path into the record only; the persisted
    // setting is left to the project's load.
    void ReadXml(const QDomElement& element);

private:
    void CopyFrom(const CfgDBRunInsertion& other);

    QString edaToolPath;
    bool useCache = true;
    QString ipInstanceName;
    qint32 instanceNumber = 0;  // not stored, copied or compared
    QString outputFolder;
    CfgDBImplementation implementation;
};
