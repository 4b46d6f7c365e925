#include "chCiCaptureCfg.h"

#include "CaptureUnit.h"
#include "CaptureUnits.h"

#include "transceiver/FrequencyText.h"

namespace {

// A plain context whose table its owner fills.
class TableContext : public ScriptCmdContext
{
public:
    explicit TableContext(const QString& name) : ScriptCmdContext(name, ScriptCmdTable::OtherVerbs::NotSupported) {}
    ScriptCmdTable& Entries() { return table; }
};

bool ReadBool(const QString& text, bool* ok)
{
    const QString value = text.trimmed().toLower();
    *ok = true;
    if (value == QLatin1String("1") || value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("0") || value == QLatin1String("false"))
        return false;
    *ok = false;
    return false;
}

void Refused(ScriptCmdReply& reply, const QString& property, const QString& value)
{
    reply.setError(-1, QStringLiteral("Invalid value \"%1\" for %2.").arg(value, property));
}

using IntSetter = std::function<int(int)>;
using IntGetter = std::function<int()>;
using BoolSetter = std::function<int(bool)>;
using BoolGetter = std::function<bool()>;

void IntProperty(ScriptCmdTable& table, const QString& name, IntGetter get, IntSetter set)
{
    table.Property(
        name, [get](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(get())); },
        [name, set](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = false;
            const int value = cmd.args().trimmed().toInt(&ok);
            if (!ok || set(value) != 0) {
                Refused(reply, name, cmd.args());
                return;
            }
            reply.setResult(QStringLiteral("Set %1 to %2.").arg(name).arg(value));
        });
}

void BoolProperty(ScriptCmdTable& table, const QString& name, BoolGetter get, BoolSetter set)
{
    table.Property(
        name,
        [get](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(get() ? QStringLiteral("1") : QStringLiteral("0")); },
        [name, set](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = false;
            const bool value = ReadBool(cmd.args(), &ok);
            if (!ok || set(value) != 0) {
                Refused(reply, name, cmd.args());
                return;
            }
            reply.setResult(QStringLiteral("Set %1 to %2.").arg(name, value ? QStringLiteral("1") : QStringLiteral("0")));
        });
}

}  // namespace

