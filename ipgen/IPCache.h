// The per-user cache of synthesised debug cores, so that a later insertion
// with the same core configuration reuses the netlist instead of running
// synthesis again. The tree (base: the per-user application data folder):
//
//   <base>/ipcache/<vendor>/<tool version>/<part>/ip_<program version>/
//       <uuid>/zri_top.edf    the core netlist, written by Vivado
//       <uuid>/zri_top.xdc    the core's constraints
//       <uuid>/zri_top.xml    the key: what determines the core
//       <uuid>/.zri_top.info  project, date and time of creation and reuse
//       rams/local_<32|64>, rams/ptr, rams/sfp   memory folders
//
// A lookup lists the entries and reads the key of each in turn until one
// describes the same core: the link settings, the capture units with their
// cross-triggering settings, the IP type (standard or extended width), the
// cross-trigger clock, the flow and the error-generator switch; all of them
// are written into the key. There is no index. Entries are never
// overwritten; the cache manager dialog removes them.
#pragma once

#include "common/ZarLog.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

class CfgDBCoreInsertion;
class CfgDBProbesDictionary;
class IPGenShell;
class QDomDocument;

// The information file of a cache entry (".zri_top.info").
class IpCacheFileInfo
{
public:
    QString creationProject;
    QDate creationDate;
    QTime creationTime;
    bool creationValid = false;
    QString accessProject;
    QDate accessDate;
    QTime accessTime;
    bool accessValid = false;

    // "<folder>/zri_top.edf" and "<folder>/zri_top" give
    // "<folder>/.zri_top.info".
    static QString InfoPathFor(const QString& path);
    // 0, or -1 when the file cannot be opened or parsed.
    int Load(const QString& infoPath);
    // 0, or -1 when the file cannot be written.
    int Save(const QString& infoPath) const;
    // The group set to the current project, today and now; the other group
    // is kept. Save's result.
    int RecordCreation(const QString& path);
    int RecordAccess(const QString& path);
    static IpCacheFileInfo ReadFor(const QString& path);

    // 5 March 2024 is "5:3:2024", 09:07:45 is "9.7.45".
    static QString DateText(const QDate& date);
    static QString TimeText(const QTime& time);
    static QDate ParseDate(const QString& text);
    static QTime ParseTime(const QString& text);
};

class IPCache : public QObject
{
    Q_OBJECT
public:
    enum MemoryKind { LocalMemory = 0, PointerMemory = 1, SfpMemory = 2 };

    IPCache();

    void SetConfig(CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion);
    // What the key records beside the core-insertion section: the project's
    // flow and the error-generator switch.
    void SetGenerationOptions(int flow, bool errorGenerator);
    // The root folder of the vendor and tool version, created when missing.
    void SetRoot(const QString& vendor, const QString& version);
    void SetWorkFolder(const QString& folder) { workFolder = folder; }
    const QString& Root() const { return root; }

    // The derived folders from the current configuration; with create, the
    // missing ones are made. Always 0.
    int PreparePaths(bool create);
    const QString& PartFolder() const { return partFolder; }
    const QString& IpVersionFolder() const { return ipVersionFolder; }
    const QString& EntryFolder() const { return entryFolder; }
    int MemoryDataWidth() const;

    // The stored netlist of an equal configuration, or empty; kept as the
    // last hit.
    QString LookupNetlist();
    const QString& LastHit() const { return lastHit; }
    QString LookupMemory(const QString& name, int kind);
    // Stores the generated core of the work folder; 0 or a code.
    int Store();
    // After a hit: the entry's constraints copied to the path. 0, or
    // 0x80030604 when the entry holds none or the copy fails.
    static int CopyConstraints(const QString& netlistPath, const QString& target);

    QString FindEntry(const QString& extension);
    static QString FindFileInFolder(const QString& name, const QString& folder, const QString& extension);
    // Reads a key into the dictionary and the section; 0 or 0x80030604.
    // The extra options go to flow and errorGenerator when given.
    static int ReadKey(const QString& path, CfgDBProbesDictionary* probes, CfgDBCoreInsertion* coreInsertion,
                       int* flow = nullptr, bool* errorGenerator = nullptr);
    // 0 or 0x80030603 (logged as a warning).
    int WriteKey(const QString& path);
    // The key of the current configuration; its probes are only those the
    // capture units use (the project's own dictionary stays whole).
    QByteArray KeyDocument() const;
    // Whether two configurations give the same core (the flow and the
    // error-generator switch are compared beside).
    static bool SameCore(const CfgDBCoreInsertion& current, const CfgDBCoreInsertion& stored);

    // The entry's base name.
    static QString BaseName() { return QStringLiteral("zri_top"); }
    // Whether the folder holds a whole entry: the netlist, the key and the
    // information file.
    static bool IsWholeEntry(const QString& folder);

Q_SIGNALS:
    void Log(QString text, ZarLog::MessageType type, bool msgBox = false);

protected:
    static void ReadKeyDocument(const QDomDocument& doc, CfgDBProbesDictionary* probes,
                                CfgDBCoreInsertion* coreInsertion, int* flow, bool* errorGenerator);

    virtual QString FindMemoryFile(const QString& name, const QString& folder) = 0;
    virtual int ExportMemories() = 0;
    virtual int ExportNetlist() = 0;
    virtual QString FindNetlist() = 0;
    // Puts an entry made whole in the staging folder in place of the entry
    // folder (an earlier one of its Uuid replaced); false leaves the earlier
    // entry as it was.
    bool PutEntryInPlace(const QString& staging);

    CfgDBProbesDictionary* probes = nullptr;        // not owned
    CfgDBCoreInsertion* coreInsertion = nullptr;    // not owned
    int flow = 0;
    bool errorGenerator = false;
    QString root;
    QString partFolder;
    QString ipVersionFolder;
    QString entryFolder;
    QString localMemoryFolder;
    QString pointerMemoryFolder;
    QString sfpMemoryFolder;
    QString workFolder;
    QString lastHit;
};

class IPCacheXil : public IPCache
{
    Q_OBJECT
public:
    explicit IPCacheXil(IPGenShell* shell);

    // The constraints that the synthesis left in the work folder
    // ("<top>.xdc"), kept in the entry; set by the driver before Store. A
    // store without them fails: the entry would be of no use.
    void SetConstraintsFile(const QString& path) { constraintsFile = path; }

protected:
    QString FindMemoryFile(const QString& name, const QString& folder) override;
    int ExportMemories() override;
    int ExportNetlist() override;
    QString FindNetlist() override;

private:
    IPGenShell* shell;  // not owned
    QString constraintsFile;
};
