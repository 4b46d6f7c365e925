#include "AttributeFlow.h"

#include "VivadoIntf.h"

#include "common/ZarHelpers.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// More unassigned probes than a data group holds are split over further
// capture units, up to the number of capture units an IP holds.
constexpr int MaxAttributeCaptureUnits = 16;

QStringList Words(const QString& reply)
{
    return reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The decimal value of a text; 0 when it is not a decimal number.
int DecimalOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

bool ContainsMatch(const QString& name, const char* pattern)
{
    // "." of the patterns matches any character, as in the property grammar.
    return QRegularExpression(QLatin1String(pattern)).match(name).hasMatch();
}

// The text behind the first ".CU" of the name, cut at its first ".": the
// capture unit number and what follows it. False without both.
bool SplitCaptureUnit(const QString& name, int* captureUnit, QString* tail)
{
    const int at = name.indexOf(QLatin1String(".CU"));
    if (at < 0)
        return false;
    const QString rest = name.mid(at + 3);
    const int dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    *captureUnit = DecimalOrZero(rest.left(dot));
    *tail = rest.mid(dot + 1);
    return true;
}

}  // namespace

AttibProbe::~AttibProbe()
{
    qDeleteAll(bits);
}

int AttibProbe::Width() const
{
    switch (kind) {
    case Single:
        return 1;
    case Bus:
    case MixedClockBus:
        return bits.size();
    default:
        return 0;
    }
}

AttibDG::~AttibDG()
{
    qDeleteAll(probes);
}

AttibCU::~AttibCU()
{
    qDeleteAll(dataGroups);
}

AttributeTree::~AttributeTree()
{
    qDeleteAll(captureUnits);
}

ProbeGroupNode::~ProbeGroupNode()
{
    Clear();
}

void ProbeGroupNode::Clear()
{
    qDeleteAll(messages);
    messages.clear();
    qDeleteAll(children);
    children.clear();
}

ProbeGroupNode* ProbeGroupNode::Child(int childKind, int childIndex)
{
    for (ProbeGroupNode* child : qAsConst(children))
        if (child->kind == childKind && child->index == childIndex)
            return child;
    ProbeGroupNode* child = new ProbeGroupNode(childKind, childIndex);
    children.append(child);
    return child;
}

void ProbeGroupNode::AddMessage(const QString& text, qint32 severity)
{
    ProbeGroupMessage* message = new ProbeGroupMessage;
    message->text = text;
    message->severity = severity;
    messages.append(message);
}

AttributeFlow::AttributeFlow(VivadoIntf* vivado)
    : query([vivado](const QString& command, QString* reply) {
          return vivado ? vivado->SendCmd(command, reply, 0) : -1;
      })
{
}

AttributeFlow::AttributeFlow(Query query) : query(std::move(query)) {}

bool AttributeFlow::ParseDataGroupProperty(const QString& name, int* captureUnit, int* dataGroup)
{
    if (!ContainsMatch(name, "ZAR.CU[0-9]+.DG[0-9]+."))
        return false;
    int unit = 0;
    QString afterUnit;
    if (!SplitCaptureUnit(name, &unit, &afterUnit))
        return false;
    // The group is read from the text behind the unit's ".CU", as written.
    const QString unitText = name.mid(name.indexOf(QLatin1String(".CU")) + 3);
    const int groupAt = unitText.indexOf(QLatin1String(".DG"));
    if (groupAt < 0)
        return false;
    const QString groupText = unitText.mid(groupAt + 3);
    const int dot = groupText.indexOf(QLatin1Char('.'));
    if (dot < 0 || groupText.mid(dot + 1) != QLatin1String("PROBE"))
        return false;
    if (captureUnit)
        *captureUnit = unit;
    if (dataGroup)
        *dataGroup = DecimalOrZero(groupText.left(dot));
    return true;
}

bool AttributeFlow::ParseClockProperty(const QString& name, int* captureUnit)
{
    if (!ContainsMatch(name, "ZAR.CU[0-9]+."))
        return false;
    int unit = 0;
    QString tail;
    if (!SplitCaptureUnit(name, &unit, &tail) || tail != QLatin1String("CLK"))
        return false;
    if (captureUnit)
        *captureUnit = unit;
    return true;
}

