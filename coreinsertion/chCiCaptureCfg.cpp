#include "chCiCaptureCfg.h"

#include "CaptureUnit.h"
#include "CaptureUnits.h"
#include "DataGroup.h"
#include "IPTree.h"

#include "insertion/NetEntry.h"
#include "insertion/NetlistExplorer.h"
#include "transceiver/FrequencyText.h"

namespace {

// A context level whose table its owner fills. Names and verbs it does not
// list stay unhandled.
class CaptureCfgLevel : public ScriptCmdContext
{
public:
    explicit CaptureCfgLevel(const QString& name) : ScriptCmdContext(name, ScriptCmdTable::OtherVerbs::LeaveUnhandled)
    {
    }
    ScriptCmdTable& Entries() { return table; }
};

using CmdAction = ScriptCmdTable::Action;

QString FlagText(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Flags are exactly "true" or "false".
bool ParseFlag(const QString& text, bool* flag)
{
    if (text != QLatin1String("true") && text != QLatin1String("false"))
        return false;
    *flag = text == QLatin1String("true");
    return true;
}

void InvalidParameter(ScriptCmdReply& reply, const QString& text)
{
    reply.setError(-1, QStringLiteral("Parameter %1 is invalid!").arg(text));
}

// Unit and group names lose every double quote; replies show the argument
// as it came.
QString UnquotedName(const QString& text)
{
    QString name = text;
    name.remove(QLatin1Char('"'));
    return name;
}

// Each name in double quotes, one blank between them.
QString NameList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

// A flag property: the get answers "true" or "false"; the set refuses any
// other text, and a flag for which refusal (when given) gives a reason, and
// otherwise acts and replies with done and the flag.
void FlagProperty(ScriptCmdTable& table, const QString& name, std::function<bool()> get,
                  std::function<void(bool)> set, const QString& done, std::function<QString(bool)> refusal = {})
{
    table.Property(
        name, [get](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(FlagText(get())); },
        [set, done, refusal](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool flag = false;
            if (!ParseFlag(cmd.args(), &flag)) {
                InvalidParameter(reply, cmd.args());
                return;
            }
            const QString why = refusal ? refusal(flag) : QString();
            if (!why.isEmpty()) {
                reply.setError(-1, why);
                return;
            }
            set(flag);
            reply.setResult(done.arg(FlagText(flag)));
        });
}

// A decimal set: a text that does not parse is an invalid parameter; the
// setter's refusal answers with refused.
CmdAction NumberSetter(std::function<int(int)> set, const QString& done, const QString& refused)
{
    return [set, done, refused](ScriptCmd& cmd, ScriptCmdReply& reply) {
        bool ok = false;
        const int value = cmd.args().toInt(&ok);
        if (!ok) {
            InvalidParameter(reply, cmd.args());
            return;
        }
        if (set(value) != 0) {
            reply.setError(-1, refused.arg(cmd.args()));
            return;
        }
        reply.setResult(done.arg(cmd.args()));
    };
}

}  // namespace

GetNetsOptions ParseGetNetsOptions(const QString& text)
{
    GetNetsOptions options;
    QString words = text.trimmed();
    if (words.size() >= 2 && words.startsWith(QLatin1Char('"')) && words.endsWith(QLatin1Char('"')))
        words = words.mid(1, words.size() - 2);
    const QStringList pieces = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool lastFilterWasRegExp = false;
    auto value = [&pieces](int& i, QString* out) {
        if (i + 1 >= pieces.size() || pieces.at(i + 1).startsWith(QLatin1Char('-')))
            return false;
        *out = pieces.at(++i);
        return true;
    };
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces.at(i);
        if (piece == QLatin1String("-clock")) {
            options.clocks = true;
        } else if (piece == QLatin1String("-cell")) {
            if (!value(i, &options.cell))
                options.errors += QStringLiteral("Missing value for option '-cell'\n");
        } else if (piece == QLatin1String("-mark_debug")) {
            options.markDebugOnly = true;
        } else if (piece == QLatin1String("-regs_only")) {
            options.registersOnly = true;
        } else if (piece == QLatin1String("-hierarchical")) {
            options.hierarchical = true;
        } else if (piece == QLatin1String("-filter") || piece == QLatin1String("-regexp")) {
            lastFilterWasRegExp = piece == QLatin1String("-regexp");
            options.filterGiven = true;
            options.matchType = lastFilterWasRegExp ? NetSearchFilter::RegExp : NetSearchFilter::Wildcards;
            if (!value(i, &options.filterPattern))
                options.errors += QStringLiteral("Missing value for option '-filter'\n");
        } else if (piece == QLatin1String("-nocase")) {
            if (lastFilterWasRegExp)
                options.matchType = NetSearchFilter::RegExpNoCase;
            else
                options.errors +=
                    QStringLiteral("Option '-nocase' can only be used in combination with option '-regexp'\n");
        } else {
            options.namePattern = piece;
        }
    }
    return options;
}

