#include "IPInsertXilForVersal.h"

#include "VivadoIntf.h"

#include "ipgen/HdlArchive.h"

#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBRunInsertion.h"

#include <QDir>
#include <QFile>

namespace {

constexpr quint32 VersalTemplateOpenFailed = 0x80030487u;
constexpr quint32 VersalTemplateSaveFailed = 0x80030488u;
constexpr quint32 VersalInsertFailed = 0x80030502u;
constexpr int VersalInsertItem = 21;

// " " followed by "<word> " for each word.
QByteArray SpacedList(const QStringList& words)
{
    QByteArray text(" ");
    for (const QString& word : words)
        text += word.toLatin1() + ' ';
    return text;
}

}  // namespace

IPInsertXilForVersal::IPInsertXilForVersal(QObject* parent) : IPInsertXil(parent) {}

QString IPInsertXilForVersal::ProbePinLeaf(const QString& pinPath)
{
    return pinPath.section(QLatin1Char('/'), -1);
}

QString IPInsertXilForVersal::ScriptPath() const
{
    return QStringLiteral("%1/insert_ip_core.tcl").arg(runInsertion->OutputFolderPath());
}

quint32 IPInsertXilForVersal::ReadTemplate(QByteArray* text)
{
    if (!TakeTemplate(QStringLiteral("%1/src/insert_ip_core_x.tcl").arg(WorkFolder()), text))
        return quint32(LogCode(int(VersalTemplateOpenFailed), ZarLog::Error, false));
    return 0;
}

quint32 IPInsertXilForVersal::FillTemplate(QByteArray* text) const
{
    QStringList dataNets;
    QStringList dataPins;
    QStringList triggerNets;
    QStringList triggerPins;
    for (const ProbeNetConnection& connection : ProbeConnections()) {
        if (!connection.triggerPin.isEmpty()) {
            triggerNets << connection.net;
            triggerPins << ProbePinLeaf(connection.triggerPin);
        } else if (!connection.dataPin.isEmpty()) {
            dataNets << connection.net;
            dataPins << ProbePinLeaf(connection.dataPin);
        }
    }
    QStringList clockNets;
    QStringList clockPins;
    for (int i = 0; i < captureUnits->Count(); ++i) {
        clockNets << captureUnits->CaptureUnitAt(i)->SamplingClock();
        clockPins << QStringLiteral("cu%1_Clk").arg(i);
    }
    text->replace("<EntityName>", runInsertion->IpInstanceName().toLatin1());
    text->replace("<DATA_NET_NAMES>", SpacedList(dataNets));
    text->replace("<DATA_PROBE_NAMES>", SpacedList(dataPins));
    text->replace("<TRIGGER_NET_NAMES>", SpacedList(triggerNets));
    text->replace("<TRIGGER_PROBE_NAMES>", SpacedList(triggerPins));
    text->replace("<CLOCK_NETS>", SpacedList(clockNets));
    text->replace("<CLOCK_PINS>", SpacedList(clockPins));
    return 0;
}

quint32 IPInsertXilForVersal::WriteScript(const QByteArray& text)
{
    if (runInsertion->OutputFolderPath().isEmpty() || !WriteFileAtomically(ScriptPath(), text))
        return quint32(LogCode(int(VersalTemplateSaveFailed), ZarLog::Error, false));
    return 0;
}

quint32 IPInsertXilForVersal::Insert(const QString&)
{
    StartItem(VersalInsertItem);
    EmitLog(QStringLiteral("Inserting debug core..."), ZarLog::Info, false);
    Q_EMIT ProgressUpdate(InsertionProgressState(VersalInsertItem, InsertionProgressState::Running));

    QByteArray text;
    quint32 code = ReadTemplate(&text);
    // The names go into brace-quoted lists: one holding a brace, a quote or
    // a blank would break them, so nothing is written with one.
    const QStringList bad = code == 0 ? UnsafeNames() : QStringList();
    if (!bad.isEmpty()) {
        EmitLog(QStringLiteral("Cannot insert with the %1.").arg(bad.join(QStringLiteral(", "))), ZarLog::Error, true);
        code = VersalInsertFailed;
    }
    if (code == 0)
        code = FillTemplate(&text);
    if (code == 0)
        code = WriteScript(text);
    QString reply;
    bool sourced = false;
    if (code == 0) {
        if (!vivado || vivado->SourceScript(ScriptPath(), &reply) != 0)
            code = VersalInsertFailed;
        else
            sourced = true;
    }
    // Vivado's answer is the script's return value, after any lines the
    // link passes on before it.
    if (code == 0 && reply.trimmed().section(QLatin1Char('\n'), -1).trimmed() == QLatin1String("0")) {
        Q_EMIT ProgressUpdate(InsertionProgressState(VersalInsertItem, InsertionProgressState::Done));
        FinishItem(FinishDone);
        return 0;
    }
    if (sourced) {
        EmitLog(reply, ZarLog::Error, false);
        code = VersalInsertFailed;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(VersalInsertItem, InsertionProgressState::Failed));
    if (code == VersalInsertFailed && vivado)
        EmitLog(VivadoErrorText(code, vivado->LastReply()), ZarLog::Error, true);
    FinishItem(FinishError);
    return code;
}
