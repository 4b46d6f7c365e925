// The wave configuration tree of one open signal database: waves (with their
// member waves), separators and groups, in row order. The tree is read from
// and written to the .cfg file beside the database, edited by the panel and
// painted by the wave views; it is not thread-safe by itself (the
// configuration root guards it).
//
// Every object of one tree points to one CfgTree: the id counter (ids are
// unique within the tree and only grow) and the settings whose default wave
// height and colour new and cleared objects take. The viewer keeps no
// process-wide settings, so the defaults travel with the tree; an object
// without a tree, or a tree without settings, takes the settings' own
// defaults (18 pixels, green).
#pragma once

#include "sdf/CfgFileReader.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

class QDomElement;
class CfgTextWriter;
class SyrinthPersistentSettings;
struct CfgRecord;
struct CfgRecordDefaults;
class CfgObjectSet;

// Those of an element of a parsed document.
class CfgDomAttributes : public CfgAttributes
{
public:
    explicit CfgDomAttributes(const QDomElement& element) : element(element) {}
    bool Has(QLatin1String name) const override;
    QString Text(QLatin1String name) const override;
    quint32 UInt(QLatin1String name) const override;
    qint32 Int(QLatin1String name) const override;
    quint64 UInt64(QLatin1String name) const override;

private:
    const QDomElement& element;
};

// Those of an element of the streamed file, as the reader gives them. The
// Name and SdfName of a wave come from names when given: the texts the
// check read, shared rather than made once more.
class CfgNamedAttributes : public CfgAttributes
{
public:
    CfgNamedAttributes(const CfgAttributes& attributes, const CfgWaveNames* names)
        : attributes(attributes), names(names)
    {
    }
    bool Has(QLatin1String name) const override { return attributes.Has(name); }
    QString Text(QLatin1String name) const override;
    quint32 UInt(QLatin1String name) const override { return attributes.UInt(name); }
    qint32 Int(QLatin1String name) const override { return attributes.Int(name); }
    quint64 UInt64(QLatin1String name) const override { return attributes.UInt64(name); }
    bool ParsedUInt(QLatin1String name, quint32* value) const override { return attributes.ParsedUInt(name, value); }

private:
    const CfgAttributes& attributes;
    const CfgWaveNames* names;
};

// What the objects of one tree share; owned by the tree's owner.
struct CfgTree
{
    quint32 nextId = 1;
    const SyrinthPersistentSettings* settings = nullptr;
    // Counts the changes of the objects' selected flags, so that who keeps
    // the selected rows knows whether anyone else changed them.
    std::atomic<quint32> selectionChanges{0};

    qint32 DefaultHeight() const;
    QColor DefaultWaveColor() const;
};

// Analog display of a wave.
class CfgAnalogWave
{
public:
    virtual ~CfgAnalogWave() = default;
    virtual void CopyFrom(const CfgAnalogWave& other);
    virtual QString Dump(int indent) const;

    bool Differs(const CfgAnalogWave& other) const;

    bool rangeAutomatic = true;
    quint64 rangeMinimum = 0;
    quint64 rangeMaximum = 0;
    qint32 radix = 2;
};

class CfgObject : public QObject
{
    Q_OBJECT
public:
    enum ObjectType : qint32 {
        Undefined = 0,
        Wave = 1,
        Separator = 2,
        Group = 4,
        WithHierarchy = 5,
        AnyType = 7,
    };

    // Bits of a Collect query. Every caller sets QueryHierarchy.
    enum Query : quint32 {
        QueryVisible = 0x01,
        QueryExpanded = 0x02,
        QuerySelected = 0x04,
        QueryAll = 0x08,
        QueryHierarchy = 0x80,
        QueryPositions = 0x100,
    };

    // The element name of a type ("Wave", ...); empty for a value without a
    // name.
    static QString TypeName(qint32 type);

    explicit CfgObject(CfgTree* tree = nullptr);
    // Deletes the whole subtree.
    ~CfgObject() override;