chCiCaptureCfg::chCiCaptureCfg(CaptureUnits* capturePage)
    : ScriptCmdContext(QStringLiteral("capture_configuration"), ScriptCmdTable::OtherVerbs::LeaveUnhandled),
      page(capturePage)
{
    static const QStringList ipTypes{QStringLiteral("standard_ip"), QStringLiteral("extended_width_ip")};
    table.Command(QStringLiteral("select"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        page->Select();
        reply.setResult(QStringLiteral("Selected capture configuration."));
    });
    table.Property(
        QStringLiteral("ip_type"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(ipTypes.value(page->CurrentIpType())); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const int type = ipTypes.indexOf(cmd.args());
            if (type < 0) {
                reply.setError(-1, QStringLiteral("IP type \"%1\" is not valid.\n"
                                                  "Please select \"standard_ip\" or \"extended_width_ip\".")
                                       .arg(cmd.args()));
                return;
            }
            page->SetIpType(type);
            reply.setResult(QStringLiteral("Selected %1.").arg(cmd.args()));
        });

    auto* units = new CaptureCfgLevel(QStringLiteral("capture_units"));
    captureUnitsContext.reset(units);
    AddCrossTriggering(units->Entries());
    AddContext(units);

    auto* unit = new CaptureCfgLevel(QStringLiteral("capture_unit"));
    captureUnitContext.reset(unit);
    AddCaptureUnit(unit->Entries());
    AddCaptureUnitCounts(unit->Entries());
    AddContext(unit);

    auto* group = new CaptureCfgLevel(QStringLiteral("data_group"));
    dataGroupContext.reset(group);
    AddDataGroup(group->Entries());
    auto* cells = new CaptureCfgLevel(QStringLiteral("cells"));
    cellsContext.reset(cells);
    AddCells(cells->Entries());
    group->AddContext(cells);
    auto* probes = new CaptureCfgLevel(QStringLiteral("probes"));
    probesContext.reset(probes);
    AddProbes(probes->Entries());
    group->AddContext(probes);
    AddContext(group);
}

chCiCaptureCfg::~chCiCaptureCfg() = default;

void chCiCaptureCfg::AddCrossTriggering(ScriptCmdTable& entries)
{
    // What the project cannot hold is refused with the reason, as the page
    // refuses it and its load would undo it; switching off is always taken.
    FlagProperty(
        entries, QStringLiteral("cross_triggering"),
        [this] {
            bool enabled = false;
            page->GetCrossTriggering(enabled);
            return enabled;
        },
        [this](bool flag) { page->SetCrossTriggering(flag); }, QStringLiteral("Set cross-triggering to %1."),
        [this](bool flag) { return flag ? page->CrossTriggeringEnableRefusal() : QString(); });
    FlagProperty(
        entries, QStringLiteral("cross_triggering_gated_clock_support"), [this] { return page->GatedClockSupport(); },
        [this](bool flag) { page->SetGatedClockSupport(flag); },
        QStringLiteral("Set cross-triggering gated clock support to %1."));
    entries.Property(
        QStringLiteral("cross_triggering_topology"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            QString topology;
            page->GetCrossTriggeringTopology(topology);
            reply.setResult(topology);
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const QString refusal = page->TopologyRefusal(cmd.args());
            if (!refusal.isEmpty()) {
                reply.setError(-1, refusal);
                return;
            }
            if (page->SetCrossTriggeringTopology(cmd.args()) != 0) {
                reply.setError(-1, QStringLiteral("Parameter %1 is invalid!\n"
                                                  "Please select \"single_ip\" or \"multiple_ips\".")
                                       .arg(cmd.args()));
                return;
            }
            reply.setResult(QStringLiteral("Set cross-triggering topology to %1.").arg(cmd.args()));
        });
    entries.Property(
        QStringLiteral("cross_triggering_counter"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            quint64 hertz = 0;
            page->GetCrossTriggerCounter(hertz);
            reply.setResult(FormatMega(hertz));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            const quint64 hertz = ParseMegaText(cmd.args());
            if (hertz == 0 || page->SetCrossTriggerCounter(hertz) != 0) {
                InvalidParameter(reply, cmd.args());
                return;
            }
            reply.setResult(QStringLiteral("Set cross-triggering counter frequency to %1MHz.").arg(cmd.args()));
        });
}

