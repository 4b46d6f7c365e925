// The project root record: everything the suite knows about one debugging
// set-up of one FPGA design (probes, the debug IP to insert, capture and
// trigger settings, archived earlier configurations), and its XML project
// file (".dpf", root element "Cfg"). The main window owns one for the open
// project; the unit connection and the orchestration program load files
// into records of their own. Every section is held by value and refers to
// probes only through the record's own probes dictionary. A copy of the
// sections taken at the last successful load or save tells whether the
// project was changed since. Used on the GUI thread only.
#pragma once

#include "CfgDBArchives.h"
#include "CfgDBCoreInsertion.h"
#include "CfgDBDesignDebugging.h"
#include "CfgDBProbesDictionary.h"
#include "CfgDBSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

class CfgDB;
class QDomDocument;
class UserFeedback;
class ZarDbgCfg;

// The questions a project load puts to the user. The configuration library
// has no widgets: a program with a user interface installs an implementation
// (CfgDB::SetQuestions); without one, nothing is asked and the safe answer
// is taken.
class CfgDBQuestions
{
public:
    virtual ~CfgDBQuestions();
    // Whether the user can be asked now (false while message boxes are off).
    virtual bool CanAsk() const = 0;
    // Lets the user choose the target platform of a project that names
    // none; the choice is written into the record, or nothing changes.
    virtual void SelectTargetPlatform(CfgDB& project) = 0;
    // Whether the Vivado installation named by a loaded project replaces the
    // one in the settings.
    virtual bool ReplaceEdaToolPath(const QString& projectPath, const QString& settingPath) = 0;
};

// "ZP-1", "ZP-2", "ZP-3", "Drune" for 0 to 3, "Undefined" for -1, empty for
// anything else.
QString TargetPlatformName(int platform);

class CfgDB
{
public:
    enum TargetPlatformId { PlatformUndefined = -1, PlatformZp1 = 0, PlatformZp2 = 1, PlatformZp3 = 2, PlatformDrune = 3 };
    enum FlowId { FlowNetlist = 0, FlowRtl = 1 };
    // Section bits of the modified check. Archive edits (adding, deleting,
    // renaming, restoring, the maximum) count as changes too: they reach
    // the disk only with the next save.
    enum Sections
    {
        SectionCoreInsertion = 1,
        SectionDesignDebugging = 2,
        SectionSystem = 4,
        SectionArchives = 8,
        AllSections = 15
    };

    // The same in every project file: it tells the kind of file.
    static const QString FileUuid;
    // Larger files are refused by Load: no project comes near it.
    static constexpr qint64 MaxFileBytes = qint64(256) * 1024 * 1024;

    // An empty project, reporting to the process-wide user feedback.
    CfgDB();
    // Every member duplicated, archives and saved state included; the copy's
    // sections refer to its own probes.
    CfgDB(const CfgDB& other);
    CfgDB& operator=(const CfgDB& other);
    ~CfgDB();

    // Installs the user interface's answers (not owned; null for none).
    static void SetQuestions(CfgDBQuestions* questions);
    static CfgDBQuestions* Questions();

    // No vendor, no archives (their maximum stays), no platform, netlist
    // flow, empty sections. The saved state is not touched.
    void Clear();

    // 0, 0x80010002 (cannot open), or 0x80010003 (not well formed, or made
    // for another vendor's FPGAs). A file that cannot be opened or parsed
    // leaves the record as it was.
    quint32 Load(const QString& path, bool quiet = false, bool skipArchives = false);
    // Why the last Load that failed did: the system's reason ("Permission
    // denied"), what the file is instead of a regular file ("It is a pipe,
    // not a regular file."), the parser's message with its place, or the
    // vendor refusal; empty after a load that succeeded.
    QString LoadFailureReason() const { return loadFailureReason; }
    // 0, 0x80010001 (cannot create) or 0x80010004 (writing failed). The file
    // is replaced only once completely written; a failure leaves an earlier
    // file as it was. Probes no capture unit uses are dropped first, from
    // the file and from the record.
    quint32 Save(const QString& path);
    // Why the last Save that failed did (the system's reason, such as "File
    // too large"); empty after a save that succeeded or when none was given.
    QString SaveFailureReason() const { return saveFailureReason; }
    // Builds the "Cfg" element into an empty document (dropping unused
    // probes first).
    void WriteDocument(QDomDocument& doc);
    // The document as UTF-8 bytes with one-space indentation.
    QByteArray ToByteArray();

    // Whether a selected section differs from the saved state (bits of
    // Sections; the probes count with the core insertion).
    bool IsModified(int sections = AllSections) const;
    bool EqualsSaved(int sections = AllSections) const { return !IsModified(sections); }
    // The saved state becomes the present one.
    void SnapshotSaved();

    // The platform's line-rate limit in bit/s, -1 for none (also when the
    // debug switches lift the limits).
    qint64 MaxLineRate() const;
    qint64 MaxLineRate(const ZarDbgCfg& switches) const;
    // A USB probe (ZP-1, ZP-2 or ZP-3).
    bool IsProbePlatform() const;