bool AttributeFlow::IsUnassignedProperty(const QString& name)
{
    if (!ContainsMatch(name, "ZAR..*"))
        return false;
    const int dot = name.indexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot + 1) == QLatin1String("PROBE");
}

ZarRes AttributeFlow::ReadAttributes()
{
    ZarRes result;
    if (!ListProperties(result) || result.HasError())
        return result;
    FindNets(result);
    if (result.HasError())
        return result;
    for (QStringList& nets : attributes)
        std::sort(nets.begin(), nets.end(), NaturalLessNoCase);
    ReadProperties();
    FindClocks(result);
    if (result.HasError())
        return result;
    GroupUnassignedProbes();
    SplitLargeCaptureUnits(result);
    if (result.HasError())
        return result;
    for (int i = 0; i < tree.captureUnits.size(); ++i)
        tree.captureUnits.at(i)->index = i;
    for (AttibCU* unit : qAsConst(tree.captureUnits))
        for (AttibDG* group : qAsConst(unit->dataGroups))
            GroupBuses(group);
    return result;
}

bool AttributeFlow::ListProperties(ZarRes& result)
{
    QString reply;
    if (query(QStringLiteral("list_property -class net -regexp %1.*").arg(QStringLiteral("ZAR")), &reply) != 0) {
        result.AddMessage(0x80010b02);
        return false;
    }
    if (!reply.isEmpty()) {
        attributes.clear();
        for (const QString& name : Words(reply))
            attributes.insert(name, QStringList());
    }
    return !attributes.isEmpty();
}

void AttributeFlow::FindNets(ZarRes& result)
{
    QString reply;
    if (query(QStringLiteral("current_instance"), &reply) != 0) {
        result.AddMessage(0x80010b03);
        return;
    }
    bool failed = false;
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        reply.clear();
        const int code = query(
            QStringLiteral("get_nets -hierarchical -top_net_of_hierarchical_group -filter { %1 != \"\" }").arg(it.key()),
            &reply);
        if (code != 0 && !failed) {
            failed = true;
            result.AddMessage(0x80010b04);
        }
        if (!failed && !reply.isEmpty())
            it.value() = Words(reply);
    }
    for (auto it = attributes.begin(); it != attributes.end();)
        it = it.value().isEmpty() ? attributes.erase(it) : std::next(it);
}

void AttributeFlow::ReadProperties()
{
    QStringList used;
    int unit = 0;
    int group = 0;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        if (ParseDataGroupProperty(it.key(), &unit, &group)) {
            AddProbeNets(unit, group, it.value());
            used.append(it.key());
        }
    for (const QString& name : qAsConst(used))
        attributes.remove(name);
    used.clear();

    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        if (ParseClockProperty(it.key(), &unit)) {
            SetCuClock(unit, it.value().value(0));
            used.append(it.key());
        }
    for (const QString& name : qAsConst(used))
        attributes.remove(name);
    used.clear();

    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        if (IsUnassignedProperty(it.key())) {
            AddProbeNets(-1, 0, it.value());
            used.append(it.key());
        }
    for (const QString& name : qAsConst(used))
        attributes.remove(name);
}

