#include "CfgDB.h"
#include "common/AppKeys.h"

#include "CfgDBCaptureUnits.h"
#include "CfgDBRunInsertion.h"
#include "common/KeptChars.h"
#include "common/XmlDomText.h"
#include "common/XmlNesting.h"

#include "common/AppEdition.h"
#include "common/AppPersistentSettings.h"
#include "common/RegularFile.h"
#include "common/UserFeedback.h"
#include "common/ZarDbgCfg.h"
#include "common/ZarLog.h"
#include "common/ZarRes.h"
#include "common/ZarSaveFile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSet>

namespace {

constexpr quint32 ResultOpenWrite = 0x80010001;
constexpr quint32 ResultOpenRead = 0x80010002;
constexpr quint32 ResultRead = 0x80010003;
constexpr quint32 ResultSave = 0x80010004;

constexpr uint DialogCritical = 3;


CfgDBQuestions* installedQuestions = nullptr;

// Project and settings paths the user already declined to take over during
// this run, so that reloading the same project (the unit connection does)
// does not ask again.
QSet<QString>& DeclinedToolPaths()
{
    static QSet<QString> declined;
    return declined;
}

}  // namespace

CfgDBQuestions::~CfgDBQuestions() = default;

const QString CfgDB::FileUuid = QStringLiteral("{6b3cc534-c6b4-4d19-8679-4218c0dff5d0}");

QString TargetPlatformName(int platform)
{
    switch (platform) {
    case CfgDB::PlatformUndefined:
        return QStringLiteral("Undefined");
    case CfgDB::PlatformZp1:
        return QStringLiteral("ZP-1");
    case CfgDB::PlatformZp2:
        return QStringLiteral("ZP-2");
    case CfgDB::PlatformZp3:
        return QStringLiteral("ZP-3");
    case CfgDB::PlatformDrune:
        return QStringLiteral("Drune");
    default:
        return QString();
    }
}

CfgDB::CfgDB() : feedback(UserFeedback::Instance())
{
    Clear();
    BindSavedSections();
}

CfgDB::CfgDB(const CfgDB& other) : feedback(other.feedback)
{
    *this = other;
}

CfgDB::~CfgDB()
{
    // Sections go before the dictionaries their conditions point into.
    savedDesignDebugging.Clear();
    savedCoreInsertion.Clear();
    designDebugging.Clear();
    coreInsertion.Clear();
}

CfgDB& CfgDB::operator=(const CfgDB& other)
{
    if (&other == this)
        return *this;
    // Emptied first, so that no condition outlives the probes it names.
    coreInsertion.Clear();
    designDebugging.Clear();
    savedCoreInsertion.Clear();
    savedDesignDebugging.Clear();

    vendorName = other.vendorName;
    targetPlatform = other.targetPlatform;
    flow = other.flow;
    probesDictionary = other.probesDictionary;
    coreInsertion = other.coreInsertion;
    *coreInsertion.EcoFlow() = *other.coreInsertion.EcoFlow();
    // A copy of the project is the whole project: also what a copy of the
    // section alone leaves out (a project read from its file is copied in).
    designDebugging.CopyWhole(other.designDebugging);
    system = other.system;
    archives = other.archives;
    savedProbesDictionary = other.savedProbesDictionary;
    savedCoreInsertion = other.savedCoreInsertion;
    savedDesignDebugging.CopyWhole(other.savedDesignDebugging);
    savedSystem = other.savedSystem;
    savedArchivesRevision = other.savedArchivesRevision;
    feedback = other.feedback;
    BindSections();
    BindSavedSections();
    return *this;
}

QString CfgDB::WorkRefusal(const QString& refused) const
{
    const QString work = WorkInProgress();
    if (work.isEmpty())
        return QString();
    return QStringLiteral("%1 while the %2 is running: it works on the current project. Try again once it has ended.")
        .arg(refused, work);
}

void CfgDB::SetQuestions(CfgDBQuestions* questions)
{
    installedQuestions = questions;
}

CfgDBQuestions* CfgDB::Questions()
{
    return installedQuestions;
}

void CfgDB::BindSections()
{
    coreInsertion.SetProbesDictionary(&probesDictionary);
    designDebugging.BindToDictionary(&probesDictionary);
}

void CfgDB::BindSavedSections()
{
    savedCoreInsertion.SetProbesDictionary(&savedProbesDictionary);
    savedDesignDebugging.BindToDictionary(&savedProbesDictionary);
}

