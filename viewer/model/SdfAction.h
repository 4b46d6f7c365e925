// Derived signals: a bus made of selected signals, the member signals of a
// bus (expand or split), and the bit-reversed copy of a bus. Each is made
// in the signal database itself (locally, or by the unit for a database on
// it); the viewer records every one as an action, keeps the actions of a
// configuration in a tree where an action sits below the producer of its
// sources, saves them in the .cfg file and replays those whose signals the
// database lacks when the configuration is read again.
#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class QDomDocument;
class QDomElement;
class SdfIntf;
struct CfgActionRecord;

class SdfAction
{
public:
    explicit SdfAction(SdfIntf* sdf) : sdf(sdf) {}
    SdfAction(const SdfAction& other) = default;
    virtual ~SdfAction() = default;

    virtual SdfAction* Clone() const = 0;
    // "Creating bus", ...: the busy dialog's text.
    virtual QString Description() const = 0;
    virtual QVector<quint32> SourceIds() const = 0;
    virtual QVector<quint32> TargetIds() const = 0;
    virtual QVector<quint32> LowerTargetIds() const;
    // Makes the derived signals in the database, holding its lock meanwhile;
    // 0 or the database's error code. progress receives the percentage done,
    // done whether anything was made.
    virtual int Apply(std::atomic<quint8>* progress = nullptr, bool* done = nullptr) = 0;
    // When other does what this action does, gives other this action's ids
    // and tells whether the match was exact.
    virtual bool AdoptEquivalent(SdfAction* other, bool& exact) const;
    // Appends this action's "SdfAction" element.
    virtual void WriteXml(QDomDocument& document, QDomElement& parent) const = 0;
    // Reads the element when its Type names this kind; otherwise nothing.
    virtual void ReadXml(const QDomElement& element) = 0;
    virtual bool Equals(const SdfAction& other) const;

    // The highest source id; -1 when there is none.
    qint64 MaxSourceId() const;
    SdfIntf* Sdf() const { return sdf; }

protected:
    QDomElement NewElement(QDomDocument& document, QDomElement& parent, const QString& type) const;
    // Runs the call with the database locked.
    int Locked(const std::function<int()>& call) const;

    SdfIntf* sdf;
};

class SdfActionCreateBus : public SdfAction
{
public:
    using SdfAction::SdfAction;
    SdfAction* Clone() const override;
    QString Description() const override { return QStringLiteral("Creating bus"); }
    QVector<quint32> SourceIds() const override { return srcIds; }
    QVector<quint32> TargetIds() const override { return {dstId}; }
    int Apply(std::atomic<quint8>* progress = nullptr, bool* done = nullptr) override;
    bool AdoptEquivalent(SdfAction* other, bool& exact) const override;
    void WriteXml(QDomDocument& document, QDomElement& parent) const override;
    void ReadXml(const QDomElement& element) override;
    bool Equals(const SdfAction& other) const override;

    void SetSignalIds(const QVector<quint32>& ids) { srcIds = ids; }
    void SetDstId(quint32 id) { dstId = id; }
    quint32 DstId() const { return dstId; }
    void SetName(const QString& text) { name = text; }
    QString Name() const { return name; }

private:
    QVector<quint32> srcIds;
    quint32 dstId = 0;
    QString name;
};

// ExpandBus and SplitBus make the same signals; they differ in their file
// type, their text, their checks and in what the display does with them.
class SdfActionExpandBus : public SdfAction
{
public:
    using SdfAction::SdfAction;
    SdfAction* Clone() const override;
    QString Description() const override { return QStringLiteral("Expanding bus"); }
    QVector<quint32> SourceIds() const override { return {srcId}; }
    QVector<quint32> TargetIds() const override { return dstIds; }
    int Apply(std::atomic<quint8>* progress = nullptr, bool* done = nullptr) override;
    bool AdoptEquivalent(SdfAction* other, bool& exact) const override;
    void WriteXml(QDomDocument& document, QDomElement& parent) const override;
    void ReadXml(const QDomElement& element) override;
    bool Equals(const SdfAction& other) const override;

    void SetSrcId(quint32 id) { srcId = id; }
    quint32 SrcId() const { return srcId; }
    void SetSignalIds(const QVector<quint32>& ids) { dstIds = ids; }

protected:
    virtual QString TypeName() const { return QStringLiteral("ExpandBus"); }

    quint32 srcId = 0;
    QVector<quint32> dstIds;
};

class SdfActionSplitBus : public SdfActionExpandBus
{
public:
    using SdfActionExpandBus::SdfActionExpandBus;
    SdfAction* Clone() const override;
    QString Description() const override { return QStringLiteral("Splitting bus"); }

protected:
    QString TypeName() const override { return QStringLiteral("SplitBus"); }
};

