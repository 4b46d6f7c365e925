#include "HalvernCfg.h"

#include "HTrigger.h"
#include "HXmlChildren.h"
#include "HalvernSettings.h"
#include "common/RegularFile.h"
#include "common/ZarSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QString HalvernCfg::FormatUuid = QStringLiteral("60939832-0928-4271-a0db-16a51cba5eb3");

ZarRes HDrune::Read(QXmlStreamReader& reader, const QString& projectFolder)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    name = attributes.value(QStringLiteral("name")).toString();
    address = QHostAddress(attributes.value(QStringLiteral("ipAddress")).toString());
    return ReadChildElements(reader, [&](ZarRes& read) {
        if (reader.name() != QLatin1String("IP"))
            return false;
        read = ips.ReadIp(reader, projectFolder);
        return true;
    });
}

ZarRes HDrune::Write(QXmlStreamWriter& writer, const QString& projectFolder, bool withIps) const
{
    ZarRes res;
    writer.writeStartElement(QStringLiteral("Drune"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("ipAddress"), address.toString());
    if (withIps)
        res = ips.WriteIps(writer, projectFolder);
    writer.writeEndElement();
    return res;
}

HDrunes::~HDrunes()
{
    Clear();
}

void HDrunes::Clear()
{
    selected.clear();
    qDeleteAll(all);
    all.clear();
}

void HDrunes::CollectIps(HIpList& list) const
{
    list.Clear();
    for (const HDrune* unit : selected) {
        for (HIp* ip : unit->Ips().Items())
            list.Append(ip);
    }
}

HDrune* HDrunes::Find(const QString& name, const QHostAddress& address) const
{
    for (HDrune* unit : all) {
        if (unit->Name() == name && unit->Address() == address)
            return unit;
    }
    return nullptr;
}

ZarRes HDrunes::Read(QXmlStreamReader& reader, const QString& projectFolder)
{
    return ReadChildElements(reader, [&](ZarRes& read) {
        if (reader.name() == QLatin1String("All"))
            read = ReadList(reader, projectFolder, false);
        else if (reader.name() == QLatin1String("Selected"))
            read = ReadList(reader, projectFolder, true);
        else
            return false;
        return true;
    });
}

ZarRes HDrunes::ReadList(QXmlStreamReader& reader, const QString& projectFolder, bool selectedList)
{
    return ReadChildElements(reader, [&](ZarRes& res) {
        if (reader.name() != QLatin1String("Drune"))
            return false;
        if (!selectedList) {
            auto* unit = new HDrune(true);
            const ZarRes read = unit->Read(reader, projectFolder);
            if (read.HasError()) {
                delete unit;
                res = read;
            } else {
                all.append(unit);
            }
            return true;
        }
        // A selected unit names one of All; its IPs replace that unit's.
        HDrune temporary(true);
        const ZarRes read = temporary.Read(reader, projectFolder);
        if (read.HasError()) {
            res = read;
            return true;
        }
        HDrune* known = Find(temporary.Name(), temporary.Address());
        if (!known)
            return true;  // unknown units are dropped with their IPs
        known->Ips().DeleteItems();
        known->Ips().Clear();
        for (HIp* ip : temporary.Ips().Items())
            known->Ips().Append(ip);
        temporary.Ips().Clear();
        if (!selected.contains(known))
            selected.append(known);
        return true;
    });
}

ZarRes HDrunes::Write(QXmlStreamWriter& writer, const QString& projectFolder) const
{
    ZarRes res;
    writer.writeStartElement(QStringLiteral("Drunes"));
    writer.writeStartElement(QStringLiteral("All"));
    for (const HDrune* unit : all)
        res = unit->Write(writer, projectFolder, false);
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("Selected"));
    for (const HDrune* unit : selected)
        res = unit->Write(writer, projectFolder, true);
    writer.writeEndElement();
    writer.writeEndElement();
    return res;
}

HalvernCfg::HalvernCfg()
{
    selectedSignals.SetName(QStringLiteral("SelectedSignals"));
    triggerSignals.SetName(QStringLiteral("TriggerSignals"));
}

HalvernCfg::~HalvernCfg()
{
    ClearSignalLists();
}

void HalvernCfg::ClearSignalLists()
{
    // Placeholders read from the file that nobody replaced belong to the
    // document; real signals belong to their data groups.
    QList<HSignal*> placeholders;
    for (HSignal* signal : selectedSignals.Items() + triggerSignals.Items()) {
        if (dynamic_cast<HDummySignal*>(signal) && !placeholders.contains(signal))
            placeholders.append(signal);
    }
    selectedSignals.Clear();
    triggerSignals.Clear();
    qDeleteAll(placeholders);
}