void CfgDB::Clear()
{
    vendorName.clear();
    archives.Clear();
    targetPlatform = PlatformUndefined;
    flow = FlowNetlist;
    coreInsertion.Clear();
    designDebugging.Clear();
    probesDictionary.Clear();
    BindSections();
}

void CfgDB::Status(const QString& text, int timeoutMs) const
{
    Q_EMIT feedback->ShowStatusMessage(text, timeoutMs, true);
}

void CfgDB::Dialog(const QString& title, const QString& text, uint type) const
{
    Q_EMIT feedback->ShowDialogMessage(title, text, type, true);
}

void CfgDB::LogWarning(const QString& text) const
{
    Q_EMIT feedback->ShowLogMessage(text, uint(ZarLog::Warning));
}

quint32 CfgDB::Load(const QString& path, bool quiet, bool skipArchives)
{
    loadFailureReason.clear();
    // Reading builds the whole tree in memory, several times the file's
    // size: a file far larger than any project is refused before that. A
    // device (/dev/zero has no size and reads without end) or a pipe (its
    // open waits for a writer) is refused as it opens.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, path, QIODevice::Text, &why)) {
        loadFailureReason = why;
        Status(ZarWithReason(QStringLiteral("Failed to open project file \"%1\".").arg(path), why), 3000);
        return ResultOpenRead;
    }
    const auto tooLarge = [&](qint64 size) {
        loadFailureReason = QStringLiteral("The file holds %1 bytes; a project file holds at most %2 MiB.")
                                .arg(size)
                                .arg(MaxFileBytes / (1024 * 1024));
        Dialog(QStringLiteral("Project file error"), loadFailureReason, DialogCritical);
        Status(QStringLiteral("Failed to read project file \"%1\".").arg(path), 3000);
        return ResultRead;
    };
    if (file.size() > MaxFileBytes)
        return tooLarge(file.size());
    // One byte past the limit tells a file that grew meanwhile.
    const QByteArray text = file.read(qMin(file.size(), MaxFileBytes) + 1);
    if (text.size() > MaxFileBytes)
        return tooLarge(text.size());
    if (file.error() != QFileDevice::NoError) {
        loadFailureReason = file.errorString();
        Status(ZarWithReason(QStringLiteral("Failed to read project file \"%1\".").arg(path), loadFailureReason),
               3000);
        return ResultRead;
    }
    file.close();
    QDomDocument doc;
    QString parseError;
    int line = 0;
    int column = 0;
    if (!ParseXmlWithinNesting(text, &doc, &parseError, &line, &column)) {
        loadFailureReason = QStringLiteral("%1 (line %2, column %3)").arg(parseError).arg(line).arg(column);
        Dialog(QStringLiteral("Project file error"),
               QStringLiteral("%1\n\nLine : %2\nColumn : %3\n").arg(parseError).arg(line).arg(column), DialogCritical);
        Status(QStringLiteral("Failed to read project file \"%1\".").arg(path), 3000);
        return ResultRead;
    }

    const QDomElement root = doc.documentElement();
    Clear();

    const QString vendor = AppEdition::Vendor();
    if (root.hasAttribute(QStringLiteral("VendorName"))) {
        vendorName = root.attribute(QStringLiteral("VendorName"));
        // The vendor's former name.
        if (vendorName == QLatin1String("Xilinx"))
            vendorName = vendor;
    } else {
        vendorName = vendor;
    }
    if (!vendorName.isEmpty() && vendorName != vendor) {
        loadFailureReason = QStringLiteral("The project file is targeting ") + vendorName +
                            QStringLiteral(" FPGAs, ") + QStringLiteral("but the application is targeting ") +
                            vendor + QStringLiteral(" FPGAs.");
        Dialog(QStringLiteral("Project file error"), loadFailureReason, DialogCritical);
        return ResultRead;
    }

    if (root.hasAttribute(QStringLiteral("TargetPlatform")))
        SetTargetPlatformByName(root.attribute(QStringLiteral("TargetPlatform")));
    if (root.hasAttribute(QStringLiteral("Flow")))
        flow = root.attribute(QStringLiteral("Flow")).toInt();

    ZarRes warnings;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("ProbesDictionary"))
            probesDictionary.ReadXml(e);
        else if (tag == QLatin1String("CoreInsertion"))
            coreInsertion.ReadXml(e, &warnings);
        else if (tag == QLatin1String("DesignDebugging"))
            designDebugging.ReadXml(e);
        else if (tag == QLatin1String("System"))
            system.ReadXml(e);
        else if (tag == QLatin1String("Archives") && !skipArchives)
            archives.ReadXml(e);
    }
    for (int i = 0; i < warnings.Count(); ++i)
        LogWarning(warnings.Entry(i).text);

    CheckTargetPlatform();
    if (!quiet)
        Status(QStringLiteral("Project file \"%1\" loaded successfully.").arg(path), 2000);
    SnapshotSaved();
    ApplyEdaToolPath();
    return 0;
}

