#include "IPGenRunSynthesis.h"

#include "HdlArchive.h"
#include "IPGenShell.h"
#include "WrapperFiles.h"

#include "common/AppEdition.h"
#include "common/ZarDbgCfg.h"
#include "common/ZarTclWord.h"
#include "config/CfgDB.h"
#include "config/FpgaFamilyRules.h"

#include <QDirIterator>
#include <QFile>
#include <QTextStream>

namespace {

constexpr int SynthLogOpenFailed = int(0x80030416u);
constexpr int SynthSynthesisFailed = int(0x80030415u);
constexpr int SynthScriptOpenFailed = int(0x8003047du);
constexpr int SynthScriptWriteFailed = int(0x8003047eu);
constexpr int SynthGenerateFailed = int(0x80030481u);
constexpr int SynthPllOpenFailed = int(0x80030491u);
constexpr int SynthPllWriteFailed = int(0x80030492u);

// The family word of the generation script.
QString SynthFamilyWord(const QString& family)
{
    if (Is7SeriesFamily(family))
        return QStringLiteral("7serie");
    if (IsUltraScaleFamily(family))
        return QStringLiteral("ultrascale");
    if (IsUltraScalePlusFamily(family))
        return QStringLiteral("ultrascale+");
    if (IsVersalFamily(family))
        return QStringLiteral("versal");
    return QString();
}

// Drops a leading "ERROR:" and the blanks before it.
QString SynthWithoutErrorTag(QString line)
{
    line = line.trimmed();
    const int at = line.indexOf(QLatin1String("ERROR:"), 0, Qt::CaseInsensitive);
    if (at == 0)
        line = line.mid(6).trimmed();
    return line;
}

}  // namespace

IPGenRunSynthesis::IPGenRunSynthesis(QObject* parent) : IpInsertBase(parent)
{
}

IPGenRunSynthesisXil::IPGenRunSynthesisXil(IPGenShell* shellLink, QObject* parent)
    : IPGenRunSynthesis(parent), shell(shellLink), debugSwitchesFile(ZarDbgCfg::DefaultFilePath())
{
}

void IPGenRunSynthesisXil::SetConfiguration(CfgDB* root)
{
    configuration = root;
}

void IPGenRunSynthesisXil::Connect()
{
    if (outputConnected || !shell)
        return;
    connect(shell, &IPGenShell::VivadoStdOut, this, &IPGenRunSynthesisXil::VivadoStdOut);
    outputConnected = true;
}

void IPGenRunSynthesisXil::Cancel(bool flag)
{
    cancelled = flag;
    if (flag && shell) {
        // Queued to the step's thread: the flag and the connection are the
        // step's own, and the cancel comes from the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [this] {
                disconnect(shell, &IPGenShell::VivadoStdOut, this, &IPGenRunSynthesisXil::VivadoStdOut);
                outputConnected = false;
            },
            Qt::AutoConnection);
    }
}

QString IPGenRunSynthesisXil::PllInputText(double refClockHz, bool versal)
{
    return QString::number(refClockHz / 1000000.0, 'f', versal ? 5 : 6);
}

QString IPGenRunSynthesisXil::RefClockPeriodText(double refClockHz)
{
    return QString::asprintf("%.3g", 1.0 / (refClockHz / 1000.0 / 1000.0 / 1000.0));
}

void IPGenRunSynthesisXil::VivadoStdOut(QString text)
{
    const QString work = WorkFolder();
    if (work.isEmpty())
        return;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.contains(work) || !line.toLower().contains(QLatin1String("runme.log")))
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        const QString path = (colon < 0 ? line : line.mid(colon + 1)).simplified();
        if (!runLogs.contains(path))
            runLogs << path;
    }
}