void chCiCaptureCfg::NameProperty(ScriptCmdTable& entries, std::function<bool(IPTree*)> isCurrent,
                                  const QString& refusal, const QString& done)
{
    // The name of the tree's current item, read and renamed as the tree's
    // in-place rename does, while the item is of the right kind.
    entries.Property(
        QStringLiteral("name"),
        [this, isCurrent, refusal](ScriptCmd&, ScriptCmdReply& reply) {
            if (!isCurrent(page->Tree())) {
                reply.setError(-1, refusal);
                return;
            }
            QString name;
            page->Tree()->CurrentItemName(name);
            reply.setResult(name);
        },
        [this, isCurrent, refusal, done](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (!isCurrent(page->Tree())) {
                reply.setError(-1, refusal);
                return;
            }
            page->Tree()->RenameCurrentItem(UnquotedName(cmd.args()));
            reply.setResult(done.arg(cmd.args()));
        });
}

void chCiCaptureCfg::AddCaptureUnit(ScriptCmdTable& entries)
{
    NameProperty(entries, [](IPTree* tree) { return tree->IsCaptureUnitCurrent(false); },
                 QStringLiteral("No capture unit selected!"), QStringLiteral("Set capture unit name to %1."));
    entries.Property(QStringLiteral("all_names"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        reply.setResult(page->Tree()->CaptureUnitNames());
    });
    // The actions take a unit name and answer from the tree.
    auto action = [this](std::function<int(IPTree*, const QString&)> run, const QString& done,
                         const QString& failed) -> CmdAction {
        return [this, run, done, failed](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (run(page->Tree(), UnquotedName(cmd.args())) != 0)
                reply.setError(-1, failed.arg(cmd.args()));
            else
                reply.setResult(done.arg(cmd.args()));
        };
    };
    entries.Command(QStringLiteral("add"),
                    action([](IPTree* tree, const QString& name) { return tree->AddCaptureUnitNamed(name); },
                           QStringLiteral("Added capture unit %1."), QStringLiteral("Failed to add capture unit %1.")));
    entries.Command(QStringLiteral("remove"),
                    action([](IPTree* tree, const QString& name) { return tree->RemoveCaptureUnitNamed(name); },
                           QStringLiteral("Removed capture unit %1."),
                           QStringLiteral("Failed to remove capture unit %1.")));
    entries.Command(QStringLiteral("select"),
                    action([](IPTree* tree, const QString& name) { return tree->SelectCaptureUnitNamed(name); },
                           QStringLiteral("Selected capture unit %1."),
                           QStringLiteral("Failed to select capture unit %1.")));

    FlagProperty(
        entries, QStringLiteral("storage_qualification"),
        [this] { return page->CaptureUnitPage()->StorageQualificationEnabled(); },
        [this](bool flag) { page->CaptureUnitPage()->SetStorageQualification(flag); },
        QStringLiteral("Set storage qualification to %1."));
    FlagProperty(
        entries, QStringLiteral("data_input_resync"), [this] { return page->CaptureUnitPage()->DataInputResync(); },
        [this](bool flag) { page->CaptureUnitPage()->SetDataInputResync(flag); },
        QStringLiteral("Set data input resync to %1."));
    FlagProperty(
        entries, QStringLiteral("extended_sampling_frequency"),
        [this] { return page->CaptureUnitPage()->ExtendedSamplingFrequency(); },
        [this](bool flag) { page->CaptureUnitPage()->SetExtendedSamplingFrequency(flag); },
        QStringLiteral("Set extended sampling frequency to %1."));
    FlagProperty(
        entries, QStringLiteral("link_bandwith_optimization"),
        [this] { return page->CaptureUnitPage()->LinkBandwidthOptimization(); },
        [this](bool flag) { page->CaptureUnitPage()->SetLinkBandwidthOptimization(flag); },
        QStringLiteral("Set link bandwith optimization to %1."));
    entries.Property(
        QStringLiteral("sampling_clock"),
        [this](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(page->CaptureUnitPage()->SamplingClock()); },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            page->CaptureUnitPage()->SetSamplingClock(cmd.args());
            reply.setResult(QStringLiteral("Set sampling clock to %1.").arg(cmd.args()));
        });
    entries.Property(
        QStringLiteral("sampling_clock_frequency"),
        [this](ScriptCmd&, ScriptCmdReply& reply) {
            reply.setResult(QString::number(page->CaptureUnitPage()->SamplingClockFrequency()));
        },
        [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = false;
            const quint64 hertz = cmd.args().toULongLong(&ok);
            if (!ok) {
                reply.setError(-1, QStringLiteral("Selected sampling clock frequency of %1 Hz is invalid!").arg(0));
                return;
            }
            page->CaptureUnitPage()->SetSamplingClockFrequency(hertz);
            reply.setResult(QStringLiteral("Selected sampling frequency: %1 Hz.").arg(hertz));
        });
}