void CfgDB::CheckTargetPlatform()
{
    if (targetPlatform == PlatformUndefined) {
        CfgDBQuestions* questions = Questions();
        if (questions && questions->CanAsk())
            questions->SelectTargetPlatform(*this);
    }
    CfgDBCaptureUnits* units = coreInsertion.CaptureUnits();
    if (units->IpTopology() != -1)
        return;
    // A USB probe serves one IP; the unit can serve several.
    switch (targetPlatform) {
    case PlatformZp1:
    case PlatformZp2:
    case PlatformZp3:
        units->SetIpTopology(0);
        break;
    case PlatformDrune:
        units->SetIpTopology(1);
        break;
    default:
        break;
    }
}

void CfgDB::ApplyEdaToolPath()
{
    // A project file can come from a unit or a script, and the setting names
    // the program that IP generation starts: it changes only when the user
    // agrees.
    CfgDBRunInsertion* run = coreInsertion.RunInsertion();
    const QString projectPath = run->EdaToolPath();
    QString settingPath;
    {
        AppPersistentSettings settings;
        settingPath = settings.value(AppKey::VivadoPath).toString();
    }
    if (projectPath.isEmpty() || projectPath == settingPath)
        return;
    const QString key = projectPath + QLatin1Char('\n') + settingPath;
    CfgDBQuestions* questions = Questions();
    if (questions && questions->CanAsk() && !DeclinedToolPaths().contains(key)) {
        if (questions->ReplaceEdaToolPath(projectPath, settingPath)) {
            run->SetEdaToolPath(projectPath);
            return;
        }
        DeclinedToolPaths().insert(key);
    }
    LogWarning(QStringLiteral("The project file names the Vivado installation \"%1\", which differs from the one "
                              "in the settings (\"%2\"); the settings are kept.")
                   .arg(projectPath, settingPath));
}

quint32 CfgDB::Save(const QString& path)
{
    QDomDocument doc;
    WriteDocument(doc);
    saveFailureReason.clear();
    // A text the XML reader refuses would make a file that the next open
    // cannot read: the save fails, naming the setting, and the earlier
    // file stays.
    const QString unwritable = XmlUnwritableInTree(doc.documentElement());
    if (!unwritable.isEmpty()) {
        saveFailureReason = unwritable;
        Status(ZarWithReason(QStringLiteral("Failed to write project file \"%1\"!").arg(path), saveFailureReason),
               3000);
        return ResultSave;
    }
    // Written beside the earlier file and put in its place only when every
    // write reached the disk: a full disk or a file size limit leaves the
    // earlier file as it was, and the user learns the system's reason.
    ZarSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        saveFailureReason = file.errorString();
        Status(ZarWithReason(QStringLiteral("Failed to create project file \"%1\"!").arg(path), saveFailureReason),
               3000);
        return ResultOpenWrite;
    }
    file.write(XmlDomBytes(doc, 1));
    QString why;
    if (!file.Commit(&why)) {
        saveFailureReason = why;
        Status(ZarWithReason(QStringLiteral("Failed to write project file \"%1\"!").arg(path), why), 3000);
        return ResultSave;
    }
    Status(QStringLiteral("Project file \"%1\" written successfully.").arg(path), 2000);
    SnapshotSaved();
    return 0;
}

void CfgDB::DropUnusedProbes()
{
    QList<qint32> used;
    coreInsertion.CaptureUnits()->CollectProbeIds(used);
    designDebugging.PruneEquationSignalsToIds(used);
    probesDictionary.RemoveUnused(used);
}

void CfgDB::WriteDocument(QDomDocument& doc)
{
    DropUnusedProbes();
    QDomElement root = doc.createElement(QStringLiteral("Cfg"));
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("VendorName"), vendorName);
    if (targetPlatform != PlatformUndefined)
        root.setAttribute(QStringLiteral("TargetPlatform"), TargetPlatformName(targetPlatform));
    root.setAttribute(QStringLiteral("Flow"), QString::number(flow));
    root.setAttribute(QStringLiteral("Uuid"), FileUuid);
    probesDictionary.WriteXml(doc, root);
    coreInsertion.WriteXml(doc, root);
    designDebugging.WriteXml(doc, root);
    system.WriteXml(doc, root);
    archives.WriteXml(doc, root);
}

