#include "IPConstraints.h"

#include "IPInsert.h"
#include "RefClockSharing.h"
#include "VivadoIntf.h"

#include "common/ZarTclWord.h"
#include "ipgen/WrapperFiles.h"

#include "config/CfgDB.h"
#include "config/Fpga.h"
#include "config/FpgaDb.h"
#include "config/FpgaFamily.h"
#include "config/FpgaFamilyRules.h"
#include "config/FpgaPin.h"

#include <QFile>
#include <QMap>
#include <QTextStream>

namespace {

constexpr quint32 PinoutOpenFailed = 0x80030505;
constexpr quint32 PinoutReadFailed = 0x80030506;
constexpr quint32 WrapperXdcReadFailed = 0x8003050a;
constexpr int ConstraintsItem = 23;

}  // namespace

IPConstraints::IPConstraints(QObject* parent) : IpInsertBase(parent) {}

IPConstraints::~IPConstraints()
{
    ReleaseFile();
}

void IPConstraints::SetConfiguration(CfgDB* root)
{
    configuration = root;
    CfgDBCoreInsertion* core = root ? root->CoreInsertion() : nullptr;
    captureUnits = core ? core->CaptureUnits() : nullptr;
    linkSettings = core ? core->LinkSettings() : nullptr;
    runInsertion = core ? core->RunInsertion() : nullptr;
}

void IPConstraints::SetVivado(VivadoIntf* intf)
{
    AttachVivadoLog(this, &vivado, intf);
}

quint32 IPConstraints::CheckNames()
{
    QStringList bad;
    if (!WrapperFiles::IsPlainInstanceName(runInsertion->IpInstanceName()))
        bad << QStringLiteral("instance name \"%1\"").arg(runInsertion->IpInstanceName());
    const CfgDBDownstream& downstream = linkSettings->Downstream();
    if (downstream.LinkType() == 0) {
        if (!WrapperFiles::IsSafeDesignName(downstream.SclPin()))
            bad << QStringLiteral("SCL pin \"%1\"").arg(downstream.SclPin());
        if (!WrapperFiles::IsSafeDesignName(downstream.SdaPin()))
            bad << QStringLiteral("SDA pin \"%1\"").arg(downstream.SdaPin());
    }
    if (bad.isEmpty())
        return 0;
    EmitLog(QStringLiteral("Cannot write constraints for the %1: an instance name takes letters, digits and "
                           "underscores only, a pin name no brace, backslash, quote, blank or line break.")
                .arg(bad.join(QStringLiteral(", "))),
            ZarLog::Error, true);
    return PinoutOpenFailed;
}

quint32 IPConstraints::OpenFile()
{
    ReleaseFile();
    const QString folder = outputFolder.isEmpty() ? WorkFolder() : outputFolder;
    pinoutPath = QStringLiteral("%1/%2_%3").arg(folder, runInsertion->WrapperName(), QStringLiteral("pinout.xdc"));
    file = std::make_unique<QFile>(pinoutPath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        file.reset();
        return quint32(LogCode(int(PinoutOpenFailed), ZarLog::Error, true));
    }
    stream = std::make_unique<QTextStream>(file.get());
    return 0;
}

void IPConstraints::CloseFile()
{
    if (stream)
        stream->flush();
    if (file)
        file->close();
}

void IPConstraints::ReleaseFile()
{
    CloseFile();
    stream.reset();
    file.reset();
}

QList<FpgaPinMgt*> IPConstraints::BankMgtPins(const QString& bank) const
{
    const CfgDBFpga& fpga = linkSettings->Fpga();
    if (FpgaFamily* family = FpgaDb::Instance()->FindFamily(fpga.Family()))
        if (Fpga* part = family->FindPart(fpga.Part(), false))
            return part->BankMgtPins(bank);
    return {};
}

