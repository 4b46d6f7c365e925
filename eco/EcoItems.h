// The wanted probe layout of the inserted debug core after an ECO change:
// per capture unit and data group, the ordered probe slots, each naming the
// net or bus that shall drive that stretch of the group's probe bits. The
// ECO operations edit it, the flow compares it with the source reference and
// writes it back into the project. Plain classes owned by the ECO engine.
//
// The naming functions turn a slot into the names the Tcl scripts use: bit
// names of a bus ("d[7..4]" -> d[4] .. d[7]), the core's pin names
// ("cu0_dg1_Trig[4]") and the names of core bits tied to ground
// ("const0_cu0_dg1_Data[7..4]").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

enum EcoProbeState { EcoUnset = 0, EcoUnchanged = 1, EcoAvailable = 2, EcoConnected = 3, EcoGrounded = 4 };

enum EcoProbeType { EcoDataOnly = 0, EcoTriggerOnly = 1, EcoDataAndTrigger = 2, EcoNoDataNoTrigger = 3 };

class EcoItem
{
public:
    virtual ~EcoItem() = default;
    const QString& Name() const { return name; }
    void SetName(const QString& text) { name = text; }

protected:
    EcoItem() = default;
    EcoItem(const EcoItem&) = default;

private:
    QString name;
};

class EcoItemProbe : public EcoItem
{
public:
    EcoItemProbe() = default;
    // Copies everything but the name: the copy starts without a net.
    EcoItemProbe(const EcoItemProbe& other);
    EcoItemProbe& operator=(const EcoItemProbe&) = delete;

    int State() const { return state; }
    void SetState(int value) { state = value; }
    int Width() const { return width; }
    void SetWidth(int value) { width = value; }
    // Bit offset of the slot's first bit inside its data group.
    int Offset() const { return offset; }
    void SetOffset(int value) { offset = value; }
    int Type() const { return type; }
    void SetType(int value) { type = value; }
    bool Hovered() const { return hovered; }
    void SetHovered(bool flag) { hovered = flag; }
    bool Selected() const { return selected; }
    void SetSelected(bool flag) { selected = flag; }

    bool IsConnected() const
    {
        return state == EcoUnchanged || state == EcoConnected || state == EcoGrounded;
    }

private:
    int state = EcoUnset;
    int width = -1;
    int offset = -1;
    int type = EcoDataAndTrigger;
    bool hovered = false;
    bool selected = false;
};

class EcoItemDataGroup : public EcoItem
{
public:
    EcoItemDataGroup() = default;
    explicit EcoItemDataGroup(const QString& name) { SetName(name); }
    ~EcoItemDataGroup() override;
    EcoItemDataGroup(const EcoItemDataGroup&) = delete;
    EcoItemDataGroup& operator=(const EcoItemDataGroup&) = delete;

    int Count() const { return probes.size(); }
    // Null past either end.
    EcoItemProbe* ProbeAt(int row) const;
    QList<EcoItemProbe*> Probes() const { return probes; }
    QList<EcoItemProbe*> AvailableProbes() const;
    bool AllProbesConnected() const;
    bool Contains(const EcoItemProbe* probe) const;
    int RowOf(const EcoItemProbe* probe) const;

    // The group takes the probe.
    void AppendProbe(EcoItemProbe* probe);
    // Before the probe at row; row == Count appends.
    void InsertProbe(int row, EcoItemProbe* probe);
    // When both rows exist: takes the probe out of from and inserts it at
    // to, one less when from lies before to.
    void MoveProbe(int from, int to);
    void RemoveProbeAt(int row);

    // The probe's offset on the core's trigger port and on its data port,
    // -1 for the port it does not feed. False for a probe not in the group
    // or of no data and no trigger type.
    bool ProbePortOffsets(const EcoItemProbe* probe, int& triggerOffset, int& dataOffset) const;

private:
    QList<EcoItemProbe*> probes;
};

class EcoItemCaptureUnit : public EcoItem
{
public:
    EcoItemCaptureUnit() = default;
    explicit EcoItemCaptureUnit(const QString& name) { SetName(name); }
    ~EcoItemCaptureUnit() override;
    EcoItemCaptureUnit(const EcoItemCaptureUnit&) = delete;
    EcoItemCaptureUnit& operator=(const EcoItemCaptureUnit&) = delete;

    int Count() const { return dataGroups.size(); }
    EcoItemDataGroup* DataGroupAt(int index) const;
    QList<EcoItemDataGroup*> DataGroups() const { return dataGroups; }
    void AppendDataGroup(EcoItemDataGroup* group);
    // Deletes the group at the index and puts the new one there; an index
    // out of range deletes the new group instead.
    void ReplaceDataGroup(int index, EcoItemDataGroup* group);
    bool FindDataGroupOf(const EcoItemProbe* probe, int& index) const;

private:
    QList<EcoItemDataGroup*> dataGroups;
};

class EcoItemTree
{
public:
    EcoItemTree() = default;
    ~EcoItemTree();
    EcoItemTree(const EcoItemTree&) = delete;
    EcoItemTree& operator=(const EcoItemTree&) = delete;

    int Count() const { return captureUnits.size(); }
    EcoItemCaptureUnit* CaptureUnitAt(int index) const;
    EcoItemDataGroup* DataGroupAt(int cu, int dg) const;
    QList<EcoItemCaptureUnit*> CaptureUnits() const { return captureUnits; }
    QList<EcoItemProbe*> ProbesOf(int cu, int dg) const;
    // The first capture unit and data group that hold this very object.
    bool FindProbe(const EcoItemProbe* probe, int& cu, int& dg) const;
    void ReplaceDataGroup(int cu, int dg, EcoItemDataGroup* group);
    bool AllProbesConnected() const;
    QList<EcoItemProbe*> AvailableProbes() const;

    void AppendCaptureUnit(EcoItemCaptureUnit* unit);
    void DeleteAll();

private:
    QList<EcoItemCaptureUnit*> captureUnits;
};

// "GND_net" or "const0" anywhere in the name.
bool IsGroundNet(const QString& name);
// One name per bit: a width-1 name as it is, a bus "base[a..b]" from b to
// a; a wider name without such a range, or with a range of more than
// MaxBusBits (common/BusBits.h), gives none.
QStringList ProbeBitNames(const QString& name, int width);
QStringList ExpandBusBits(const QString& busName);
QStringList BitNamesOfProbes(const QList<EcoItemProbe*>& probes);
// "cu%1_dg%2_Trig[i]" (or Data) for the width's bits from the port offset.
QStringList ProbePinNames(int cu, int dg, int triggerOffset, int dataOffset, int width);
// "const0_cu%1_dg%2_<port>[start]" or "[start+width-1..start]".
QString GroundPositionName(int cu, int dg, int width, int triggerOffset, int dataOffset);
