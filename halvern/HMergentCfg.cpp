#include "HMergentCfg.h"

#include "HSession.h"
#include "HSignal.h"
#include "HalvernCfg.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QXmlStreamWriter>

namespace {

bool SkippedInFusion(const HCaptureUnit* unit)
{
    return unit->CrossTriggering() == PassThrough || unit->CrossTriggering() == Bypass;
}

// The first data group holding a selected signal; 0 when none does.
int ActiveDataGroup(const HCaptureUnit* unit)
{
    const QList<HDataGroup*>& groups = unit->DataGroups();
    for (int i = 0; i < groups.size(); ++i) {
        for (const HSignal* signal : groups[i]->Signals().Items()) {
            if (signal->Selected())
                return i;
        }
    }
    return 0;
}

}  // namespace

HMergentCfg::HMergentCfg(HalvernCfg* project, const HSessions* sessions) : project(project), sessions(sessions)
{
}

qint32 HMergentCfg::RawFileId(const HIp* ip, int unitPosition)
{
    return unitPosition + 256 * ip->Id();
}

QString HMergentCfg::OutputFolder(const HIp* ip) const
{
    const HSession* session = sessions ? sessions->SessionOfIp(ip) : nullptr;
    // A local unit client (Probe mode) was given no project folder: its raw
    // captures lie below the capture folder it reported before the fusion.
    QString folder;
    if (session)
        folder = session->ProjectFolder().isEmpty() ? session->CaptureFolder() : session->ProjectFolder();
    return QStringLiteral("%1/%2").arg(folder, QFileInfo(ip->ProjectFile()).completeBaseName());
}

QString HMergentCfg::MergedFileName(const HIp* ip) const
{
    return QStringLiteral("%1/merged.sdf").arg(OutputFolder(ip));
}

QString HMergentCfg::RawFileName(const HCaptureUnit* unit) const
{
    const HIp* ip = unit->Ip();
    const int position = ip->CaptureUnits().indexOf(const_cast<HCaptureUnit*>(unit));
    return QStringLiteral("%1/cu%2_dg%3.rawi").arg(OutputFolder(ip)).arg(position).arg(ActiveDataGroup(unit));
}

ZarRes HMergentCfg::Save(QString& fileName)
{
    ZarRes res;
    QTemporaryFile file;
    file.setAutoRemove(false);
    if (!file.open()) {
        res.AddEntry(0x83004004, QStringLiteral("Failed to save project file '%1'.").arg(file.fileName()),
                     ZarRes::SevError);
        return res;
    }
    Write(&file);
    if (!file.flush()) {
        file.remove();
        res.AddEntry(0x83004004, QStringLiteral("Failed to save project file '%1'.").arg(file.fileName()),
                     ZarRes::SevError);
        return res;
    }
    fileName = file.fileName();
    return res;
}

void HMergentCfg::Write(QIODevice* device)
{
    QXmlStreamWriter writer(device);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    writer.writeStartDocument();
    WriteRoot(writer);
    writer.writeEndDocument();
}

void HMergentCfg::WriteRoot(QXmlStreamWriter& writer)
{
    writer.writeStartElement(QStringLiteral("Mergent"));
    writer.writeAttribute(QStringLiteral("uuid"), QLatin1String(FormatUuid));
    WriteInputFiles(writer);
    WriteOutputFile(writer);
    writer.writeEndElement();
}

void HMergentCfg::WriteInputFiles(QXmlStreamWriter& writer)
{
    outputFileName.clear();
    bool first = true;
    writer.writeStartElement(QStringLiteral("InputFiles"));
    for (const HDrune* unit : project->Drunes().Selected()) {
        for (const HIp* ip : unit->Ips().Items()) {
            if (first)
                outputFileName = MergedFileName(ip);
            first = false;
            const QList<HCaptureUnit*>& captureUnits = ip->CaptureUnits();
            for (int i = 0; i < captureUnits.size(); ++i) {
                const HCaptureUnit* cu = captureUnits[i];
                if (SkippedInFusion(cu))
                    continue;
                writer.writeStartElement(QStringLiteral("RawFile"));
                writer.writeAttribute(QStringLiteral("id"), QString::number(RawFileId(ip, i)));
                writer.writeAttribute(QStringLiteral("title"), ip->Name());
                writer.writeStartElement(QStringLiteral("Config"));
                writer.writeAttribute(QStringLiteral("label"), ip->Name());
                writer.writeAttribute(QStringLiteral("name"), RawFileName(cu));
                writer.writeAttribute(QStringLiteral("prefixSignals"), QStringLiteral("true"));
                writer.writeAttribute(QStringLiteral("selectAllSignals"), QStringLiteral("true"));
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("CrossTriggering"));
                writer.writeAttribute(QStringLiteral("master"),
                                      cu->CrossTriggering() == Master ? QStringLiteral("true") : QStringLiteral("false"));
                writer.writeEndElement();
                writer.writeStartElement(QStringLiteral("Alignment"));
                writer.writeAttribute(QStringLiteral("offsetValue"), QStringLiteral("0"));
                writer.writeAttribute(QStringLiteral("offsetUnit"), QStringLiteral("ns"));
                writer.writeEndElement();
                writer.writeEndElement();
            }
        }
    }
    writer.writeEndElement();
}

void HMergentCfg::WriteOutputFile(QXmlStreamWriter& writer)
{
    writer.writeStartElement(QStringLiteral("OutputFile"));
    writer.writeAttribute(QStringLiteral("name"), outputFileName);
    writer.writeAttribute(QStringLiteral("format"), QStringLiteral("sdf"));
    writer.writeStartElement(QStringLiteral("Signals"));
    writer.writeAttribute(QStringLiteral("alignOnClocks"), QStringLiteral("true"));
    writer.writeAttribute(QStringLiteral("alignResolution"), QStringLiteral("ns"));
    writer.writeAttribute(QStringLiteral("useCrossTriggering"), QStringLiteral("true"));
    WriteSignals(writer);
    writer.writeEndElement();
    writer.writeEndElement();
}

void HMergentCfg::WriteSignals(QXmlStreamWriter& writer)
{
    const QList<HSignal*>& selected = project->SelectedSignals().Items();
    if (selected.isEmpty())
        return;
    for (const HDrune* unit : project->Drunes().Selected()) {
        for (const HIp* ip : unit->Ips().Items()) {
            QList<HSignal*> remaining;
            ip->AllSignals(remaining);
            for (HSignal* signal : selected) {
                if (!remaining.removeOne(signal))
                    continue;
                const HCaptureUnit* cu = signal->DataGroup()->CaptureUnit();
                writer.writeStartElement(QStringLiteral("Signal"));
                writer.writeAttribute(QStringLiteral("name"), signal->Name());
                writer.writeAttribute(QStringLiteral("width"), QString::number(signal->Width()));
                writer.writeAttribute(QStringLiteral("offset"), QString::number(signal->BitOffset()));
                writer.writeAttribute(QStringLiteral("source"),
                                      QString::number(RawFileId(ip, ip->CaptureUnits().indexOf(
                                                                        const_cast<HCaptureUnit*>(cu)))));
                writer.writeEndElement();
            }
        }
    }
}