quint32 IPConstraints::WriteI2cConstraints()
{
    if (!stream || linkSettings->Downstream().LinkType() != 0)
        return 0;
    const CfgDBDownstream& downstream = linkSettings->Downstream();
    const QString core = runInsertion->CoreInstanceName();
    QTextStream& out = *stream;
    out << "\n#\n" << "# I2C bus\n" << "#\n";
    const QString scl = QStringLiteral("%1_%2").arg(core, QStringLiteral("SCL"));
    out << PackagePinLine(downstream.SclPin(), scl) << IoStandardLine(scl, IoStandardName(downstream.SclType()));
    const QString sda = QStringLiteral("%1_%2").arg(core, QStringLiteral("SDA"));
    out << PackagePinLine(downstream.SdaPin(), sda) << IoStandardLine(sda, IoStandardName(downstream.SdaType()));
    return 0;
}

quint32 IPConstraints::WriteTransceiverConstraints(bool withClock)
{
    if (!stream)
        return 0;
    QTextStream& out = *stream;
    const QString core = runInsertion->CoreInstanceName();
    const CfgDBUpstream& upstream = linkSettings->Upstream();
    const CfgDBDownstream& downstream = linkSettings->Downstream();
    const QString family = linkSettings->Fpga().Family();
    const bool rtl = configuration->Flow() == CfgDB::FlowRtl;

    out << "\n#\n" << "# MGT data\n" << "#\n";
    QMap<int, int> portIndex;
    for (const FpgaPinMgt* pin : BankMgtPins(upstream.Bank())) {
        const int channel = pin->MgtPinIndex();
        const int type = pin->MgtPinType();
        if ((type != 0 && type != 1) || !upstream.MgtEnabled(channel))
            continue;
        if (!portIndex.contains(channel))
            portIndex.insert(channel, portIndex.size());
        const QString polarity = pin->Polarity() == 0 ? QStringLiteral("p") : QStringLiteral("n");
        QString port;
        if (type == 1) {
            if (downstream.LinkType() != 0) {
                if (!downstream.LaneEnabled(channel))
                    continue;
            } else if (rtl || IsVersalFamily(family) || portIndex.value(channel) != 0) {
                // The I2C link's core has one receive pair: that of the
                // first enabled channel.
                continue;
            }
            port = QStringLiteral("%1_%2_%3").arg(core, QStringLiteral("gt_RX"), polarity);
        } else {
            port = QStringLiteral("%1_%2_%3_%4").arg(core, QStringLiteral("gt_TX")).arg(portIndex.value(channel)).arg(polarity);
        }
        out << PackagePinLine(pin->Location(), port);
        ExtraPinLines(out, port);
    }

    if (withClock) {
        out << "\n#\n" << "# MGT clock\n" << "#\n";
        const CfgDBRefClock& refClock = linkSettings->RefClock();
        const double period = 1.0 / (refClock.Frequency() / 1000.0 / 1000.0 / 1000.0);
        const QString periodText = QString::number(period, 'g', 4);
        for (const FpgaPinMgt* pin : BankMgtPins(refClock.Bank())) {
            if (pin->MgtPinType() != 2 || pin->MgtPinIndex() != int(refClock.RefClock()))
                continue;
            const QString polarity = pin->Polarity() == 0 ? QStringLiteral("p") : QStringLiteral("n");
            const QString port = QStringLiteral("%1_%2_%3").arg(core, QStringLiteral("gt_RefClk"), polarity);
            out << PackagePinLine(pin->Location(), port);
            ClockLine(out, port, periodText);
        }
    }
    if (!rtl && !IsVersalFamily(family))
        out << "\n" << "return 0\n";
    out << "\n";
    return 0;
}

quint32 IPConstraints::ReadPinout(QString* error)
{
    if (stream)
        stream->flush();
    if (!vivado)
        return PinoutReadFailed;
    QString reply;
    const int code = vivado->SendCmd(QStringLiteral("read_xdc -no_add %1").arg(ZarTclWord(pinoutPath)),
                                     &reply);
    if (code == 0)
        return 0;
    if (error)
        *error = vivado->LastReply();
    return quint32(code);
}

quint32 IPConstraints::WriteConstraints()
{
    quint32 code = CheckNames();
    if (code == 0)
        code = OpenFile();
    if (code != 0)
        return code;
    WriteI2cConstraints();
    WriteTransceiverConstraints(true);
    if (configuration->Flow() == CfgDB::FlowNetlist) {
        QString error;
        if (ReadPinout(&error) != 0)
            code = PinoutReadFailed;
    }
    ReleaseFile();
    return code;
}