    // The target folder on the unit of the session the scripts connected
    // last (where the unit keeps that session's files). Run-time only: not
    // written to the project file, not reset by Clear, since a project opened
    // while the session stays connected goes on using it.
    const QString& SessionTargetFolder() const { return sessionTargetFolder; }
    void SetSessionTargetFolder(const QString& folder) { sessionTargetFolder = folder; }

    // The work that reads and writes these records from a thread of its own
    // (an insertion run, a wrapper generation, an ECO task), registered by
    // the page that runs it for as long as it exists. The records have no
    // lock: meanwhile nothing may replace them (another project, an archive
    // restore, a probe remapping) and no second such work may start. Run-time
    // only, like the session folder: not written, not copied, not reset by
    // Clear. GUI thread only.
    void BeginWork(const QString& name) { works.append(name); }
    // Ends one registration of that name.
    void EndWork(const QString& name) { works.removeOne(name); }
    // The earliest registered work still in progress; empty when none.
    QString WorkInProgress() const { return works.isEmpty() ? QString() : works.first(); }
    // Empty while no work is in progress; else the refusal of what the
    // caller wanted to do, which names the work: "<refused> while the <work>
    // is running: it works on the current project. Try again once it has
    // ended."
    QString WorkRefusal(const QString& refused) const;

    const QString& VendorName() const { return vendorName; }
    void SetVendorName(const QString& name) { vendorName = name; }
    int TargetPlatform() const { return targetPlatform; }
    void SetTargetPlatform(int platform) { targetPlatform = platform; }
    QString TargetPlatformText() const { return TargetPlatformName(targetPlatform); }
    // The platform of that exact name, else -1.
    void SetTargetPlatformByName(const QString& name);
    int Flow() const { return flow; }
    void SetFlow(int value) { flow = value; }
    // "Netlist", "RTL", or empty.
    static QString FlowName(int flow);

    CfgDBProbesDictionary* ProbesDictionary() { return &probesDictionary; }
    const CfgDBProbesDictionary* ProbesDictionary() const { return &probesDictionary; }
    CfgDBCoreInsertion* CoreInsertion() { return &coreInsertion; }
    const CfgDBCoreInsertion* CoreInsertion() const { return &coreInsertion; }
    CfgDBDesignDebugging* DesignDebugging() { return &designDebugging; }
    const CfgDBDesignDebugging* DesignDebugging() const { return &designDebugging; }
    CfgDBSystem* System() { return &system; }
    const CfgDBSystem* System() const { return &system; }
    CfgDBArchives* Archives() { return &archives; }
    const CfgDBArchives* Archives() const { return &archives; }

    // Archives the present configuration; returns the number of archives.
    int ArchiveCurrent(bool implemented);
    // Index of the first archive of that IP and ECO revision, or -1.
    int FindArchive(const QUuid& uuid, quint16 ecoId) const;
    // The archive's core insertion, design debugging and system sections
    // replace the present ones (the ECO flow options stay); probes the
    // archive names and the project lacks are taken over. Null, and no
    // change, outside the list.
    CfgDBArchive* RestoreArchive(int index);
    // Restores every archive equal to the given one.
    void RestoreMatchingArchive(const CfgDBArchive& archive);

    // Takes the probes and the core insertion of an edited working copy,
    // resynchronising the design debugging section with its capture units.
    // The other record loses its probes that no capture unit uses.
    void ApplyCoreInsertionFrom(CfgDB& other);

    // Asks for the platform when the project names none, then derives the
    // capture units' IP topology from it when that is not set.
    void CheckTargetPlatform();

private:
    void BindSections();
    void BindSavedSections();
    // Drops the probes no capture unit uses, with any condition on them.
    void DropUnusedProbes();
    // The loaded project's Vivado installation, applied to the settings only
    // with the user's consent.
    void ApplyEdaToolPath();
    void Status(const QString& text, int timeoutMs) const;
    void Dialog(const QString& title, const QString& text, uint type) const;
    void LogWarning(const QString& text) const;

    QString vendorName;
    QString sessionTargetFolder;
    QString saveFailureReason;
    QString loadFailureReason;
    QStringList works;
    int targetPlatform = PlatformUndefined;
    int flow = FlowNetlist;
    CfgDBProbesDictionary probesDictionary;
    CfgDBCoreInsertion coreInsertion;
    CfgDBDesignDebugging designDebugging;
    CfgDBSystem system;
    CfgDBArchives archives;
    // State at the last successful load or save.
    CfgDBProbesDictionary savedProbesDictionary;
    CfgDBCoreInsertion savedCoreInsertion;
    CfgDBDesignDebugging savedDesignDebugging;
    CfgDBSystem savedSystem;
    quint64 savedArchivesRevision = 0;
    UserFeedback* feedback = nullptr;  // not owned
};

// A work registered on a project (CfgDB::BeginWork) for as long as the scope
// lives; nothing for a null project.
class CfgDBWorkScope
{
public:
    CfgDBWorkScope(CfgDB* project, const QString& name) : project(project), name(name)
    {
        if (project)
            project->BeginWork(name);
    }
    ~CfgDBWorkScope()
    {
        if (project)
            project->EndWork(name);
    }
    CfgDBWorkScope(const CfgDBWorkScope&) = delete;
    CfgDBWorkScope& operator=(const CfgDBWorkScope&) = delete;

private:
    CfgDB* project;
    QString name;
};
