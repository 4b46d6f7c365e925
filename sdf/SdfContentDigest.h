// Digests of what a signal database file holds, apart from where its blocks
// lie: the encoder writes blocks in the order its threads finish them, so
// two encodings of one capture differ in their bytes but not in these.
//
// `blocks` covers the signal definitions, the info section and every block
// (its first timestamp, entry count and bytes), signal by signal and level
// by level, each level's blocks in time order: equal digests mean the same
// blocks. `values` covers the definitions, the info section and every
// level's entries (timestamp and cell) read across its blocks: equal digests
// mean the same values at every level, however they are cut into blocks.
#pragma once

#include <QByteArray>
#include <QString>

struct SdfContentDigest
{
    QByteArray blocks;  // hexadecimal SHA-256
    QByteArray values;
    qint64 fileSize = 0;
    int blockCount = 0;

    // Reads the local file; false (and empty digests) when it cannot be read
    // or is damaged.
    bool Compute(const QString& path);
};
