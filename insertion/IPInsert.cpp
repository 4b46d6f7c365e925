#include "IPInsert.h"

#include "VivadoIntf.h"

#include "common/ReturnMessages.h"
#include "common/ZarLog.h"
#include "common/ZarMsgBox.h"
#include "common/ZarProcess.h"
#include "config/CfgDB.h"
#include "config/CfgDBCaptureUnit.h"
#include "config/CfgDBCaptureUnits.h"
#include "config/CfgDBCoreInsertion.h"
#include "config/CfgDBDataGroup.h"
#include "config/CfgDBLinkSettings.h"
#include "config/CfgDBPerformanceMap.h"
#include "config/CfgDBRunInsertion.h"
#include "transceiver/FrequencyText.h"
#include "transceiver/Mgt.h"

#include <QRegularExpression>
#include <QDir>

namespace {

constexpr quint32 NoInstanceName = 0x8003041c;
constexpr quint32 NoOutputFolder = 0x8003041d;
constexpr quint32 OutputFolderMissing = 0x8003041e;
constexpr quint32 OutputFolderNotMade = 0x8003041f;
constexpr quint32 EmptyDataGroup = 0x80030510;
constexpr quint32 UpstreamError = 0x80030511;
constexpr quint32 DownstreamError = 0x80030512;
constexpr quint32 RefClockError = 0x80030513;
constexpr quint32 NoSamplingClock = 0x80030515;
constexpr quint32 NoUserClock = 0x8003051a;
constexpr quint32 BadBarrelShifter = 0x8003051b;
constexpr quint32 NoCrossTriggerClock = 0x8003051c;
constexpr quint32 CrossTriggerClockTooLow = 0x8003051d;

QString CodeText(quint32 code)
{
    return IpInsertBase::CatalogueText(int(code));
}

}  // namespace

IPInsert::IPInsert(QObject* parent) : IpInsertBase(parent) {}

IPInsert::~IPInsert() = default;

void IPInsert::SetConfiguration(CfgDB* cfg)
{
    configuration = cfg;
    if (!cfg) {
        linkSettings = nullptr;
        captureUnits = nullptr;
        upstream = nullptr;
        downstream = nullptr;
        runInsertion = nullptr;
        implementation = nullptr;
        return;
    }
    CfgDBCoreInsertion* core = cfg->CoreInsertion();
    linkSettings = core->LinkSettings();
    captureUnits = core->CaptureUnits();
    upstream = &linkSettings->Upstream();
    downstream = &linkSettings->Downstream();
    runInsertion = core->RunInsertion();
    implementation = &runInsertion->Implementation();
}

quint32 IPInsert::Fail(const QString& lines, quint32 code)
{
    EmitLog(lines + QLatin1Char('\n') + CodeText(code), ZarLog::Error, true);
    return code;
}

quint32 IPInsert::Check()
{
    if (cancelled)
        return 0;
    quint32 code = CheckInstanceName();
    if (code == 0)
        code = CheckOutputFolder();
    if (code != 0)
        return code;

    using CheckFn = quint32 (IPInsert::*)();
    const CheckFn first[] = {&IPInsert::CheckUpstreamLink, &IPInsert::CheckDownstreamLink, &IPInsert::CheckRefClock,
                             &IPInsert::CheckUserClocks};
    for (const CheckFn check : first) {
        code = (this->*check)();
        if (code != 0)
            return code;
    }
    code = CheckCaptureUnits(false);
    if (code != 0)
        return code;
    return CheckCrossTrigger();
}

quint32 IPInsert::CheckInstanceName()
{
    if (!runInsertion->IpInstanceName().isEmpty())
        return 0;
    ZarMsgBox::critical(nullptr, QStringLiteral("No Instance Name Specified."),
                        QStringLiteral("No %1 instance name defined.\n").arg(QStringLiteral("Zarnith IP")) +
                            QStringLiteral("Please specify an instance name before generaring and IP."),
                        QMessageBox::Ok);
    return NoInstanceName;
}

