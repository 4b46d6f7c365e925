#include "chDdCaptureSettings.h"

#include "CaptureRanges.h"
#include "CaptureSettingsWidget.h"

#include "common/AppKeys.h"
#include "common/AppState.h"
#include "common/ScriptCmdExtensions.h"

#include <QRegularExpression>

namespace {

// A group of properties below capture_control (data, trigger, status,
// auto_export); names it does not know stay unhandled.
class CaptureControlGroup : public ScriptCmdContext
{
public:
    explicit CaptureControlGroup(const QString& name)
        : ScriptCmdContext(name, ScriptCmdTable::OtherVerbs::LeaveUnhandled)
    {
    }
    ScriptCmdTable& Entries() { return table; }
};

const QString CcTrueText = QStringLiteral("true");
const QString CcFalseText = QStringLiteral("false");

QString CcFlagText(bool flag)
{
    return flag ? CcTrueText : CcFalseText;
}

// Only the exact texts "true" and "false" are flags.
bool CcReadFlag(const QString& text, bool& flag)
{
    if (text == CcTrueText)
        flag = true;
    else if (text == CcFalseText)
        flag = false;
    else
        return false;
    return true;
}

// Numbers are unsigned decimal; a text that is no number reads as 0 and the
// panel's own checks decide what remains.
quint64 CcReadNumber(const QString& text)
{
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    return ok ? value : 0;
}

// A flag property whose set is refused, with the usage text, for anything
// but "true" and "false", and with the reason refusal gives (when it gives
// one) for a flag the capture unit cannot hold.
void CcFlagProperty(ScriptCmdTable& table, const QString& name, std::function<bool()> get,
                  std::function<void(bool)> set, const QString& reply,
                  std::function<QString(bool)> refusal = {})
{
    table.Property(
        name, [get](ScriptCmd&, ScriptCmdReply& r) { r.setResult(CcFlagText(get())); },
        [name, set, reply, refusal](ScriptCmd& cmd, ScriptCmdReply& r) {
            bool flag = false;
            if (!CcReadFlag(cmd.args(), flag)) {
                r.setError(-1, QStringLiteral("Command %1 accepts two paramaters: true or false.").arg(name));
                return;
            }
            const QString why = refusal ? refusal(flag) : QString();
            if (!why.isEmpty()) {
                r.setError(-1, why);
                return;
            }
            set(flag);
            r.setResult(reply.arg(cmd.args()));
        });
}

// A box whose entries scripts name: the get answers the current entry's
// name (empty for an entry without one), the set selects the entry of that
// name.
void CcChoiceProperty(ScriptCmdTable& table, const QString& name, const QStringList& names, std::function<int()> get,
                      std::function<int(int)> set, const QString& done, const QString& usage,
                      const QString& unavailable)
{
    table.Property(
        name,
        [names, get](ScriptCmd&, ScriptCmdReply& r) {
            const int index = get();
            r.setResult(index >= 0 && index < names.size() ? names.at(index) : QString());
        },
        [names, set, done, usage, unavailable](ScriptCmd& cmd, ScriptCmdReply& r) {
            const int index = names.indexOf(cmd.args());
            if (index < 0) {
                r.setError(-1, usage);
                return;
            }
            if (set(index) != 0) {
                r.setError(-1, unavailable.arg(cmd.args()));
                return;
            }
            r.setResult(done.arg(cmd.args()));
        });
}

// Names of the entries of a box, in box order.
const QStringList CcTransferModes{QStringLiteral("burst"), QStringLiteral("stream")};
const QStringList CcFileFormats{QStringLiteral("comma_separated"), QStringLiteral("comma_separated_value_transitions_only"),
                              QStringLiteral("vcd_format"), QStringLiteral("raw")};
const QStringList CcRadixes{QStringLiteral("binary"), QStringLiteral("hexadecimal"), QStringLiteral("unsigned"),
                          QStringLiteral("signed_twos_complement"), QStringLiteral("signed_sign_bit")};

}  // namespace