void chCiCaptureCfg::AddCaptureUnitCounts(ScriptCmdTable& entries)
{
    auto unit = [this] { return page->CaptureUnitPage(); };
    auto number = [unit](std::function<int(CaptureUnit*)> read) -> CmdAction {
        return [unit, read](ScriptCmd&, ScriptCmdReply& reply) { reply.setResult(QString::number(read(unit()))); };
    };
    entries.Property(QStringLiteral("event_counter_width"),
                     number([](CaptureUnit* pane) { return pane->EventCounterWidth(); }),
                     NumberSetter([unit](int value) { return unit()->SetEventCounterWidth(value); },
                                  QStringLiteral("Set event counter width to %1."),
                                  QStringLiteral("Event counter width %1 is invalid!")));
    entries.Property(
        QStringLiteral("nr_of_pipes"),
        [unit](ScriptCmd&, ScriptCmdReply& reply) {
            const int pipes = unit()->NrOfPipes();
            reply.setResult(pipes == 0 ? QStringLiteral("disabled") : QString::number(pipes));
        },
        [unit](ScriptCmd& cmd, ScriptCmdReply& reply) {
            bool ok = cmd.args() == QLatin1String("disabled");
            const int pipes = ok ? 0 : cmd.args().toInt(&ok);
            if (!ok) {
                InvalidParameter(reply, cmd.args());
                return;
            }
            if (unit()->SetNrOfPipes(pipes) != 0) {
                reply.setError(-1, QStringLiteral("Number of pipes %1 is invalid!").arg(cmd.args()));
                return;
            }
            reply.setResult(QStringLiteral("Set number of pipes to %1.").arg(cmd.args()));
        });
    entries.Property(QStringLiteral("fifo_depth"), number([](CaptureUnit* pane) { return pane->FifoDepth(); }),
                     NumberSetter([unit](int value) { return unit()->SetFifoDepth(value); },
                                  QStringLiteral("Set fifo depth to %1."), QStringLiteral("Fifo depth %1 is invalid!")));
    entries.Property(QStringLiteral("nr_of_data_groups"),
                     number([](CaptureUnit* pane) { return pane->NrOfDataGroups(); }),
                     NumberSetter([unit](int value) { return unit()->SetNrOfDataGroups(value); },
                                  QStringLiteral("Set number of data groups to %1."),
                                  QStringLiteral("%1 is an invalid number of data groups!")));
    entries.Property(QStringLiteral("nr_of_data_probes"),
                     number([](CaptureUnit* pane) { return pane->NrOfDataProbes(); }),
                     NumberSetter([unit](int value) { return unit()->SetNrOfDataProbes(value); },
                                  QStringLiteral("Set number of data probes to %1."),
                                  QStringLiteral("%1 is an invalid number of data probes!")));

    // Entries that only one IP type has answer the other with a fixed text,
    // whatever the value.
    auto onlyFor = [this](int type, const QString& refusal, CmdAction action) -> CmdAction {
        return [this, type, refusal, action](ScriptCmd& cmd, ScriptCmdReply& reply) {
            if (page->CurrentIpType() != type)
                reply.setError(-1, refusal);
            else
                action(cmd, reply);
        };
    };
    const QString standardOnly = QStringLiteral("'%1_nr_of_data_only_probes' is only usable with the standard width IP.");
    entries.Property(QStringLiteral("nr_of_data_only_probes"),
                     onlyFor(0, standardOnly.arg(QStringLiteral("get")), number([](CaptureUnit* pane) {
                                 int count = 0;
                                 pane->NrOfDataOnlyProbes(count);
                                 return count;
                             })),
                     onlyFor(0, standardOnly.arg(QStringLiteral("set")),
                             NumberSetter([unit](int value) { return unit()->SetNrOfDataOnlyProbes(value); },
                                          QStringLiteral("Set number of data only probes to %1."),
                                          QStringLiteral("%1 is an invalid number of data only probes!"))));
    entries.Property(
        QStringLiteral("nr_of_trigger_probes"),
        onlyFor(1, QStringLiteral("'get_nr_of_trigger_probes' is only usable with the extended width IP."),
                number([](CaptureUnit* pane) {
                    int count = 0;
                    pane->NrOfTriggerProbes(count);
                    return count;
                })),
        onlyFor(1, QStringLiteral("'set_nr_of_tigger_probes' is only usable with the extended width IP."),
                NumberSetter([unit](int value) { return unit()->SetNrOfTriggerProbes(value); },
                             QStringLiteral("Set number of trigger probes to %1."),
                             QStringLiteral("%1 is an invalid number of trigger probes!"))));
}

