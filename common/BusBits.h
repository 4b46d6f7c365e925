// The bit indices that a bus range of a net name stands for, as in
// "data[7..0]". Net names come from the design tool; a damaged or foreign
// one must not make millions of bit names, so every expansion of a range
// goes through this one capped function.
#pragma once

#include <QList>

// The widest bus that is expanded into its bits: the widest probe a capture
// unit takes.
constexpr int MaxBusBits = 65536;

// The indices from first to last, both included, one step at a time towards
// last (downwards when last < first); empty when they would be more than
// MaxBusBits.
QList<int> BusBitIndices(int first, int last);