chDdCaptureSettings::chDdCaptureSettings(CaptureSettingsWidget* settingsPanel)
    : ScriptCmdContext(QStringLiteral("capture_control"), ScriptCmdTable::OtherVerbs::LeaveUnhandled),
      panel(settingsPanel)
{
    AddActions();
    AddDataProperties();
    AddTriggerProperties();
    AddStatusProperties();
    AddAutoExportProperties();
}

chDdCaptureSettings::~chDdCaptureSettings() = default;

CaptureRangeRecord chDdCaptureSettings::RangeRecord(const CaptureRangesReply& reply)
{
    CaptureRangeRecord record;
    record.nrOfCapturesMin = reply.nrOfCapturesRange.first;
    record.nrOfCapturesMax = reply.nrOfCapturesRange.second;
    record.nrOfCaptures = reply.nrOfCaptures;
    record.samplesPerCaptureMin = reply.samplesPerCaptureRange.first;
    record.samplesPerCaptureMax = reply.samplesPerCaptureRange.second;
    record.samplesPerCaptureList = reply.samplesPerCaptureList;
    record.samplesPerCapture = reply.samplesPerCapture;
    record.triggerPositionMin = reply.triggerPositionRange.first;
    record.triggerPositionMax = reply.triggerPositionRange.second;
    record.triggerPosition = reply.triggerPosition;
    return record;
}

QString chDdCaptureSettings::PlainText(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = markup;
    return text.remove(tag);
}

bool chDdCaptureSettings::IpConnected(ScriptCmdReply& reply)
{
    if (AppState::Instance()->value(AppKey::IpValidId, false).toBool())
        return true;
    reply.setError(-1, QStringLiteral("%1 is not connected.").arg(QStringLiteral("Zarnith IP")));
    return false;
}

void chDdCaptureSettings::AddActions()
{
    table.Command(QStringLiteral("configure"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        if (!IpConnected(reply))
            return;
        // Without probes the panel shows its warning and sends nothing: the
        // script is refused with that warning. What the unit refused (or a
        // link that failed on the way) is a failure with the reason, never
        // "configured".
        QString refusal;
        if (panel->ScriptConfigure(&refusal) != 0) {
            reply.setError(-1, refusal.isEmpty() ? QStringLiteral("Failed to configure capture.") : refusal);
            return;
        }
        reply.setResult(QStringLiteral("Configured capture."));
    });
    auto start = [this](bool immediate) {
        return [this, immediate](ScriptCmd&, ScriptCmdReply& reply) {
            if (!IpConnected(reply))
                return;
            // The panel waits (user input held back) for the run's first
            // progress report; a time-out is logged there, the capture may
            // still be starting.
            QString refusal;
            const int res = immediate ? panel->ScriptImmediateRun(&refusal) : panel->ScriptTriggerRun(&refusal);
            if (res == CaptureSettingsWidget::UnitRefused || res == CaptureSettingsWidget::NoProbes) {
                reply.setError(-1, refusal.isEmpty() ? QStringLiteral("Failed to start capture.") : refusal);
                return;
            }
            if (res != 0) {
                reply.setError(-1, QStringLiteral("Failed to start capture because a capture is already running."));
                return;
            }
            reply.setResult(QStringLiteral("Started capture."));
        };
    };
    table.Command(QStringLiteral("start"), start(false));
    table.Command(QStringLiteral("single"), start(true));
    table.Command(QStringLiteral("stop"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        if (!IpConnected(reply))
            return;
        if (panel->ScriptStop() != 0) {
            reply.setError(-1, QStringLiteral("Failed to stop capture."));
            return;
        }
        reply.setResult(QStringLiteral("Stopped capture."));
    });
    table.Command(QStringLiteral("download_data"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        if (!IpConnected(reply))
            return;
        if (panel->ScriptDownloadData() != 0) {
            reply.setError(-1, QStringLiteral("Failed to download data: no capture is waiting for a manual "
                                              "download."));
            return;
        }
        reply.setResult(QStringLiteral("Started data download."));
    });
    table.Command(QStringLiteral("get_capture_range"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        auto* range = qobject_cast<SceGetCaptureRange*>(cmd.extension());
        if (!range) {
            // A Tcl caller has no record to receive the ranges.
            reply.setError(-1, QStringLiteral("get_capture_range needs a capture range record from the caller."));
            return;
        }
        *range = RangeRecord(panel->CaptureRanges());
    });
}