quint32 IPInsert::CheckOutputFolder()
{
    if (configuration->Flow() == CfgDB::FlowNetlist)
        return 0;
    const QString path = runInsertion->OutputFolderPath();
    if (path.isEmpty()) {
        ZarMsgBox::critical(nullptr, QStringLiteral("No Output Folder Specified."),
                            QStringLiteral("No output folder defined.\n") +
                                QStringLiteral("Please select an output folder before generaring and IP."),
                            QMessageBox::Ok);
        return NoOutputFolder;
    }
    if (QDir(path).exists())
        return 0;
    const auto answer =
        ZarMsgBox::question(nullptr, QStringLiteral("Output Folder Doesn't Exist."),
                            QStringLiteral("Output folder \"%1\" doesn't exist.\n\n").arg(path) +
                                QStringLiteral("Press Yes to create the folder and continue.\n") +
                                QStringLiteral("Press No to abort."),
                            QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return OutputFolderMissing;
    if (!ZarDir::MakePath(path)) {
        ZarMsgBox::question(nullptr, QString(), QStringLiteral("Failed to create output folder."), QMessageBox::Ok);
        return OutputFolderNotMade;
    }
    return 0;
}

quint32 IPInsert::CheckUpstreamLink()
{
    if (upstream->NrOfEnabledMgts() != 0)
        return 0;
    return Fail(QStringLiteral("No transceiver selected for the upstream link.\n"
                               "Please select at least one transceiver.\n"),
                UpstreamError);
}

quint32 IPInsert::CheckDownstreamLink()
{
    if (downstream->LinkType() != 1 || downstream->NrOfEnabledLanes() != 0)
        return 0;
    return Fail(QStringLiteral("No transceiver selected for the downstream link.\n"
                               "Please select one transceiver.\n"),
                DownstreamError);
}

quint32 IPInsert::CheckRefClock()
{
    quint64 lowest = 0;
    quint64 highest = 0;
    MgtXil::Instances().ip->RefClockRange(&lowest, &highest);
    const double frequency = linkSettings->RefClock().Frequency();
    if (double(lowest) <= frequency && frequency <= double(highest))
        return 0;
    return Fail(QStringLiteral("Invalid reference clock configuration.\n"
                               "Please review the link configuration page to solve the problem.\n"),
                RefClockError);
}

quint32 IPInsert::CheckUserClocks()
{
    quint32 code = 0;
    for (int i = 0; i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        if (unit->SamplingFrequency() != 0)
            continue;
        code = Fail(QStringLiteral("User clock frequency not defined for capture unit '%1'.").arg(unit->DisplayName()),
                    NoUserClock);
    }
    return code;
}

quint32 IPInsert::CheckCaptureUnits(bool probesOnly)
{
    const int count = captureUnits->Count();
    if (!probesOnly && configuration->Flow() == CfgDB::FlowNetlist) {
        QString lines;
        for (int i = 0; i < count; ++i) {
            const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
            if (unit->SamplingClock().isEmpty())
                lines += QStringLiteral("Capture unit \"%1\"").arg(unit->DisplayName()) +
                         QStringLiteral(" has no sampling clock defined.\n");
        }
        if (!lines.isEmpty())
            return Fail(lines, NoSamplingClock);
    }

    if (!probesOnly) {
        for (int i = 0; i < count; ++i) {
            CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
            unit->ComputePerformance(quint32(upstream->NrOfEnabledMgts()), linkSettings->RefClock().LineRate(),
                                     quint32(unit->MaxDataGroupDataWidth()), unit->SamplingFrequency());
            if (!unit->LinkBandwidthOptimization())
                continue;
            const CfgDBPerformanceMode mode{unit->LinkBandwidthOptimization(), unit->ExtendedSamplingFrequency()};
            if (PerformanceMaxUserClock(unit->PerformanceMap(), mode) == 0) {
                return Fail(QStringLiteral("Capture unit \"%1\"").arg(unit->DisplayName()) +
                                QStringLiteral(" has an invalid extended sampling frequency configuration.\n"
                                               "Opening the 'Capture Configuration' page will automatically select "
                                               "a valid configuration.\n"),
                            BadBarrelShifter);
            }
        }
    }

    QString lines;
    for (int i = 0; i < count; ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        for (int g = 0; g < unit->NrOfDataGroups(); ++g) {
            const CfgDBDataGroup* group = unit->DataGroupAt(g);
            if (group->CountDataWidth() != 0)
                continue;
            lines += QStringLiteral("Data group \"%1\"").arg(group->DisplayName()) +
                     QStringLiteral(" in capture unit \"%1\"").arg(unit->DisplayName()) +
                     QStringLiteral(" doesn't contain any probe.\n");
        }
    }
    if (!lines.isEmpty())
        return Fail(lines, EmptyDataGroup);
    return 0;
}

quint32 IPInsert::CheckCrossTrigger()
{
    if (!captureUnits->CrossTriggeringEnabled())
        return 0;
    const quint64 clock = captureUnits->Clock();
    if (clock == 0) {
        EmitLog(QStringLiteral("The cross-triggering counter frequency is not defined.\n"
                               "Select a valid counter frequency or disable the cross-triggering feature.") +
                    QLatin1Char('\n') + ReturnMessages::Instance()->MessageId(NoCrossTriggerClock),
                ZarLog::Error, true);
        return NoCrossTriggerClock;
    }
    for (int i = 0; i < captureUnits->Count(); ++i) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(i);
        if (unit->SamplingFrequency() <= clock)
            continue;
        EmitLog(QStringLiteral("The cross-triggering counter frequency (%1MHz) is lower than the sampling frequency "
                               "(%2MHz) of capture unit %3.")
                        .arg(FormatMega(clock), FormatMega(unit->SamplingFrequency()), QString::number(i)) +
                    QLatin1Char('\n') + ReturnMessages::Instance()->MessageId(CrossTriggerClockTooLow),
                ZarLog::Error, true);
        return CrossTriggerClockTooLow;
    }
    return 0;
}

