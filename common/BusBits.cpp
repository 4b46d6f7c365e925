#include "BusBits.h"

QList<int> BusBitIndices(int first, int last)
{
    QList<int> indices;
    const qint64 span = qAbs(qint64(last) - qint64(first));
    if (span >= MaxBusBits)
        return indices;
    indices.reserve(int(span) + 1);
    const int step = last >= first ? 1 : -1;
    for (int i = first;; i += step) {
        indices.append(i);
        if (i == last)
            break;
    }
    return indices;
}