void chDdCaptureSettings::AddDataProperties()
{
    auto* group = new CaptureControlGroup(QStringLiteral("data"));
    data.reset(group);
    ScriptCmdTable& entries = group->Entries();
    entries.Property(
        QStringLiteral("transfer_mode"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(panel->TransferModeIndex() == 0 ? CcTransferModes.at(0) : CcTransferModes.at(1));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            // Case-sensitive, as every name of this context.
            const int index = CcTransferModes.indexOf(cmd.args());
            if (index < 0) {
                reply.setError(-1, QStringLiteral("Command transfer_mode accepts two paramaters: burst or stream."));
                return;
            }
            panel->SetTransferModeIndex(index);
            reply.setResult(QStringLiteral("Set transfer mode to %1.").arg(cmd.args()));
        });
    entries.Property(
        QStringLiteral("number_of_captures"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(panel->NumberOfSegments())); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const quint64 value = CcReadNumber(cmd.args());
            panel->SetNumberOfSegments(value);
            reply.setResult(QStringLiteral("Set number of captures to %1.").arg(value));
        });
    entries.Property(
        QStringLiteral("samples_per_capture"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(panel->SamplesPerSegment())); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const quint64 value = CcReadNumber(cmd.args());
            if (panel->SetSamplesPerSegment(value) != 0) {
                reply.setError(-1, QStringLiteral("Failed to set samples per capture to %1.").arg(value));
                return;
            }
            reply.setResult(QStringLiteral("Set samples per capture to %1.").arg(value));
        });
    CcFlagProperty(
        entries, QStringLiteral("manual_data_download"), [this] { return panel->ManualDataDownload(); },
        [this](bool flag) { panel->SetManualDataDownload(flag); }, QStringLiteral("Manual data download : %1."));
    CcFlagProperty(
        entries, QStringLiteral("disable_wave_encoding"), [this] { return panel->WaveEncodingDisabled(); },
        [this](bool flag) { panel->SetWaveEncodingDisabled(flag); }, QStringLiteral("Disable wave encoding : %1."));
    AddContext(group);
}

void chDdCaptureSettings::AddTriggerProperties()
{
    auto* group = new CaptureControlGroup(QStringLiteral("trigger"));
    trigger.reset(group);
    ScriptCmdTable& entries = group->Entries();
    entries.Property(
        QStringLiteral("trigger_position"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(panel->TriggerPosition())); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const quint64 value = CcReadNumber(cmd.args());
            panel->SetTriggerPosition(value);
            reply.setResult(QStringLiteral("Set trigger position to %1.").arg(value));
        });
    // A counter the capture unit does not have is refused, as the page's
    // disabled box refuses it and its load would switch it off: switching
    // it off is always taken.
    CcFlagProperty(
        entries, QStringLiteral("trigger_counter_enable"), [this] { return panel->TriggerCounterEnabled(); },
        [this](bool flag) { panel->SetTriggerCounterEnabled(flag); }, QStringLiteral("Trigger counter enabled : %1."),
        [this](bool flag) { return flag ? panel->TriggerCounterRefusal() : QString(); });
    // The field's own check may correct the value: the reply reads it back.
    entries.Property(
        QStringLiteral("trigger_counter_value"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(panel->TriggerCounterValue())); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            panel->SetTriggerCounterValue(CcReadNumber(cmd.args()));
            reply.setResult(QStringLiteral("Set trigger counter value to %1.").arg(panel->TriggerCounterValue()));
        });
    CcFlagProperty(
        entries, QStringLiteral("qualification_counter_enable"),
        [this] { return panel->QualificationCounterEnabled(); },
        [this](bool flag) { panel->SetQualificationCounterEnabled(flag); },
        QStringLiteral("Qualification counter enabled : %1."),
        [this](bool flag) { return flag ? panel->QualificationCounterRefusal() : QString(); });
    entries.Property(
        QStringLiteral("qualification_counter_value"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(QString::number(panel->QualificationCounterValue()));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            panel->SetQualificationCounterValue(CcReadNumber(cmd.args()));
            reply.setResult(
                QStringLiteral("Set qualification counter value to %1.").arg(panel->QualificationCounterValue()));
        });
    entries.Property(
        QStringLiteral("cross_triggering"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(panel->CrossTriggeringText()); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (!panel->SetCrossTriggeringText(cmd.args())) {
                reply.setError(-1, QStringLiteral("Cross-triggering type '%1' is invalid.").arg(cmd.args()));
                return;
            }
            reply.setResult(QStringLiteral("Set cross-triggering type to '%1'.").arg(cmd.args()));
        });
    AddContext(group);
}