    // A copy with fresh ids (the clone and every object below it), children
    // cloned with the clone as their parent; no QObject parent.
    virtual CfgObject* Clone() const;
    // Back to the state of a new object; the children are deleted.
    virtual void Clear();
    // This object when its name and type match (AnyType matches any), else
    // the first match among the children, which are asked with AnyType.
    virtual CfgObject* Find(const QString& name, qint32 type);
    // Assignment of the base fields; the children are replaced by clones of
    // the other's (an object owns its children); the tree, the parent and
    // the name width stay.
    virtual void CopyFrom(const CfgObject& other);
    // What the file keeps of this object (its children not included);
    // defaults are those the file leaves out.
    virtual void FillRecord(CfgRecord& record, const CfgRecordDefaults& defaults) const;
    // The attributes of the object's element (a wave's Analog element is
    // read apart, ReadAnalogAttributes).
    virtual void ReadAttributes(const CfgAttributes& attributes);
    // The same from a parsed element; a wave reads its first Analog child
    // too.
    void ReadAttributes(const QDomElement& element);
    virtual QString Dump(int indent) const;
    // A new object of the same kind in cleared state, without a tree.
    virtual CfgObject* CreateEmpty() const;

    qint32 Type() const { return objectType; }
    void SetType(qint32 type) { objectType = type; }
    quint32 Id() const { return objectId; }
    // Raises the counter above the id when needed.
    void SetId(quint32 id);
    quint32 NextId() const;
    void SetNextId(quint32 id);
    CfgTree* Tree() const { return tree; }
    void SetTree(CfgTree* shared) { tree = shared; }

    CfgObject* Parent() const { return parentObject; }
    void SetParent(CfgObject* parent) { parentObject = parent; }
    const QList<CfgObject*>& Children() const { return children; }
    bool HasChildren() const { return !children.isEmpty(); }
    // Neither touches the object's parent.
    void AddChild(CfgObject* object);
    void InsertChild(int index, CfgObject* object);
    // With renumber, each object takes the counter's value first. The
    // objects become children of this one.
    void AppendChildren(const QList<CfgObject*>& objects, bool renumber);
    void PrependChildren(const QList<CfgObject*>& objects, bool renumber);
    // Puts the objects in front of the target's children, as its children.
    static void AdoptChildren(CfgObject* target, const QList<CfgObject*>& objects);
    // Inserts the objects before (or after) the object of this subtree that
    // has the target's id, with the target's level and parent; false when
    // the target is not in the subtree.
    bool InsertSiblings(const CfgObject* target, const QList<CfgObject*>& objects, bool renumber, bool after);
    // Removes the first object of the subtree with the id from its parent's
    // children and hands it over; null when none.
    CfgObject* TakeById(quint32 id);
    // Takes every one of the objects out of this subtree, wherever it lies
    // (each object's children go with it); objects not in the subtree are
    // left alone. One pass over the lists that hold them, however many
    // there are. The objects taken out, in no particular order. known:
    // the set of the objects when the caller has it already.
    QVector<CfgObject*> TakeObjects(const QVector<CfgObject*>& objects, const CfgObjectSet* known = nullptr);
    // The objects of the subtree that pass the query, in display order: the
    // object itself, then, when it is expanded, its children's results.
    // With QueryPositions each gets the running position as its offset.
    QVector<CfgObject*> Collect(quint32 query, qint32* position = nullptr);
    // The same, appended to result; with a null result only the positions
    // are given.
    void CollectInto(QVector<CfgObject*>* result, quint32 query, qint32* position);
    // Signal ids of the direct children that are waves.
    QVector<quint32> ChildSignalIds() const;