class SdfActionSwapBus : public SdfAction
{
public:
    using SdfAction::SdfAction;
    SdfAction* Clone() const override;
    QString Description() const override { return QStringLiteral("Swapping bus"); }
    QVector<quint32> SourceIds() const override { return {srcId}; }
    QVector<quint32> TargetIds() const override { return {dstId}; }
    int Apply(std::atomic<quint8>* progress = nullptr, bool* done = nullptr) override;
    bool AdoptEquivalent(SdfAction* other, bool& exact) const override;
    void WriteXml(QDomDocument& document, QDomElement& parent) const override;
    void ReadXml(const QDomElement& element) override;
    bool Equals(const SdfAction& other) const override;

    void SetSrcId(quint32 id) { srcId = id; }
    quint32 SrcId() const { return srcId; }
    void SetDstId(quint32 id) { dstId = id; }
    quint32 DstId() const { return dstId; }

private:
    quint32 srcId = 0;
    quint32 dstId = 0;
};

// A node of the action tree: its action (none in the root) and the actions
// that consume what it produces.
class SdfActionNode
{
public:
    SdfActionNode() = default;
    explicit SdfActionNode(SdfAction* action) : action(action) {}
    virtual ~SdfActionNode();
    SdfActionNode(const SdfActionNode&) = delete;
    SdfActionNode& operator=(const SdfActionNode&) = delete;

    // Becomes a deep copy of other.
    void CopyFrom(const SdfActionNode& other);
    // Appends a pending node holding the action (taken over).
    SdfActionNode* AddAction(SdfAction* action);
    void AddNode(SdfActionNode* node);
    // The actions below this node, each before those of its children.
    void CollectActions(QList<SdfAction*>& actions) const;
    // The actions of the nodes below that have no children.
    void CollectLeaves(QList<SdfAction*>& actions) const;
    // An "SdfActionList" element with every action below, when there is
    // any. keep, when given, picks the actions written; no element when
    // none is.
    void WriteXml(QDomDocument& document, QDomElement& parent,
                  const std::function<bool(const SdfAction*)>& keep = nullptr) const;
    // True at the first node below whose action adopts the given one.
    bool HasEquivalent(SdfAction* other, bool& exact) const;
    // The first node below (pre-order) that produces the id; null when none.
    SdfActionNode* FindProducer(quint32 id);
    // The nodes at the depth below this one (0: the children), pre-order.
    QList<SdfActionNode*> NodesAtDepth(int depth);
    SdfActionNode* ChildAt(int index) const { return index >= 0 && index < children.size() ? children[index] : nullptr; }
    int ChildCount() const { return children.size(); }
    // Deletes the node below that holds exactly this action, with its subtree.
    bool RemoveAction(const SdfAction* target);
    // Deletes every node below that holds one of the actions, with its
    // subtree, in one walk; how many went.
    int RemoveActions(const QSet<const SdfAction*>& targets);
    // Deletes the children and the node's own action.
    void Clear();

    SdfAction* Action() const { return action; }
    bool Pending() const { return pending; }
    void SetPending(bool value) { pending = value; }

private:
    SdfAction* action = nullptr;
    QList<SdfActionNode*> children;
    bool pending = true;
};

class SdfActionTree : public QObject, public SdfActionNode
{
    Q_OBJECT
public:
    explicit SdfActionTree(SdfIntf* sdf, QObject* parent = nullptr);
    // A deep copy on the same database, without a QObject parent.
    explicit SdfActionTree(const SdfActionTree& other);

    SdfIntf* Sdf() const { return sdf; }
    bool IsEmpty() const { return ChildCount() == 0; }

    // Replaces nothing: adds the actions of an SdfActionList element; an
    // action the list holds twice is taken once.
    void ReadXml(const QDomElement& element);
    // The same for the action records of a file read (CfgFileReader).
    void ReadRecords(const QVector<CfgActionRecord>& records);
    // Places the actions (taken over) in the tree: producers first, each
    // below the producer of its highest source; actions whose sources
    // cannot be found are deleted.
    void BuildTree(QList<SdfAction*> actions);
    // The order in which BuildTree places actions: an action that produces
    // a source of another comes before it; otherwise the given order
    // decides (the first action free to go goes). When every action left
    // waits on another (a cycle), the first of them goes. Near-linear in
    // the number of actions and ids.
    static QList<SdfAction*> ProducersFirst(const QList<SdfAction*>& actions);
    // True when the new action need not be applied; it then carries the
    // ids of what exists already.
    bool FindEquivalent(SdfAction* action, bool& exact);
    // Applies the pending actions, depth by depth; changed tells whether
    // any was applied. The result of the last applied action (0 when none).
    int ApplyAll(std::atomic<quint8>* progress, bool* changed);
    bool FindBus(const QVector<quint32>& ids, quint32& busId);
    bool AllSignalsExist(const QVector<quint32>& ids);

Q_SIGNALS:
    void ShowProgressBusDialog(QString text, bool show);

private:
    // Places the actions read (taken over), each repeat of one deleted.
    void AddRead(const QList<SdfAction*>& read);

    SdfIntf* sdf;
};