void chDdCaptureSettings::AddStatusProperties()
{
    auto* group = new CaptureControlGroup(QStringLiteral("status"));
    status.reset(group);
    ScriptCmdTable& entries = group->Entries();
    // Read only: a set is left to end as an unknown context.
    entries.Property(QStringLiteral("status"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        reply.setResult(PlainText(panel->StatusText()));
    });
    entries.Property(QStringLiteral("capture"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        reply.setResult(QStringLiteral("%1 of %2").arg(panel->LastCaptureNr()).arg(panel->NumberOfSegments()));
    });
    entries.Property(QStringLiteral("capture_samples"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        reply.setResult(QStringLiteral("%1 of %2").arg(panel->LastSampleNr()).arg(panel->SamplesPerSegment()));
    });
    entries.Property(QStringLiteral("transfer_progress"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        reply.setResult(QString::number(panel->LastProgress()));
    });
    AddContext(group);
}

void chDdCaptureSettings::AddAutoExportProperties()
{
    auto* group = new CaptureControlGroup(QStringLiteral("auto_export"));
    autoExport.reset(group);
    ScriptCmdTable& entries = group->Entries();
    entries.Property(
        QStringLiteral("enable"), [this](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(CcFlagText(panel->AutoExportEnabled()));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool flag = false;
            if (!CcReadFlag(cmd.args(), flag)) {
                reply.setError(-1, QStringLiteral("Command enable accepts two paramaters: true or false."));
                return;
            }
            panel->SetAutoExportEnabled(flag);
            reply.setResult(QStringLiteral("Set enable auto export to %1.").arg(cmd.args()));
        });
    // Both boxes hold their entries in the order of the names. A name the
    // form does not offer (the raw format is not in every form) is refused,
    // not answered as set.
    CcChoiceProperty(entries, QStringLiteral("file_format"), CcFileFormats,
                     [this] { return panel->FileFormatIndex(); },
                     [this](int index) { return panel->SetFileFormatIndex(index); },
                     QStringLiteral("Set export file format to %1."),
                     QStringLiteral("Command file_format accepts four parameters: comma_separated, "
                                    "comma_separated_value_transitions_only, vcd_format and raw."),
                     QStringLiteral("Export file format %1 is not available."));
    CcChoiceProperty(entries, QStringLiteral("radix"), CcRadixes, [this] { return panel->RadixIndex(); },
                     [this](int index) { return panel->SetRadixIndex(index); },
                     QStringLiteral("Set export radix to %1."),
                     QStringLiteral("Command radix accepts t paramaters: binary, hexadecimal, unsigned, "
                                    "signed_twos_complement and signed_sign_bit."),
                     QStringLiteral("Export radix %1 is not available."));
    AddContext(group);
}