int IPGenRunSynthesisXil::FillTemplate(const QString& path, const QList<QPair<QByteArray, QString>>& values,
                                       int openCode, int writeCode)
{
    QByteArray text;
    if (!TakeTemplate(path, &text))
        return LogCode(openCode);
    for (const auto& value : values)
        text.replace(value.first, value.second.toUtf8());
    // Only the template's own "_x" goes: the folders may hold "_x" too.
    QString output = path;
    output.replace(output.lastIndexOf(QLatin1String("_x.")), 3, QLatin1String("."));
    if (!WriteFileAtomically(output, text))
        return LogCode(writeCode);
    return 0;
}

int IPGenRunSynthesisXil::FillPllScript()
{
    const CfgDBCoreInsertion* core = configuration->CoreInsertion();
    const bool versal = IsVersalFamily(core->LinkSettings()->Fpga().Family());
    const QString folder = WorkFolder() + QStringLiteral("/src/");
    const QString used = folder + (versal ? QStringLiteral("zri_pll_versal_x.tcl") : QStringLiteral("zri_pll_up_x.tcl"));
    QFile::remove(folder + (versal ? QStringLiteral("zri_pll_up_x.tcl") : QStringLiteral("zri_pll_versal_x.tcl")));
    const QList<QPair<QByteArray, QString>> values{
        {"<CLK_IN_FREQ>", PllInputText(core->LinkSettings()->RefClock().Frequency(), versal)},
        {"<PLL_FREQ_RANGE>", QString::number(core->CaptureUnits()->CrossTriggerClock().CrossTrigTimeRefPllRange)},
    };
    return FillTemplate(used, values, SynthPllOpenFailed, SynthPllWriteFailed);
}

int IPGenRunSynthesisXil::FillGenerationScript()
{
    const CfgDBCoreInsertion* core = configuration->CoreInsertion();
    const CfgDBLinkSettings* link = core->LinkSettings();
    const CfgDBCaptureUnits* units = core->CaptureUnits();
    const ZarDbgCfg switches(debugSwitchesFile);
    const unsigned threads = VivadoThreadCount();
    EmitLog(QStringLiteral("Setting maximum threads for synthesis to %1.").arg(threads), ZarLog::Info);
    const QList<QPair<QByteArray, QString>> values{
        {"<has_ip_type0>", core->IpType() == 0 ? QStringLiteral("1") : QStringLiteral("0")},
        {"<has_ip_type1>", core->IpType() == 1 ? QStringLiteral("1") : QStringLiteral("0")},
        {"<part>", link->Fpga().Part()},
        {"<family>", ZarTclWord(SynthFamilyWord(link->Fpga().Family()))},
        {"<transceiver_type>", ZarTclWord(link->Upstream().MGTType().toLower())},
        {"<gt_pll_type>", ZarTclWord(link->Upstream().PllName().toLower())},
        {"<ip_instance_name>", ZarTclWord(core->RunInsertion()->IpInstanceName())},
        {"<insert_mode>", ZarTclWord(configuration->Flow() == CfgDB::FlowRtl ? QStringLiteral("rtl") : QStringLiteral("netlist"))},
        {"<diagnostic_mode>", switches.DiagnosticMode() ? QStringLiteral("1") : QStringLiteral("0")},
        {"<keep_mark_debug>", switches.KeepMarkDebug() ? QStringLiteral("1") : QStringLiteral("0")},
        {"<txdiffctrl_vio>",
         link->Upstream().TxDiffCtrl().Advanced() && link->Upstream().InsertVio() ? QStringLiteral("1") : QStringLiteral("0")},
        {"<gt_refclk_period>", RefClockPeriodText(link->RefClock().Frequency())},
        {"<WithCrossTrigPll>", units->CrossTriggerClock().CrossTrigTimeRefPllBypass ? QStringLiteral("0") : QStringLiteral("1")},
        {"<WithCrossTrigCorr>", units->ClockGating() ? QStringLiteral("1") : QStringLiteral("0")},
        {"<maxThreads>", QString::number(threads)},
    };
    return FillTemplate(WorkFolder() + QStringLiteral("/src/generate_ip_x.tcl"), values, SynthScriptOpenFailed,
                        SynthScriptWriteFailed);
}