void chCiCaptureCfg::AddDataGroup(ScriptCmdTable& entries)
{
    NameProperty(entries, [](IPTree* tree) { return tree->IsDataGroupCurrent(false); },
                 QStringLiteral("No data group selected!"), QStringLiteral("Set data group name to %1."));
    // The groups of the unit that holds the current item (the unit itself
    // or one of its groups).
    entries.Property(QStringLiteral("all_names"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        if (!page->Tree()->IsCaptureUnitCurrent(false) && !page->Tree()->IsDataGroupCurrent(true)) {
            reply.setError(-1, QStringLiteral("No capture unit selected!"));
            return;
        }
        reply.setResult(page->Tree()->DataGroupNames());
    });
    entries.Command(QStringLiteral("add"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (cmd.args().isEmpty()) {
            reply.setError(-1, QStringLiteral("Please specify a probe name."));
            return;
        }
        // A unit of the extended-width IP holds a single group and has no
        // add row: the tree's add path would rename that group instead.
        if (page->CurrentIpType() != 0 || page->Tree()->AddDataGroupNamed(UnquotedName(cmd.args())) != 0) {
            reply.setError(-1, QStringLiteral("Failed to add data group %1.").arg(cmd.args()));
            return;
        }
        reply.setResult(QStringLiteral("Added data group %1.").arg(cmd.args()));
    });
    entries.Command(QStringLiteral("remove"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (page->Tree()->RemoveDataGroupNamed(UnquotedName(cmd.args())) != 0)
            reply.setError(-1, QStringLiteral("Failed to remove data group %1.").arg(cmd.args()));
        else
            reply.setResult(QStringLiteral("Removed data group %1.").arg(cmd.args()));
    });
    entries.Command(QStringLiteral("select"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (page->Tree()->SelectDataGroupNamed(UnquotedName(cmd.args())) != 0)
            reply.setError(-1, QStringLiteral("Failed to select data group %1.").arg(cmd.args()));
        else
            reply.setResult(QStringLiteral("Selected data group %1.").arg(cmd.args()));
    });
}

