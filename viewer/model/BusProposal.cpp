#include "BusProposal.h"

#include "CfgObject.h"
#include "common/ZarHelpers.h"

#include <QStringList>

#include <algorithm>

namespace {

QString IndexedName(const QVector<CfgObject*>& members)
{
    return QStringLiteral("%1[%2..0]").arg(members.first()->Name()).arg(members.size() - 1);
}

// Sorted highest index first, named base[highest..lowest]; false when a
// name does not parse or the bases differ.
bool DetectBus(BusProposal& proposal)
{
    struct Bit
    {
        CfgObject* member;
        int index;
    };
    QVector<Bit> bits;
    QString commonBase;
    for (CfgObject* member : qAsConst(proposal.members)) {
        QString base;
        int index = 0;
        if (!ParseBitName(member->Name(), &base, &index))
            return false;
        if (bits.isEmpty())
            commonBase = base;
        else if (base != commonBase)
            return false;
        bits.append({member, index});
    }
    std::stable_sort(bits.begin(), bits.end(), [](const Bit& a, const Bit& b) { return a.index > b.index; });
    // The names lowest index first make one bus of the common base, named
    // from its highest to its lowest index.
    QStringList names;
    for (auto it = bits.crbegin(); it != bits.crend(); ++it)
        names.append(it->member->Name());
    QString busName;
    QStringList taken;
    if (!TakeBusFromList(names, busName, taken) || !names.isEmpty())
        return false;
    proposal.members.clear();
    for (const Bit& bit : qAsConst(bits))
        proposal.members.append(bit.member);
    proposal.name = busName;
    return true;
}

}  // namespace

BusProposal ProposeBus(const QVector<CfgObject*>& given, int order)
{
    BusProposal proposal{given, QString()};
    if (given.isEmpty())
        return proposal;
    proposal.name = IndexedName(proposal.members);
    if (given.size() < 2)
        return proposal;
    if (order == int(BusOrder::Swapped)) {
        std::reverse(proposal.members.begin(), proposal.members.end());
        proposal.name = IndexedName(proposal.members);
    } else if (order == int(BusOrder::Detection)) {
        BusProposal detected{given, QString()};
        if (DetectBus(detected))
            proposal = detected;
    }
    return proposal;
}