chCiCaptureCfg::chCiCaptureCfg(CaptureUnits* capturePage)
    : ScriptCmdContext(QStringLiteral("capture_configuration"), ScriptCmdTable::OtherVerbs::LeaveUnhandled),
      page(capturePage)
{
    table.Command(QStringLiteral("select"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        page->Select();
        reply.setResult(QStringLiteral("Selected capture configuration."));
    });
    IntProperty(
        table, QStringLiteral("ip_type"), [this] { return page->CurrentIpType(); },
        [this](int type) { return page->SetIpType(type); });

    auto* units = new TableContext(QStringLiteral("capture_units"));
    captureUnitsContext.reset(units);
    ScriptCmdTable& cross = units->Entries();
    BoolProperty(
        cross, QStringLiteral("cross_triggering"),
        [this] {
            bool enabled = false;
            page->GetCrossTriggering(enabled);
            return enabled;
        },
        [this](bool enabled) { return page->SetCrossTriggering(enabled); });
    cross.Property(
        QStringLiteral("cross_triggering_topology"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            QString topology;
            page->GetCrossTriggeringTopology(topology);
            reply.setResult(topology);
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (page->SetCrossTriggeringTopology(cmd.args().trimmed()) != 0) {
                Refused(reply, QStringLiteral("cross_triggering_topology"), cmd.args());
                return;
            }
            reply.setResult(QStringLiteral("Set cross_triggering_topology to %1.").arg(cmd.args().trimmed()));
        });
    cross.Property(
        QStringLiteral("cross_triggering_counter"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            quint64 hertz = 0;
            page->GetCrossTriggerCounter(hertz);
            reply.setResult(QString::number(hertz));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = false;
            const quint64 hertz = cmd.args().trimmed().toULongLong(&ok);
            if (!ok || page->SetCrossTriggerCounter(hertz) != 0) {
                Refused(reply, QStringLiteral("cross_triggering_counter"), cmd.args());
                return;
            }
            reply.setResult(QStringLiteral("Set cross_triggering_counter to %1 MHz.").arg(FormatMega(hertz)));
        });
    cross.WriteOnly(QStringLiteral("cross_triggering_gated_clock_support"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        bool ok = false;
        const bool value = ReadBool(cmd.args(), &ok);
        if (!ok) {
            Refused(reply, QStringLiteral("cross_triggering_gated_clock_support"), cmd.args());
            return;
        }
        page->SetGatedClockSupport(value);
        reply.setResult(QStringLiteral("Set cross_triggering_gated_clock_support to %1.")
                            .arg(value ? QStringLiteral("1") : QStringLiteral("0")));
    });
    AddContext(units);

    auto* unitContext = new TableContext(QStringLiteral("capture_unit"));
    captureUnitContext.reset(unitContext);
    ScriptCmdTable& unit = unitContext->Entries();
    CaptureUnit* unitPage = page->CaptureUnitPage();
    IntProperty(
        unit, QStringLiteral("event_counter_width"), [unitPage] { return unitPage->EventCounterWidth(); },
        [unitPage](int value) { return unitPage->SetEventCounterWidth(value); });
    BoolProperty(
        unit, QStringLiteral("storage_qualification"), [unitPage] { return unitPage->StorageQualificationEnabled(); },
        [unitPage](bool value) { return unitPage->SetStorageQualification(value); });
    IntProperty(
        unit, QStringLiteral("nr_of_pipes"), [unitPage] { return unitPage->NrOfPipes(); },
        [unitPage](int value) { return unitPage->SetNrOfPipes(value); });
    IntProperty(
        unit, QStringLiteral("fifo_depth"), [unitPage] { return unitPage->FifoDepth(); },
        [unitPage](int value) { return unitPage->SetFifoDepth(value); });
    IntProperty(
        unit, QStringLiteral("nr_of_data_groups"), [unitPage] { return unitPage->NrOfDataGroups(); },
        [unitPage](int value) { return unitPage->SetNrOfDataGroups(value); });
    IntProperty(
        unit, QStringLiteral("nr_of_data_probes"), [unitPage] { return unitPage->NrOfDataProbes(); },
        [unitPage](int value) { return unitPage->SetNrOfDataProbes(value); });
    IntProperty(
        unit, QStringLiteral("nr_of_data_only_probes"),
        [unitPage] {
            int count = 0;
            unitPage->NrOfDataOnlyProbes(count);
            return count;
        },
        [unitPage](int value) { return unitPage->SetNrOfDataOnlyProbes(value); });
    IntProperty(
        unit, QStringLiteral("nr_of_trigger_probes"),
        [unitPage] {
            int count = 0;
            unitPage->NrOfTriggerProbes(count);
            return count;
        },
        [unitPage](int value) { return unitPage->SetNrOfTriggerProbes(value); });
    BoolProperty(
        unit, QStringLiteral("data_input_resync"), [unitPage] { return unitPage->DataInputResync(); },
        [unitPage](bool value) { return unitPage->SetDataInputResync(value); });
    BoolProperty(
        unit, QStringLiteral("extended_sampling_frequency"), [unitPage] { return unitPage->ExtendedSamplingFrequency(); },
        [unitPage](bool value) { return unitPage->SetExtendedSamplingFrequency(value); });
    BoolProperty(
        unit, QStringLiteral("link_bandwith_optimization"), [unitPage] { return unitPage->LinkBandwidthOptimization(); },
        [unitPage](bool value) { return unitPage->SetLinkBandwidthOptimization(value); });
    unit.Property(
        QStringLiteral("sampling_clock"),
        [unitPage](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(unitPage->SamplingClock()); },
        [unitPage](ScriptCmd& cmd, ScriptCmdReply& reply) {
            unitPage->SetSamplingClock(cmd.args().trimmed());
            reply.setResult(QStringLiteral("Set sampling_clock to \"%1\".").arg(unitPage->SamplingClock()));
        });
    unit.Property(
        QStringLiteral("sampling_clock_frequency"),
        [unitPage](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(QString::number(unitPage->SamplingClockFrequency()));
        },
        [unitPage](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = false;
            const quint64 hertz = cmd.args().trimmed().toULongLong(&ok);
            if (!ok) {
                Refused(reply, QStringLiteral("sampling_clock_frequency"), cmd.args());
                return;
            }
            unitPage->SetSamplingClockFrequency(hertz);
            reply.setResult(QStringLiteral("Set sampling_clock_frequency to %1 MHz.").arg(FormatMega(hertz)));
        });
    AddContext(unitContext);
}

chCiCaptureCfg::~chCiCaptureCfg() = default;