void chCiCaptureCfg::AddCells(ScriptCmdTable& entries)
{
    // The netlist queries answer a failure as a result text with code 0.
    entries.Command(QStringLiteral("get_top"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        QString top;
        page->DataGroupPage()->TopDesign(&top);
        reply.setResult(top.isEmpty() ? QStringLiteral("Unable to find top cell.") : top);
    });
    entries.Command(QStringLiteral("get_cells"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        QStringList cells;
        page->DataGroupPage()->ChildCells(cmd.args(), &cells);
        cells.removeAll(QString());
        reply.setResult(cells.isEmpty() ? QStringLiteral("Unable to find cells for path %1.").arg(cmd.args())
                                        : cells.join(QLatin1Char(' ')));
    });
    entries.Command(QStringLiteral("get_nets"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        const GetNetsOptions options = ParseGetNetsOptions(cmd.args());
        if (!options.errors.isEmpty()) {
            reply.setError(-1, options.errors);
            return;
        }
        NetSearchFilter filter;
        filter.nameFilterEnabled = options.filterGiven;
        filter.hierarchical = options.hierarchical;
        filter.matchType = options.matchType;
        filter.pattern = options.namePattern;
        filter.namePattern = options.filterPattern;
        QList<Net*>* found = nullptr;
        QString error;
        DataGroup* group = page->DataGroupPage();
        const int code =
            options.clocks
                ? group->FindClocks(options.cell, options.markDebugOnly, options.registersOnly, &filter, &found, &error)
                : group->FindNets(options.cell, options.markDebugOnly, options.registersOnly, &filter, &found, &error);
        if (code != 0) {
            reply.setResult(error);
            return;
        }
        QStringList names;
        if (found)
            for (const Net* net : qAsConst(*found))
                names.append(net->name);
        reply.setResult(names.join(QLatin1Char(' ')));
    });
}

void chCiCaptureCfg::AddProbes(ScriptCmdTable& entries)
{
    entries.Property(QStringLiteral("all_names"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        if (!page->Tree()->IsDataGroupCurrent(false)) {
            reply.setError(-1, QStringLiteral("No data group selected!"));
            return;
        }
        QStringList names;
        page->DataGroupPage()->ProbeNames(names);
        reply.setResult(names.isEmpty() ? QStringLiteral("No probes defined.") : NameList(names));
    });
    entries.Property(QStringLiteral("name"), [this](ScriptCmd&, ScriptCmdReply& reply) {
        QString name;
        page->DataGroupPage()->SelectedProbeName(name);
        reply.setResult(name);
    });
    FlagProperty(
        entries, QStringLiteral("trigger"),
        [this] {
            bool trigger = false;
            page->DataGroupPage()->SelectedProbeTrigger(trigger);
            return trigger;
        },
        [this](bool flag) { page->DataGroupPage()->SetSelectedProbeTrigger(flag); },
        QStringLiteral("Set trigger to %1."));
    entries.Command(QStringLiteral("select"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (page->DataGroupPage()->SelectSignal(cmd.args()) != 0)
            reply.setError(-1, QStringLiteral("Failed to select probe %1!").arg(cmd.args()));
        else
            reply.setResult(QStringLiteral("Selected probe %1.").arg(cmd.args()));
    });
    entries.Command(QStringLiteral("add"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        page->DataGroupPage()->AddProbe(cmd.args());
        reply.setResult(QStringLiteral("Added probe %1.").arg(cmd.args()));
    });
    entries.Command(QStringLiteral("remove"), [this](ScriptCmd& cmd, ScriptCmdReply& reply) {
        if (page->DataGroupPage()->RemoveProbe(cmd.args()) != 0)
            reply.setError(-1, QStringLiteral("Failed to remove probe %1!").arg(cmd.args()));
        else
            reply.setResult(QStringLiteral("Removed probe %1.").arg(cmd.args()));
    });
}
