// Signal definitions as read from a signal database file.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <utility>
#include <vector>

class SdfSignal
{
public:
    enum Kind {
        KindBit = 0x1,
        KindVector = 0x2,
        KindBitOfVector = 0x4,  // related id: the vector, or 0
        KindBus = 0x8,          // member ids follow the width
        KindSwapped = 0x10,     // related id: the source signal
        KindReversed = 0x2000,
    };

    SdfSignal() = default;
    SdfSignal(const SdfSignal&) = delete;
    SdfSignal& operator=(const SdfSignal&) = delete;
    ~SdfSignal();

    // Takes the member over. A member already present under the same id
    // wins unless it is a placeholder (kind 0); the loser is deleted. The id
    // is appended to the member order either way. Returns the member kept.
    SdfSignal* AddMember(SdfSignal* member);

    int kind = 0;
    quint32 id = 0;
    quint32 parentId = 0;  // related id of kind bit 2
    quint32 sourceId = 0;  // related id of kind bit 4
    QString name;
    int width = 0;
    int valueBytes = 0;  // (width + 7) / 8
    bool reversed = false;
    QMap<quint32, SdfSignal*> members;  // owned
    QList<quint32> memberOrder;         // in the order added; may repeat an id
};

class SdfSignalTable
{
public:
    SdfSignalTable() = default;
    SdfSignalTable(const SdfSignalTable&) = delete;
    SdfSignalTable& operator=(const SdfSignalTable&) = delete;
    ~SdfSignalTable();

    void Clear();
    // Takes the signal over: it becomes a member of the top-level signal
    // named by its parent id, or a top-level signal of its own.
    void Add(SdfSignal* signal);
    // The top-level signal with that id, else the first member with it.
    SdfSignal* Find(quint32 id) const;

    const QVector<quint32>& Ids() const { return ids; }
    const QVector<SdfSignal*>& Definitions() const { return definitions; }

private:
    // The top-level signal of that id, or null.
    SdfSignal* TopLevel(quint32 id) const;
    // The member of that id of the top-level signal holding it: kept in
    // the index when no holder of a lower id (found first by a walk in id
    // order) has one of that id.
    void IndexMember(quint32 holderId, SdfSignal* member);

    // The top-level signals (owned) by id, in rising order: producers write
    // them in that order, so each comes at the end; a file of a million
    // signals holds no tree of nodes. Their ids do not change once added.
    std::vector<SdfSignal*> topLevel;
    // Every member id, with the first member of that id in the order of the
    // top-level signals: a bus of thousands of members looks each up by id,
    // in a table of a million signals.
    struct HeldMember
    {
        quint32 holderId;
        SdfSignal* member;
    };
    QHash<quint32, HeldMember> memberIndex;
    QVector<quint32> ids;
    QVector<SdfSignal*> definitions;
};