void HalvernCfg::Clear()
{
    mode = Undefined;
    drunes.Clear();
    ips.Clear();
}

void HalvernCfg::RebuildIpList()
{
    drunes.CollectIps(ips);
}

QString HalvernCfg::ProjectFolder() const
{
    return fileName.isEmpty() ? QString() : QFileInfo(fileName).absolutePath();
}

ZarRes HalvernCfg::Load()
{
    Clear();
    ZarRes res;
    // A device would be read without end and a pipe would hold the open
    // until a writer came: both are refused as they open, with the reason.
    QFile file;
    QString why;
    if (!ZarOpenRegularFile(file, fileName, QIODevice::NotOpen, &why)) {
        res.AddEntry(ErrOpenProject,
                     ZarWithReason(QStringLiteral("Failed to open project file '%1'.").arg(fileName), why),
                     ZarRes::SevError);
        return res;
    }
    QXmlStreamReader reader(&file);
    bool afterStart = false;
    bool rootRead = false;
    while (!reader.atEnd() && !reader.hasError() && !res.HasError()) {
        reader.readNext();
        if (reader.isStartDocument()) {
            afterStart = true;
            continue;
        }
        // Only a root that directly follows the document's start is read.
        if (afterStart && reader.isStartElement() && reader.name() == QLatin1String("Halvern")) {
            res = ReadRoot(reader);
            rootRead = true;
        }
        afterStart = false;
    }
    // A file that is not a Halvern project, or one damaged or cut short, is
    // refused whole: taken as an empty or partial project, it would be
    // saved over on the next save or exit.
    if (!res.HasError() && reader.hasError()) {
        res.AddEntry(ErrInvalidProject,
                     QStringLiteral("Invalid project file '%1'.\nIt is not well-formed XML at line %2, column %3: %4")
                         .arg(fileName)
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString()),
                     ZarRes::SevError);
    } else if (!res.HasError() && !rootRead) {
        res.AddEntry(ErrInvalidProject,
                     QStringLiteral("Invalid project file '%1'.\nIt holds no Halvern project: its document does not "
                                    "begin with a \"Halvern\" element.")
                         .arg(fileName),
                     ZarRes::SevError);
    }
    if (res.HasError()) {
        Clear();
        return res;
    }
    RebuildIpList();
    ips.RebuildSignals();
    return res;
}

ZarRes HalvernCfg::ReadRoot(QXmlStreamReader& reader)
{
    ZarRes res;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.value(QStringLiteral("uuid")) != FormatUuid) {
        res.AddEntry(ErrInvalidProject, QStringLiteral("Invalid project file '%1'.").arg(fileName), ZarRes::SevError);
        return res;
    }
    if (attributes.hasAttribute(QStringLiteral("mode")))
        mode = Mode(attributes.value(QStringLiteral("mode")).toUInt());
    else
        mode = Drune;
    const QString folder = ProjectFolder();
    // Each child is read up to its own end; one this program does not know
    // is skipped whole, so that its end does not end the root (and a save
    // does not write back half the project).
    return ReadChildElements(reader, [&](ZarRes& read) {
        const QStringRef name = reader.name();
        if (name == QLatin1String("Drunes")) {
            read = drunes.Read(reader, folder);
        } else if (name == QLatin1String("SelectedSignals")) {
            read = selectedSignals.Read(reader);
        } else if (name == QLatin1String("TriggerSignals")) {
            read = triggerSignals.Read(reader);
        } else if (name == QLatin1String("TriggerEquation")) {
            TriggerEquation::ReadElement(triggerEquation, reader);
            reader.skipCurrentElement();
        } else if (name == QLatin1String("CaptureCfg")) {
            read = captureCfg.ReadXml(reader);
        } else {
            return false;
        }
        return true;
    });
}

ZarRes HalvernCfg::Save() const
{
    ZarRes res;
    // Written beside the target and renamed over it only when complete: a
    // failed save leaves the previous project as it was.
    ZarSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        res.AddEntry(ErrOpenProject, QStringLiteral("Failed to open project file '%1'.").arg(fileName),
                     ZarRes::SevError);
        return res;
    }
    const QString folder = ProjectFolder();
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("Halvern"));
    writer.writeAttribute(QStringLiteral("uuid"), FormatUuid);
    writer.writeAttribute(QStringLiteral("mode"), QString::number(qint32(mode)));
    drunes.Write(writer, folder);
    selectedSignals.Write(writer);
    triggerSignals.Write(writer);
    TriggerEquation::Write(triggerEquation, writer);
    captureCfg.WriteXml(writer);
    writer.writeEndElement();
    // Every write, the writer's own included, is checked before the file
    // replaces the previous project.
    QString why;
    if (!file.Commit(&why)) {
        res.AddEntry(ErrOpenProject,
                     ZarWithReason(QStringLiteral("Failed to write project file '%1'.").arg(fileName), why),
                     ZarRes::SevError);
    }
    return res;
}