QList<ProbeNetConnection> IPInsert::ProbeConnections() const
{
    static const QString TriggerPin = QStringLiteral("cu%1_dg%2_Trig[%3]");
    static const QString DataPin = QStringLiteral("cu%1_dg%2_Data[%3]");

    QList<ProbeNetConnection> connections;
    for (int u = 0; u < captureUnits->Count(); ++u) {
        const CfgDBCaptureUnit* unit = captureUnits->CaptureUnitAt(u);
        const int largestTriggerWidth = unit->MaxDataGroupTriggerWidth();
        for (int g = 0; g < unit->NrOfDataGroups(); ++g) {
            const QList<CfgDBCaptureUnitSignal*> signalList = unit->DataGroupAt(g)->Signals();
            int bit = 0;
            for (const CfgDBCaptureUnitSignal* signal : signalList) {
                if (!signal->Trigger() || !signal->Probe())
                    continue;
                QStringList names;
                ExpandBus(signal->Probe()->Name(), signal->ProbeWidth(), names);
                for (const QString& name : qAsConst(names))
                    connections.append({name, QString(), ProbePinName(TriggerPin, u, g, bit++)});
            }
            bool fillingTrigger = true;
            for (const CfgDBCaptureUnitSignal* signal : signalList) {
                if (!signal->IsDataOnly() || !signal->Probe())
                    continue;
                QStringList names;
                ExpandBus(signal->Probe()->Name(), signal->ProbeWidth(), names);
                for (const QString& name : qAsConst(names)) {
                    if (fillingTrigger && bit >= largestTriggerWidth) {
                        fillingTrigger = false;
                        bit = 0;
                    }
                    if (fillingTrigger)
                        connections.append({name, QString(), ProbePinName(TriggerPin, u, g, bit)});
                    else
                        connections.append({name, ProbePinName(DataPin, u, g, bit), QString()});
                    ++bit;
                }
            }
        }
    }
    return connections;
}

bool IPInsert::ExpandBus(const QString& name, int width, QStringList& bits)
{
    bits.clear();
    if (width <= 0)
        return width == 0;
    if (width == 1) {
        bits << name;
        return true;
    }
    const int open = name.lastIndexOf(QLatin1Char('['));
    const QString base = open < 0 ? name : name.left(open);
    const int close = name.lastIndexOf(QLatin1Char(']'));
    const int dots = name.lastIndexOf(QStringLiteral(".."));
    bool okA = false;
    bool okB = false;
    qint64 a = 0;
    qint64 b = 0;
    if (open >= 0 && dots > open && close > dots) {
        a = name.mid(open + 1, dots - open - 1).toLongLong(&okA);
        b = name.mid(dots + 2, close - dots - 2).toLongLong(&okB);
    }
    if (!okA || !okB) {
        // No range to read: the bits of the name itself, from 0.
        for (int i = 0; i < width; ++i)
            bits << QStringLiteral("%1[%2]").arg(name).arg(i);
        return false;
    }
    const qint64 step = b < a ? 1 : -1;
    for (qint64 index = b; bits.size() < width; index += step) {
        bits << QStringLiteral("%1[%2]").arg(base).arg(index);
        if (index == a)
            break;
    }
    return bits.size() == width;
}

QString IPInsert::ProbePinName(const QString& format, int unit, int group, int bit) const
{
    return QStringLiteral("%1/").arg(runInsertion->CoreInstanceName()) + format.arg(unit).arg(group).arg(bit);
}

QString IPInsert::VivadoErrorText(quint32 code, const QString& reply)
{
    return QStringLiteral("%1\n\n").arg(CodeText(code)) +
           QStringLiteral("%1 returned error:\n%2\n").arg(QStringLiteral("Vivado"), VivadoReplyLines(reply));
}

QString IPInsert::VivadoReplyLines(const QString& reply)
{
    // "CRITICAL WARNING:" is one tag: no break before its "WARNING:".
    static const QRegularExpression tag(
        QStringLiteral("(?<!CRITICAL )\\b(?:CRITICAL WARNING|ERROR|WARNING|INFO):"));
    QString text;
    int from = 0;
    QRegularExpressionMatchIterator it = tag.globalMatch(reply);
    while (it.hasNext()) {
        const int at = it.next().capturedStart();
        if (at == 0)
            continue;
        QString before = reply.mid(from, at - from);
        // Only where the tag does not start a line already.
        if (!before.endsWith(QLatin1Char('\n'))) {
            while (before.endsWith(QLatin1Char(' ')) || before.endsWith(QLatin1Char('\t')))
                before.chop(1);
            before += QLatin1Char('\n');
        }
        text += before;
        from = at;
    }
    return text + reply.mid(from);
}

void AttachVivadoLog(IpInsertBase* step, VivadoIntf** held, VivadoIntf* intf)
{
    if (*held)
        QObject::disconnect(*held, nullptr, step, nullptr);
    *held = intf;
    if (intf)
        QObject::connect(intf, &VivadoIntf::Log, step, [step](QString text, quint32 type, bool msgBox) {
            Q_EMIT step->Log(text, ZarLog::MessageType(type), msgBox);
        });
}