void AttributeFlow::FindClocks(ZarRes& result)
{
    bool groupFailed = false;
    for (AttibCU* unit : qAsConst(tree.captureUnits))
        for (AttibDG* group : qAsConst(unit->dataGroups)) {
            QString names;
            for (const AttibProbe* probe : qAsConst(group->probes))
                names += QStringLiteral(" %1").arg(probe->name);
            QString reply;
            const QString command =
                QStringLiteral("get_clocks -of_objects [ all_fanin -flat -startpoints_only [get_nets [get_nets {%1}]]]")
                    .arg(names);
            if (query(command, &reply) != 0) {
                groupFailed = true;
                continue;
            }
            const QStringList clocks = Words(reply);
            if (clocks.size() == 1) {
                for (AttibProbe* probe : qAsConst(group->probes))
                    probe->clock = clocks.first();
            } else if (clocks.size() > 1) {
                for (AttibProbe* probe : qAsConst(group->probes)) {
                    QString own;
                    const int code = query(QStringLiteral("get_clocks -of_objects [ all_fanin -flat -startpoints_only "
                                                          "[get_nets -segments [get_nets {%1}]]]")
                                               .arg(probe->name),
                                           &own);
                    if (code != 0) {
                        result.AddErrorCode(quint32(code));
                        continue;
                    }
                    const QStringList ownClocks = Words(own);
                    if (ownClocks.size() == 1)
                        probe->clock = ownClocks.first();
                }
            }
        }
    if (groupFailed)
        result.AddMessage(0x80010b05);
}

void AttributeFlow::GroupUnassignedProbes()
{
    AttibCU* unassigned = nullptr;
    for (int i = 0; i < tree.captureUnits.size(); ++i)
        if (tree.captureUnits.at(i)->index == -1) {
            unassigned = tree.captureUnits.takeAt(i);
            break;
        }
    if (!unassigned)
        return;
    QMap<QString, AttibCU*> byClock;  // ascending clock text
    if (!unassigned->dataGroups.isEmpty()) {
        AttibDG* group = unassigned->dataGroups.first();
        while (!group->probes.isEmpty()) {
            AttibProbe* probe = group->probes.takeFirst();
            AttibCU*& unit = byClock[probe->clock];
            if (!unit) {
                unit = new AttibCU(-1, probe->clock);
                unit->dataGroups.append(new AttibDG(0));
            }
            unit->dataGroups.first()->probes.append(probe);
        }
    }
    for (AttibCU* unit : qAsConst(byClock))
        tree.captureUnits.append(unit);
    delete unassigned;
}

void AttributeFlow::SplitLargeCaptureUnits(ZarRes& result)
{
    for (int i = 0; i < tree.captureUnits.size(); ++i) {
        AttibCU* unit = tree.captureUnits.at(i);
        if (unit->index != -1 || unit->dataGroups.isEmpty())
            continue;
        AttibDG* group = unit->dataGroups.first();
        if (group->probes.size() <= tree.dataGroupLimit)
            continue;
        if (tree.captureUnits.size() >= MaxAttributeCaptureUnits) {
            result.AddMessage(0x80010b01, ZarRes::SevWarning);
            continue;
        }
        AttibCU* split = new AttibCU(-1, unit->clock);
        AttibDG* splitGroup = new AttibDG(0);
        split->dataGroups.append(splitGroup);
        while (group->probes.size() > tree.dataGroupLimit)
            splitGroup->probes.append(group->probes.takeAt(tree.dataGroupLimit));
        tree.captureUnits.insert(i + 1, split);
    }
}

AttibCU* AttributeFlow::CaptureUnit(int index)
{
    for (AttibCU* unit : qAsConst(tree.captureUnits))
        if (unit->index == index)
            return unit;
    AttibCU* unit = new AttibCU(index);
    tree.captureUnits.append(unit);
    return unit;
}

AttibDG* AttributeFlow::DataGroup(AttibCU* captureUnit, int index)
{
    for (AttibDG* group : qAsConst(captureUnit->dataGroups))
        if (group->index == index)
            return group;
    AttibDG* group = new AttibDG(index);
    captureUnit->dataGroups.append(group);
    return group;
}

void AttributeFlow::AddProbeNets(int captureUnit, int dataGroup, const QStringList& nets)
{
    AttibDG* group = DataGroup(CaptureUnit(captureUnit), dataGroup);
    for (const QString& net : nets) {
        const bool present = std::any_of(group->probes.cbegin(), group->probes.cend(),
                                         [&net](const AttibProbe* probe) { return probe->name == net; });
        if (!present)
            group->probes.append(new AttibProbe(AttibProbe::Single, net, QString()));
    }
}

void AttributeFlow::SetCuClock(int captureUnit, const QString& net)
{
    CaptureUnit(captureUnit)->clock = net;
}