QByteArray CfgDB::ToByteArray()
{
    QDomDocument doc;
    WriteDocument(doc);
    return XmlDomBytes(doc, 1);
}

bool CfgDB::IsModified(int sections) const
{
    if ((sections & SectionCoreInsertion) &&
        (coreInsertion != savedCoreInsertion || probesDictionary != savedProbesDictionary))
        return true;
    if ((sections & SectionDesignDebugging) && designDebugging != savedDesignDebugging)
        return true;
    if ((sections & SectionSystem) && system != savedSystem)
        return true;
    if ((sections & SectionArchives) && archives.Revision() != savedArchivesRevision)
        return true;
    return false;
}

void CfgDB::SnapshotSaved()
{
    savedCoreInsertion.Clear();
    savedDesignDebugging.Clear();
    savedProbesDictionary = probesDictionary;
    savedCoreInsertion = coreInsertion;
    savedDesignDebugging = designDebugging;
    BindSavedSections();
    savedSystem = system;
    savedArchivesRevision = archives.Revision();
}

qint64 CfgDB::MaxLineRate() const
{
    return MaxLineRate(ZarDbgCfg());
}

qint64 CfgDB::MaxLineRate(const ZarDbgCfg& switches) const
{
    qint64 rate = -1;
    switch (targetPlatform) {
    case PlatformZp1:
        rate = Q_INT64_C(12500000000);
        break;
    case PlatformZp2:
        rate = Q_INT64_C(16250000000);
        break;
    case PlatformZp3:
    case PlatformDrune:
        rate = Q_INT64_C(28125000000);
        break;
    default:
        break;
    }
    if (switches.IgnorePlatformLimits())
        rate = -1;
    return rate;
}

bool CfgDB::IsProbePlatform() const
{
    return targetPlatform == PlatformZp1 || targetPlatform == PlatformZp2 || targetPlatform == PlatformZp3;
}

void CfgDB::SetTargetPlatformByName(const QString& name)
{
    targetPlatform = PlatformUndefined;
    for (int platform = PlatformZp1; platform <= PlatformDrune; ++platform) {
        if (TargetPlatformName(platform) == name) {
            targetPlatform = platform;
            return;
        }
    }
}

QString CfgDB::FlowName(int value)
{
    switch (value) {
    case FlowNetlist:
        return QStringLiteral("Netlist");
    case FlowRtl:
        return QStringLiteral("RTL");
    default:
        return QString();
    }
}

int CfgDB::ArchiveCurrent(bool implemented)
{
    return archives.Add(*this, implemented);
}

int CfgDB::FindArchive(const QUuid& uuid, quint16 ecoId) const
{
    for (int i = 0; i < archives.Count(); ++i) {
        const CfgDBCoreInsertion* archived = archives.At(i)->CoreInsertion();
        if (archived->Uuid() == uuid && archived->EcoId() == ecoId)
            return i;
    }
    return -1;
}

CfgDBArchive* CfgDB::RestoreArchive(int index)
{
    CfgDBArchive* archive = archives.At(index);
    if (!archive)
        return nullptr;
    // The restored sections must refer to probes of this project only; an
    // archived probe the project dropped since comes back with them.
    for (const CfgDBProbe* probe : archive->ProbesDictionary()->Probes())
        if (!probesDictionary.ProbeById(probe->Id()))
            probesDictionary.AddProbeCopy(*probe);
    coreInsertion = *archive->CoreInsertion();
    designDebugging = *archive->DesignDebugging();
    system = *archive->System();
    BindSections();
    archives.MarkChanged();
    return archive;
}

void CfgDB::RestoreMatchingArchive(const CfgDBArchive& archive)
{
    for (int i = 0; i < archives.Count(); ++i)
        if (*archives.At(i) == archive)
            RestoreArchive(i);
}

void CfgDB::ApplyCoreInsertionFrom(CfgDB& other)
{
    other.DropUnusedProbes();
    // Conditions on probes that the other record dropped go before their
    // probes are deleted. The probes kept take the other record's names in
    // place first, so that the data groups are compared with renamed probes
    // under their new names and a renamed probe keeps its conditions.
    designDebugging.PruneEquationSignalsToIds(other.probesDictionary.Ids());
    probesDictionary.SyncFrom(other.probesDictionary);
    designDebugging.SyncCaptureUnits(*other.coreInsertion.CaptureUnits());
    coreInsertion = other.coreInsertion;
    coreInsertion.SetProbesDictionary(&probesDictionary);
    coreInsertion.RebindGroupSignals(other.coreInsertion);
    BindSections();
}
