// The signals an encoder writes, described once by the producer before it
// opens the sample encoder: where each signal's bits lie in a sample, how
// wide its values are, and the kind, related id, name and bus members that
// the writer stores in the file's signal definitions.
#pragma once

#include <QString>
#include <QVector>

#include <deque>
#include <vector>

class SdfSignalDefinition
{
public:
    int kind = 1;       // as stored in the file (1 bit, 2 vector, 4, 8 bus, 16, 8208)
    int relatedId = 0;  // stored when kind has bit 2 or bit 4
    QString name;       // stored as Latin-1
    int id = 0;

    void SetWidth(int bits);
    int Width() const { return width; }
    int ValueBytes() const { return valueBytes; }  // (width + 7) / 8

    // Bit offset of the signal's bit 0 in a sample (bit 0 = bit 0 of byte 0).
    void SetBitOffset(int bit);
    int BitOffset() const { return bitOffset; }
    int ByteOffset() const { return byteOffset; }
    int Shift() const { return shift; }

    // Member ids of a bus (kind 8), written after the width. Kept on the
    // heap: most signals have none, and a definition is held per signal.
    void AddMember(int memberId) { members.append(memberId); }
    const QVector<int>& Members() const { return members; }

private:
    int width = 0;
    int valueBytes = 0;
    int bitOffset = 0;
    int byteOffset = 0;
    int shift = 0;
    QVector<int> members;
};

// Definitions by id, enumerated in ascending id order by every stage of the
// encoder and by the writer. Owns copies of what is added, kept in blocks
// (a definition is not an allocation of its own) at stable addresses.
class SdfSignalDefinitions
{
public:
    SdfSignalDefinitions() = default;
    SdfSignalDefinitions(const SdfSignalDefinitions&) = delete;
    SdfSignalDefinitions& operator=(const SdfSignalDefinitions&) = delete;
    ~SdfSignalDefinitions();

    // Stores a copy under its id; false (nothing stored) when the id is
    // taken already.
    bool Add(const SdfSignalDefinition& definition);
    // The count plus 1: producers number their signals 1, 2, 3 ...
    int NextId() const { return int(ordered.size()) + 1; }
    const SdfSignalDefinition* Find(int id) const;
    // The stored definition, to change (a bus given its members); it stays
    // where it is as others are added.
    SdfSignalDefinition* Edit(int id) { return const_cast<SdfSignalDefinition*>(Find(id)); }
    int Count() const { return int(ordered.size()); }
    // Every definition in ascending id order.
    const std::vector<const SdfSignalDefinition*>& All() const { return ordered; }

private:
    std::deque<SdfSignalDefinition> stored;
    std::vector<const SdfSignalDefinition*> ordered;
    // Every id is its place plus 1 (as producers number them): found by
    // place.
    bool numbered = true;
};