void AttributeFlow::GroupBuses(AttibDG* dataGroup)
{
    QList<AttibProbe*> probes = dataGroup->probes;
    std::stable_sort(probes.begin(), probes.end(),
                     [](const AttibProbe* a, const AttibProbe* b) { return NaturalLessNoCase(a->name, b->name); });
    QList<AttibProbe*> grouped;
    while (!probes.isEmpty()) {
        QString base;
        int index = 0;
        if (!ParseBitName(probes.first()->name, &base, &index)) {
            grouped.append(probes.takeFirst());
            continue;
        }
        QList<AttibProbe*> run{probes.takeFirst()};
        int last = index;
        QString nextBase;
        int nextIndex = 0;
        while (!probes.isEmpty() && ParseBitName(probes.first()->name, &nextBase, &nextIndex) && nextBase == base &&
               nextIndex == last + 1) {
            run.append(probes.takeFirst());
            last = nextIndex;
        }
        AttibProbe* merged = new AttibProbe;
        merged->bits = run;
        if (run.size() == 1) {
            merged->kind = AttibProbe::Single;
            merged->name = QStringLiteral("%1[%2]").arg(base).arg(index);
            merged->clock = run.first()->clock;
        } else {
            merged->name = QStringLiteral("%1[%2..%3]").arg(base).arg(last).arg(index);
            const QString& clock = run.first()->clock;
            const bool oneClock = std::all_of(run.cbegin(), run.cend(),
                                              [&clock](const AttibProbe* bit) { return bit->clock == clock; });
            merged->kind = oneClock ? AttibProbe::Bus : AttibProbe::MixedClockBus;
            merged->clock = oneClock ? clock : QString();
        }
        grouped.append(merged);
    }
    dataGroup->probes = grouped;
}

void CheckAttributeTree(const AttributeTree& tree, ProbeGroupNode* messages, ZarRes& result)
{
    if (messages)
        messages->Clear();
    for (int i = 0; i < tree.captureUnits.size(); ++i) {
        const AttibCU* unit = tree.captureUnits.at(i);
        for (int j = 0; j < unit->dataGroups.size(); ++j) {
            const AttibDG* group = unit->dataGroups.at(j);
            int width = 0;
            for (const AttibProbe* probe : group->probes)
                width += probe->Width();
            if (width > tree.dataGroupLimit) {
                const QString text =
                    QStringLiteral("Data group %1 in capture unit %2 has %3 signals, which is more than the maximum "
                                   "of %4 signals.")
                        .arg(j)
                        .arg(i)
                        .arg(width)
                        .arg(tree.dataGroupLimit);
                result.AddEntry(0x80030381, text, ZarRes::SevError);
                if (messages)
                    messages->Child(ProbeGroupNode::CaptureUnit, i)
                        ->Child(ProbeGroupNode::DataGroup, j)
                        ->AddMessage(text, ZarRes::SevError);
            }
        }
    }
    for (int i = 0; i < tree.captureUnits.size(); ++i) {
        const AttibCU* unit = tree.captureUnits.at(i);
        for (int j = 0; j < unit->dataGroups.size(); ++j) {
            const AttibDG* group = unit->dataGroups.at(j);
            for (int k = 0; k < group->probes.size(); ++k) {
                const AttibProbe* probe = group->probes.at(k);
                if (probe->clock == unit->clock)
                    continue;
                const QString text = QStringLiteral("Probe '%1' in capture unit %2, data group %3, has clock '%4', "
                                                    "but doesn not match the capture unit clock '%5'.")
                                         .arg(probe->name)
                                         .arg(i)
                                         .arg(j)
                                         .arg(probe->clock, unit->clock);
                result.AddEntry(0x80030382, text, ZarRes::SevError);
                if (messages)
                    messages->Child(ProbeGroupNode::CaptureUnit, i)
                        ->Child(ProbeGroupNode::DataGroup, j)
                        ->Child(ProbeGroupNode::Probe, k)
                        ->AddMessage(text, ZarRes::SevError);
            }
        }
    }
}