quint32 IPConstraints::Run()
{
    StartItem(ConstraintsItem);
    EmitLog(QStringLiteral("Generating constraints..."), ZarLog::Info, false);
    Q_EMIT ProgressUpdate(InsertionProgressState(ConstraintsItem, InsertionProgressState::Running));
    quint32 code = WriteConstraints();
    if (code == 0)
        code = ReadWrapperConstraints();
    if (code == 0) {
        Q_EMIT ProgressUpdate(InsertionProgressState(ConstraintsItem, InsertionProgressState::Done));
        FinishItem(FinishDone);
        return 0;
    }
    Q_EMIT ProgressUpdate(InsertionProgressState(ConstraintsItem, InsertionProgressState::Failed));
    if (configuration->Flow() == CfgDB::FlowNetlist && vivado && (code == PinoutReadFailed || code == WrapperXdcReadFailed))
        EmitLog(IPInsert::VivadoErrorText(code, vivado->LastReply()), ZarLog::Error, true);
    else if (code != PinoutOpenFailed)  // the open failure and the name check log their own text
        LogCode(int(code), ZarLog::Error, true);
    FinishItem(FinishError);
    return code;
}

void IPConstraints::ClockLine(QTextStream& stream, const QString& port, const QString& period)
{
    Q_UNUSED(stream)
    Q_UNUSED(port)
    Q_UNUSED(period)
}

void IPConstraints::ExtraPinLines(QTextStream& stream, const QString& port)
{
    Q_UNUSED(stream)
    Q_UNUSED(port)
}

// ---------------------------------------------------------------------------

IPConstraintsXil::IPConstraintsXil(QObject* parent) : IPConstraints(parent) {}

quint32 IPConstraintsXil::Run()
{
    RefClockSharing sharing(linkSettings, runInsertion, FpgaDb::Instance(), vivado, this);
    refClockShared = sharing.IsShared();
    return IPConstraints::Run();
}

quint32 IPConstraintsXil::ReadWrapperXdc(QString* error)
{
    if (!vivado)
        return WrapperXdcReadFailed;
    const QString xdc = QStringLiteral("%1/%2.xdc").arg(WorkFolder(), runInsertion->WrapperName());
    QString reply;
    const int code = vivado->SendCmd(QStringLiteral("read_xdc -no_add -cells %1 %2")
                                         .arg(ZarTclWord(runInsertion->CoreInstanceName()),
                                              ZarTclWord(xdc)),
                                     &reply);
    if (code == 0)
        return 0;
    if (error)
        *error = vivado->LastReply();
    return quint32(code);
}

quint32 IPConstraintsXil::ReadWrapperConstraints()
{
    if (configuration->Flow() == CfgDB::FlowRtl)
        return 0;
    QString error;
    return ReadWrapperXdc(&error) == 0 ? 0 : WrapperXdcReadFailed;
}

quint32 IPConstraintsXil::WriteTransceiverConstraints(bool withClock)
{
    Q_UNUSED(withClock)
    return IPConstraints::WriteTransceiverConstraints(!refClockShared);
}

QString IPConstraintsXil::PackagePinLine(const QString& pin, const QString& port) const
{
    return QStringLiteral("set_property PACKAGE_PIN %1 [get_ports %2]\n").arg(pin, port);
}

QString IPConstraintsXil::IoStandardLine(const QString& port, const QString& standard) const
{
    return QStringLiteral("set_property IOSTANDARD %1 [get_ports %2]\n").arg(standard, port);
}

void IPConstraintsXil::ClockLine(QTextStream& stream, const QString& port, const QString& period)
{
    if (!port.contains(QLatin1String("gt_RefClk_p")))
        return;
    const bool versal = IsVersalFamily(linkSettings->Fpga().Family());
    const bool rtl = configuration->Flow() == CfgDB::FlowRtl;
    if (!versal && !rtl && linkSettings->RefClock().RefClockShared())
        return;
    QString name = port;
    name.replace(QLatin1String("gt_RefClk_p"), QLatin1String("refclk"));
    stream << QStringLiteral("create_clock -period %1 -name %2 [get_ports %3]\n").arg(period, name, port);
}