    QString Name() const { return name; }
    // A changed name drops the measured width.
    void SetName(const QString& text);
    QColor NameColor() const { return nameColor; }
    void SetNameColor(const QColor& color) { nameColor = color; }
    qint32 NameWidth() const { return nameStringWidth; }
    void SetNameWidth(qint32 width) { nameStringWidth = width; }
    qint32 Level() const { return indentLevel; }
    void SetLevel(qint32 level) { indentLevel = level; }
    quint32 Height() const { return height; }
    void SetHeight(quint32 pixels) { height = pixels; }
    qint32 VerticalOffset() const { return verticalOffset; }
    void SetVerticalOffset(qint32 offset) { verticalOffset = offset; }
    bool Selected() const { return selected; }
    void SetSelected(bool value)
    {
        if (selected == value)
            return;
        selected = value;
        if (tree)
            ++tree->selectionChanges;
    }
    bool Visible() const { return visible; }
    void SetVisible(bool value) { visible = value; }
    bool Redraw() const { return redraw; }
    void SetRedraw(bool value) { redraw = value; }
    bool Expanded() const { return expanded; }
    void SetExpanded(bool value) { expanded = value; }

protected:
    // The common part of Clone: fields, a fresh id and cloned children.
    void CloneInto(CfgObject* clone) const;
    QString DumpFields(const QString& title, int indent) const;
    QString DumpChildren(int indent) const;
    void DeleteChildren();
    bool Passes(quint32 query) const;
    // Inserts the objects into the children at index, as a whole.
    void InsertChildren(int index, const QList<CfgObject*>& objects);
    // Drops the children in leaving from the list; those found go to taken.
    void DropChildren(const CfgObjectSet& leaving, QVector<CfgObject*>& taken);

    qint32 objectType = Undefined;
    CfgTree* tree = nullptr;
    quint32 objectId = 0;
    CfgObject* parentObject = nullptr;
    QList<CfgObject*> children;
    quint32 height = 18;
    qint32 verticalOffset = 0;
    bool selected = false;
    bool visible = false;
    bool redraw = false;
    bool expanded = false;
    QString name;
    QColor nameColor = Qt::white;
    qint32 nameStringWidth = 0;
    qint32 indentLevel = -1;
};

// The top of a configuration tree; long operations on the configuration ask
// for a busy dialog through its signal.
class RootCfg : public CfgObject
{
    Q_OBJECT
public:
    explicit RootCfg(CfgTree* tree = nullptr) : CfgObject(tree) {}

Q_SIGNALS:
    // show true with the text to show, false with an empty text to hide.
    void ShowProgressBusDialog(QString text, bool show);
};

// One row showing a signal of the database (a file signal, or one derived
// by an action); its children are the bus's member waves.
class WaveCfg : public CfgObject
{
public:
    enum Radix : qint32 { Binary = 1, Hexadecimal = 2, Unsigned = 3, SignedTwos = 4, SignedSignBit = 5 };

    explicit WaveCfg(CfgTree* tree = nullptr);

    CfgObject* Clone() const override;
    void Clear() override;
    using CfgObject::ReadAttributes;
    void ReadAttributes(const CfgAttributes& attributes) override;
    // The attributes of the wave's Analog element.
    void ReadAnalogAttributes(const CfgAttributes& attributes);
    void FillRecord(CfgRecord& record, const CfgRecordDefaults& defaults) const override;
    QString Dump(int indent) const override;
    CfgObject* CreateEmpty() const override;
    // The base assignment and every wave field.
    virtual void CopyFrom(const WaveCfg& other);
    using CfgObject::CopyFrom;

    quint32 SignalId() const { return signalId; }
    void SetSignalId(quint32 id) { signalId = id; }
    QString SdfName() const { return sdfName; }
    void SetSdfName(const QString& text) { sdfName = text; }
    quint32 Width() const { return widthInBits; }
    quint32 WidthBytes() const { return widthInBytes; }
    // Sets the bit width and the byte width (bits + 7) / 8.
    void SetWidth(quint32 bits);
    qint32 Radix() const { return radix; }
    void SetRadix(qint32 value) { radix = value; }
    bool Analog() const { return analog; }
    void SetAnalog(bool value) { analog = value; }
    bool SwappedBus() const { return swappedBus; }
    void SetSwappedBus(bool value) { swappedBus = value; }
    QString ValueText() const { return valueCurrent; }
    bool HasValueText() const { return !valueCurrent.isEmpty(); }
    // A changed text drops the measured width.
    void SetValueText(const QString& text);
    qint32 ValueTextWidth() const { return valueCurrentStringWidth; }
    void SetValueTextWidth(qint32 width) { valueCurrentStringWidth = width; }
    QColor ValueColor() const { return valueColor; }
    void SetValueColor(const QColor& color) { valueColor = color; }
    QColor WaveColor() const { return waveColor; }
    void SetWaveColor(const QColor& color) { waveColor = color; }
    CfgAnalogWave& AnalogSettings() { return analogSettings; }
    const CfgAnalogWave& AnalogSettings() const { return analogSettings; }

private:
    void ClearWave();

