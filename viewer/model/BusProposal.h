// The member order and name proposed for a new bus, by the user's
// preferred rule: as selected, reversed, or by the bit index in the member
// names. The bus creation dialog shows the proposal; with the dialog turned
// off the panel uses it as it stands.
#pragma once

#include <QString>
#include <QVector>

class CfgObject;

// The rules, as the dialog's combo box and the setting Bus/SignalOrder
// number them.
enum class BusOrder : int {
    Original = 0,  // the given order: the first member is the most significant
    Swapped = 1,   // reversed: the last member is the most significant
    Detection = 2, // by the index in names such as d[3], highest first
};

struct BusProposal
{
    // Most significant first.
    QVector<CfgObject*> members;
    QString name;
};

// Original: "first[n-1..0]" with the given order. Swapped (two or more
// members): the order reversed, named after the new first member. Detection
// (two or more members): when every name parses as base[index] with one
// base, the members sorted by index, highest first, named
// "base[highest..lowest]"; otherwise as Original. An unknown rule is
// Original.
BusProposal ProposeBus(const QVector<CfgObject*>& given, int order);