QString HalvernCfg::Printable(const QString& path)
{
    QString shown = path;
    return shown.replace(QChar(0), QStringLiteral("\\0"));
}

QString HalvernCfg::ProjectFileNameProblem(const QString& path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("A project file needs a name.");
    if (path.contains(QChar(0)))
        return QStringLiteral("The project file name '%1' holds a NUL character.").arg(Printable(path));
    const QFileInfo info(path);
    if (path.endsWith(QLatin1Char('/')) || info.fileName().isEmpty() || info.fileName() == QLatin1String(".") ||
        info.fileName() == QLatin1String("..") || info.isDir())
        return QStringLiteral("The project file name '%1' names a folder.").arg(path);
    return QString();
}

QString HalvernCfg::HtmlFileNameOf(const QString& projectFile)
{
    if (projectFile.isEmpty())
        return QString();
    const int dot = projectFile.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? projectFile : projectFile.left(dot)) + QStringLiteral(".html");
}

QString HalvernCfg::ModeName() const
{
    switch (mode) {
    case Undefined:
    case Drune:
        return QStringLiteral("Drune");
    case Probe:
        return QStringLiteral("Probe");
    default:
        return QString();
    }
}

QString HalvernCfg::ModeText() const
{
    switch (mode) {
    case Undefined:
        return QStringLiteral("Undefined");
    case Drune:
        return QStringLiteral("Drune");
    case Probe:
        return QStringLiteral("Probe");
    default:
        return QString();
    }
}

QString HalvernCfg::LoginUser() const
{
    return HAccountStore::ReadUser(mode);
}

QString HalvernCfg::LoginPassword() const
{
    return LoginUser().isEmpty() ? QString() : HAccountStore::ReadPassword(mode);
}

ZarRes HalvernCfg::CheckLoginPassword() const
{
    ZarRes res;
    if (LoginUser().isEmpty() || !LoginPassword().isEmpty())
        return res;
    res.AddEntry(ErrNoPassword,
                 QStringLiteral("No password is set for the %1 account '%2': enter it with Tools > Select User.")
                     .arg(ModeName(), LoginUser()),
                 ZarRes::SevError);
    return res;
}

HDrune* HalvernCfg::FindUnitOfIp(const HIp* ip) const
{
    for (HDrune* unit : drunes.All()) {
        if (unit->Ips().Items().contains(const_cast<HIp*>(ip)))
            return unit;
    }
    return nullptr;
}

void HalvernCfg::SplitCaptureUnits(QList<HCaptureUnit*>& triggerUnits, QList<HCaptureUnit*>& otherUnits) const
{
    const auto unitOf = [](const HSignal* signal) -> HCaptureUnit* {
        return signal->DataGroup() ? signal->DataGroup()->CaptureUnit() : nullptr;
    };
    for (const HSignal* signal : triggerSignals.Items()) {
        HCaptureUnit* unit = unitOf(signal);
        if (unit && !triggerUnits.contains(unit))
            triggerUnits.append(unit);
    }
    for (const HSignal* signal : selectedSignals.Items()) {
        HCaptureUnit* unit = unitOf(signal);
        if (unit && !triggerUnits.contains(unit) && !otherUnits.contains(unit))
            otherUnits.append(unit);
    }
    if (triggerUnits.isEmpty() && !otherUnits.isEmpty())
        triggerUnits.append(otherUnits.takeFirst());
}

void HDrunes::RemoveIp(HIp* ip)
{
    for (HDrune* unit : all) {
        QList<HIp*>& items = unit->Ips().Items();
        if (!items.contains(ip))
            continue;
        items.removeOne(ip);
        if (unit->Ips().OwnsItems())
            delete ip;
        return;
    }
}

void HalvernCfg::RemoveIp(HIp* ip)
{
    triggerSignals.RemoveIpSignals(ip);
    selectedSignals.RemoveIpSignals(ip);
    drunes.RemoveIp(ip);
    RebuildIpList();
    ips.RebuildSignals();
}

void HalvernCfg::RemoveUnitIps(HDrune* unit)
{
    const QList<HIp*> unitIps = unit->Ips().Items();
    for (HIp* ip : unitIps) {
        triggerSignals.RemoveIpSignals(ip);
        selectedSignals.RemoveIpSignals(ip);
        drunes.RemoveIp(ip);
    }
    RebuildIpList();
    ips.RebuildSignals();
}