    quint32 signalId = 0;
    QString sdfName;
    quint32 widthInBits = 0;
    quint32 widthInBytes = 0;
    qint32 radix = Hexadecimal;
    bool analog = false;
    bool swappedBus = false;
    QString valueCurrent;
    QColor valueColor = Qt::white;
    qint32 valueCurrentStringWidth = 0;
    QColor waveColor;
    CfgAnalogWave analogSettings;
};

class SeparatorCfg : public CfgObject
{
public:
    explicit SeparatorCfg(CfgTree* tree = nullptr) : CfgObject(tree) {}
    CfgObject* Clone() const override;
    using CfgObject::ReadAttributes;
    void ReadAttributes(const CfgAttributes& attributes) override;
    QString Dump(int indent) const override;
};

class GroupCfg : public CfgObject
{
public:
    explicit GroupCfg(CfgTree* tree = nullptr) : CfgObject(tree) {}
    CfgObject* Clone() const override;
    using CfgObject::ReadAttributes;
    void ReadAttributes(const CfgAttributes& attributes) override;
    QString Dump(int indent) const override;
};

// The values an attribute of the file is left out for, which the rows of a
// tree take by default.
struct CfgRecordDefaults
{
    explicit CfgRecordDefaults(const CfgTree* tree);
    quint32 height;
    QColor waveColor;
};

// The colours and analog settings of a record, kept only where one of them
// differs from a new row's: most rows of a long list have none.
struct CfgRecordStyle
{
    QColor nameColor;
    QColor valueColor;
    QColor waveColor;
    CfgAnalogWave analogSettings;
};

// What the .cfg file keeps of one object, apart from the tree: a plain
// copy that the configuration's writer takes of every row when a change is
// stored, and writes from later on (a copy of the objects themselves would
// cost far more for a list of a million rows). FillRecord sets its fields.
struct CfgRecord
{
    QString name;
    // The wave fields count only for a wave row.
    QString sdfName;
    // Null: a white name and value, the default wave colour, the default
    // analog settings.
    std::unique_ptr<CfgRecordStyle> style;
    qint32 type = CfgObject::Undefined;
    quint32 height = 18;
    quint32 signalId = 0;
    quint32 width = 0;
    qint32 radix = WaveCfg::Hexadecimal;
    // How many records of direct children follow this one (each followed
    // by its own).
    int children = 0;
    bool expanded = false;
    bool wave = false;
    bool analog = false;
    bool swappedBus = false;

    QColor NameColor() const { return style ? style->nameColor : QColor(Qt::white); }
    QColor ValueColor() const { return style ? style->valueColor : QColor(Qt::white); }
    QColor WaveColor(const CfgRecordDefaults& defaults) const { return style ? style->waveColor : defaults.waveColor; }
    const CfgAnalogWave& AnalogSettings() const;
};

// Writes records[index] and the records of its children after it as
// elements; index moves past what was written.
void WriteCfgRecords(CfgTextWriter& writer, const std::vector<CfgRecord>& records, size_t& index,
                     const CfgRecordDefaults& defaults);

// A set of objects for edits of many rows: the pointers sorted once, looked
// up by halving (a hash of a million entries costs an allocation for each).
class CfgObjectSet
{
public:
    CfgObjectSet() = default;
    template <typename Objects>
    explicit CfgObjectSet(const Objects& objects) : items(objects.begin(), objects.end())
    {
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
    }
    bool Contains(const void* object) const { return std::binary_search(items.begin(), items.end(), object); }
    int Size() const { return int(items.size()); }
    bool IsEmpty() const { return items.empty(); }

private:
    std::vector<const void*> items;
};

// The objects without those that lie inside another one of them (or that
// come twice), in their order; all gets the set of the objects.
QVector<CfgObject*> CfgTopMost(const QVector<CfgObject*>& objects, CfgObjectSet* all = nullptr);

// Colours in the file: "r,g,b,a", decimal.
QString CfgColorText(const QColor& color);
// False, leaving color untouched, unless the text has four numbers.
bool CfgColorFromText(const QString& text, QColor& color);