int IPGenRunSynthesisXil::Run(QString workFolder)
{
    SetWorkFolder(workFolder);
    runLogs.clear();
    if (!cancelled)
        Connect();
    StartItem(IpInsertItem::Synthesize);
    Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Running));
    int result = 0;
    if (!cancelled)
        FillPllScript();
    if (!cancelled) {
        FillGenerationScript();
        // A script that could not be written has logged why; the sourcing
        // then fails. The path is one Tcl word, so that no character of the
        // work folder (a brace in a temporary folder's name) means anything
        // to Tcl.
        QString reply;
        const QString script = workFolder + QStringLiteral("/src/generate_ip.tcl");
        result = shell->SendCmdWithTimeout(QStringLiteral("source ") + ZarTclWord(script), &reply, 0);
        if (result == 0 && reply.trimmed() != QLatin1String("0")) {
            ScanRunLogs();
            EmitLog(reply, ZarLog::Error);
            result = SynthGenerateFailed;
        }
    }
    if (result == 0 && !cancelled)
        result = CheckRunLogs();
    if (result == 0 && !cancelled) {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Done));
        FinishItem(FinishDone);
    } else {
        Q_EMIT ProgressUpdate(InsertionProgressState(IpInsertItem::Synthesize, InsertionProgressState::Failed));
        FinishItem(result != 0 ? FinishError : FinishCancelled);
    }
    return result;
}

void IPGenRunSynthesisXil::ScanRunLogs()
{
    QString entry;
    QDirIterator it(WorkFolder(), QStringList{QStringLiteral("runme.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.fileName().section(QLatin1Char('/'), -1) != QLatin1String("runme.log") ||
            !file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream stream(&file);
        QString line;
        while (stream.readLineInto(&line)) {
            if (line.startsWith(QLatin1String("ERROR:"))) {
                if (!entry.isEmpty())
                    EmitLog(entry, ZarLog::Error);
                entry = line;
            } else if (!entry.isEmpty()) {
                if (!entry.endsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char(' ')))
                    entry += QLatin1Char(' ');
                entry += line;
            } else {
                continue;
            }
            if (entry.endsWith(QLatin1Char('.'))) {
                EmitLog(entry, ZarLog::Error);
                entry.clear();
            }
        }
    }
    if (!entry.isEmpty())
        EmitLog(entry, ZarLog::Error);
}

int IPGenRunSynthesisXil::CheckRunLogs()
{
    int result = 0;
    QString collected;
    for (const QString& path : runLogs) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            LogCode(SynthLogOpenFailed);
            // An unreadable log fails the step like one with errors.
            result = SynthLogOpenFailed;
            continue;
        }
        QStringList errors;
        QStringList warnings;
        QTextStream stream(&file);
        QString line;
        while (stream.readLineInto(&line)) {
            if (!line.contains(QLatin1String("ERROR:"), Qt::CaseInsensitive))
                continue;
            if (line.contains(QLatin1String("Common 17-354"), Qt::CaseInsensitive) ||
                line.contains(QLatin1String("Common 17-356"), Qt::CaseInsensitive))
                warnings << SynthWithoutErrorTag(line).simplified();
            else
                errors << line.simplified();
        }
        if (!errors.isEmpty()) {
            const QString text = errors.join(QLatin1Char('\n'));
            if (!collected.contains(text))
                collected += (collected.isEmpty() ? QString() : QStringLiteral("\n")) + text;
            // An error in any log fails the step, whatever later logs say.
            result = SynthSynthesisFailed;
        } else if (!warnings.isEmpty()) {
            EmitLog(warnings.join(QLatin1Char('\n')), ZarLog::Warning);
        }
    }
    if (result != 0 && !collected.isEmpty())
        EmitLog(collected, ZarLog::Error);
    return result;
}
