// The attribute flow: a capture configuration that the user wrote into the
// design itself, as net properties in the design open in Vivado.
// ZAR.CU<n>.DG<m>.PROBE marks the probe nets of data group m of capture unit
// n, ZAR.CU<n>.CLK the clock net of capture unit n, and ZAR.PROBE probe nets
// without an assignment, which the flow places in capture units of their own,
// one or more per clock. The flow reads them into an AttributeTree, numbers
// the capture units, merges the bits of buses and checks the result. Nothing
// of it is written into the project. GUI thread only: each query blocks.
#pragma once

#include "common/ZarRes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class VivadoIntf;

class AttibProbe
{
public:
    enum Kind { NotFormed = 0, Single = 1, Bus = 2, MixedClockBus = 3 };

    AttibProbe() = default;
    AttibProbe(int kind, const QString& name, const QString& clock) : kind(kind), name(name), clock(clock) {}
    virtual ~AttibProbe();
    AttibProbe(const AttibProbe&) = delete;
    AttibProbe& operator=(const AttibProbe&) = delete;

    // 1 for one net or bit, the number of bits for a bus, 0 otherwise.
    int Width() const;

    int kind = NotFormed;
    QString name;
    QString clock;            // empty when none was found
    QList<AttibProbe*> bits;  // owned: the nets that a merged probe stands for
};

class AttibDG
{
public:
    explicit AttibDG(int index = 0) : index(index) {}
    virtual ~AttibDG();
    AttibDG(const AttibDG&) = delete;
    AttibDG& operator=(const AttibDG&) = delete;

    int index;                  // as written in the property; 0 for unassigned probes
    QList<AttibProbe*> probes;  // owned
};

class AttibCU
{
public:
    explicit AttibCU(int index = -1, const QString& clock = QString()) : index(index), clock(clock) {}
    virtual ~AttibCU();
    AttibCU(const AttibCU&) = delete;
    AttibCU& operator=(const AttibCU&) = delete;

    // The property number while reading (-1 for a unit formed from
    // unassigned probes); its list position once the read is done.
    int index;
    QString clock;
    QList<AttibDG*> dataGroups;  // owned
};

class AttributeTree
{
public:
    explicit AttributeTree(int dataGroupLimit = 10) : dataGroupLimit(dataGroupLimit) {}
    virtual ~AttributeTree();
    AttributeTree(const AttributeTree&) = delete;
    AttributeTree& operator=(const AttributeTree&) = delete;

    int dataGroupLimit;
    QList<AttibCU*> captureUnits;  // owned
};

class ProbeGroupMessage
{
public:
    QString text;
    qint32 severity = ZarRes::SevError;
};

// A node of the check messages' tree: root, capture unit, data group, probe.
class ProbeGroupNode
{
public:
    enum Kind { Root = 0, CaptureUnit = 1, DataGroup = 2, Probe = 3 };

    explicit ProbeGroupNode(int kind = Root, int index = -1) : kind(kind), index(index) {}
    ~ProbeGroupNode();
    ProbeGroupNode(const ProbeGroupNode&) = delete;
    ProbeGroupNode& operator=(const ProbeGroupNode&) = delete;

    // Deletes the messages and the children.
    void Clear();
    // The child of that kind and index, appended when missing.
    ProbeGroupNode* Child(int childKind, int childIndex);
    void AddMessage(const QString& text, qint32 severity);

    int kind;
    int index;
    QList<ProbeGroupMessage*> messages;  // owned
    QList<ProbeGroupNode*> children;     // owned
};

class AttributeFlow
{
public:
    // One Vivado query: 0, or the failure code of the query.
    using Query = std::function<int(const QString& command, QString* reply)>;

    // The queries go to Vivado through the interface, without time limit.
    explicit AttributeFlow(VivadoIntf* vivado);
    explicit AttributeFlow(Query query);

    // Queries Vivado and fills the tree. Error entries mark failure; the
    // capture unit limit adds a warning. After a failure the tree keeps what
    // was built so far.
    ZarRes ReadAttributes();

    AttributeTree& Tree() { return tree; }
    const QMap<QString, QStringList>& Attributes() const { return attributes; }

    // The forms of property names, by their parts (exposed for the checks of
    // the grammar): the capture unit and data group numbers of a probe
    // property, the capture unit of a clock property, an unassigned probe
    // property.
    static bool ParseDataGroupProperty(const QString& name, int* captureUnit, int* dataGroup);
    static bool ParseClockProperty(const QString& name, int* captureUnit);
    static bool IsUnassignedProperty(const QString& name);

    // Sorts a data group's probes and merges runs of consecutive bits of one
    // base into buses.
    static void GroupBuses(AttibDG* dataGroup);

private:
    bool ListProperties(ZarRes& result);
    void FindNets(ZarRes& result);
    void ReadProperties();
    void FindClocks(ZarRes& result);
    void GroupUnassignedProbes();
    void SplitLargeCaptureUnits(ZarRes& result);

    AttibCU* CaptureUnit(int index);
    static AttibDG* DataGroup(AttibCU* captureUnit, int index);
    void AddProbeNets(int captureUnit, int dataGroup, const QStringList& nets);
    void SetCuClock(int captureUnit, const QString& net);

    Query query;
    QMap<QString, QStringList> attributes;  // property name to net names
    AttributeTree tree{10};
};

// The two checks of a read tree: data group sizes against the limit, and the
// probes' clocks against their capture unit's. Clears the message root, adds
// the entries to result and the messages under the root.
void CheckAttributeTree(const AttributeTree& tree, ProbeGroupNode* messages, ZarRes& result);
